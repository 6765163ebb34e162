#include "server/class_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>
#include <vector>

#include "files/answer_log_line.h"
#include "files/learner_file_names.h"
#include "machine/files.h"
#include "machine/run_time.h"
#include "program/records/channels.h"

using namespace machine;

namespace {

constexpr const char* JournalFolder = ".velkora-devices";
constexpr size_t JournalBytes = 64;
// A wrong-answer file larger than this (a million records) is not sent to a page.
constexpr int32_t LargestSentFile = 16 * 1024 * 1024;
// How far before a write's recorded length an answer log's torn line may begin.
constexpr off_t LongestLine = 64 * 1024;

// The data is what counts: a journal rewritten in place keeps its length.
void syncFd(int fd, bool dataOnly = false) {
  int result;
  do result = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
  while (result != 0 && errno == EINTR);
  if (result != 0 && errno != EINVAL) runtimeError("記録を書けませんでした（同期）");
}

// The channel the store uses, closed however its work ends.
class HeldChannel {
 public:
  HeldChannel() = default;
  ~HeldChannel() { closeChannel(WrongAnswerChannel); }
  HeldChannel(const HeldChannel&) = delete;
  HeldChannel& operator=(const HeldChannel&) = delete;
};

struct FileState {
  bool exists = false;
  off_t length = 0;
  ino_t inode = 0;
};

FileState fileState(int folderFd, const std::string& utf8) {
  struct stat status {};
  if (::fstatat(folderFd, utf8.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return {true, status.st_size, status.st_ino};
}

// The bytes of the folder's file from `offset` to its end, at most `limit` of them.
std::string readFrom(int folderFd, const std::string& utf8, off_t offset, size_t limit) {
  const int fd = ::openat(folderFd, utf8.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string bytes(limit, '\0');
  size_t done = 0;
  while (done < limit) {
    const ssize_t n = ::pread(fd, bytes.data() + done, limit - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  bytes.resize(done);
  return bytes;
}

// The file the drill writes for this name: the old disks' folded name where
// only that file exists.
Text resolvedTarget(const LearnerFileName& name) {
  return name.kind == LearnerFileKind::WrongAnswers ? resolvedFileName(name.sjis) : name.sjis;
}

bool holdsRecordsAt(const std::vector<unsigned char>& records, const std::string& data) {
  for (size_t at = 0; at + data.size() <= records.size(); at += RecordLength)
    if (std::equal(data.begin(), data.end(), records.begin() + static_cast<std::ptrdiff_t>(at))) return true;
  return false;
}

bool holdsLinesAt(const std::string& bytes, bool atStart, const std::string& data) {
  for (size_t at = bytes.find(data); at != std::string::npos; at = bytes.find(data, at + 1))
    if ((at == 0 && atStart) || (at > 0 && bytes[at - 1] == '\n')) return true;
  return false;
}

}  // namespace

// What the tablet's journal says of its last write begun.
struct ClassStore::Journal {
  uint64_t sequence = 0;
  int64_t length = 0;  // of the file before the write
  uint64_t inode = 0;  // of the file before the write

  static Journal read(int journalFd, const std::string& device) {
    Journal journal;
    const int fd = ::openat(journalFd, device.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return journal;
    char text[JournalBytes + 1] = {};
    const ssize_t n = ::pread(fd, text, JournalBytes, 0);
    ::close(fd);
    unsigned long long sequence = 0, inode = 0;
    long long length = 0;
    if (n > 0 && std::sscanf(text, "%llu %lld %llu", &sequence, &length, &inode) == 3) {
      journal.sequence = sequence;
      journal.length = length;
      journal.inode = inode;
    }
    return journal;
  }

  // On the disk when this returns; false when the class has too many tablets.
  bool write(int journalFd, const std::string& device, std::atomic<size_t>& journals) const {
    int fd = ::openat(journalFd, device.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    const bool created = fd < 0 && errno == ENOENT;
    if (created) {
      if (journals >= DeviceLimit) return false;
      fd = ::openat(journalFd, device.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    }
    if (fd < 0) runtimeError("記録を書けませんでした（端末の記録）");
    char text[JournalBytes];
    std::fill(std::begin(text), std::end(text), ' ');
    const int used = std::snprintf(text, sizeof text, "%llu %lld %llu", static_cast<unsigned long long>(sequence),
                                   static_cast<long long>(length), static_cast<unsigned long long>(inode));
    text[used] = ' ';
    text[JournalBytes - 1] = '\n';
    const bool written = ::pwrite(fd, text, JournalBytes, 0) == static_cast<ssize_t>(JournalBytes);
    if (written) syncFd(fd, !created);
    ::close(fd);
    if (!written) runtimeError("記録を書けませんでした（端末の記録）");
    if (created) {
      syncFd(journalFd);
      ++journals;
    }
    return true;
  }
};

ClassStore::ClassStore(int folderFd) : folderFd_(folderFd) {
  if (::mkdirat(folderFd_, JournalFolder, 0777) != 0 && errno != EEXIST) {
    const int error = errno;
    ::close(folderFd_);
    throw std::system_error(error, std::generic_category(), JournalFolder);
  }
  journalFd_ = ::openat(folderFd_, JournalFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (journalFd_ < 0) {
    const int error = errno;
    ::close(folderFd_);
    throw std::system_error(error, std::generic_category(), JournalFolder);
  }
  if (DIR* entries = ::fdopendir(::dup(journalFd_))) {
    while (const dirent* entry = ::readdir(entries))
      if (entry->d_name[0] != '.') ++journals_;
    ::closedir(entries);
  }
}

ClassStore::~ClassStore() {
  ::close(journalFd_);
  ::close(folderFd_);
}

bool ClassStore::worksIn(const struct stat& folder) const {
  struct stat own {};
  return ::fstat(folderFd_, &own) == 0 && own.st_dev == folder.st_dev && own.st_ino == folder.st_ino &&
         own.st_nlink > 0;
}

std::mutex& ClassStore::deviceMutex(const std::string& device) {
  const std::lock_guard<std::mutex> lock(devicesMutex_);
  std::unique_ptr<std::mutex>& mutex = devices_[device];
  if (!mutex) mutex = std::make_unique<std::mutex>();
  return *mutex;
}

std::optional<StoredFile> ClassStore::wrongAnswers(const LearnerFileName& name) {
  const FilesFolder inFolder(folderFd_);
  const Text target = resolvedTarget(name);
  if (!openExistingChannel(WrongAnswerChannel, target)) return std::nullopt;
  const HeldChannel held;
  const int32_t length = channelLength(WrongAnswerChannel);
  if (length > LargestSentFile) runtimeError("記録ファイルが大きすぎて送れません");
  const std::vector<unsigned char> records = readRecords(WrongAnswerChannel, 1, length / RecordLength);
  return StoredFile{sjisToUtf8(target), std::string(records.begin(), records.end())};
}

bool ClassStore::applyOne(const std::string& device, const PupilWrite& write) {
  const Journal journal = Journal::read(journalFd_, device);
  if (write.sequence < journal.sequence) return true;
  const bool again = write.sequence == journal.sequence;
  const Text target = resolvedTarget(write.file);
  const std::string utf8 = sjisToUtf8(target);
  const auto count = write.data.size() / RecordLength;
  const auto* data = reinterpret_cast<const unsigned char*>(write.data.data());

  switch (write.kind) {
    case WriteKind::AppendRecords: {
      openChannel(WrongAnswerChannel, target);
      const HeldChannel held;
      const int32_t length = channelLength(WrongAnswerChannel);
      const int32_t end = length / RecordLength;
      if (again) {
        const auto from = static_cast<int32_t>(journal.length / RecordLength);
        if (from <= end && holdsRecordsAt(readRecords(WrongAnswerChannel, from + 1, end - from), write.data))
          return true;
      }
      const FileState before = fileState(folderFd_, utf8);
      if (!Journal{write.sequence, length, before.inode}.write(journalFd_, device, journals_)) return false;
      writeRecords(WrongAnswerChannel, end + 1, data, count);
      flushChannel(WrongAnswerChannel);
      return true;
    }
    case WriteKind::AppendLines: {
      const FileState before = fileState(folderFd_, utf8);
      if (again && journal.length <= before.length) {
        const off_t from = journal.length > LongestLine ? journal.length - LongestLine : 0;
        const auto span = static_cast<size_t>(before.length - from);
        if (holdsLinesAt(readFrom(folderFd_, utf8, from, span), from == 0, write.data)) return true;
      }
      if (!Journal{write.sequence, before.length, before.inode}.write(journalFd_, device, journals_)) return false;
      appendLine(target, write.data.substr(0, write.data.size() - 1), answerLogHeader() + "\n");
      return true;
    }
    case WriteKind::DropRecords: {
      if (!openExistingChannel(WrongAnswerChannel, target)) return true;  // nothing left to drop
      const HeldChannel held;
      const FileState before = fileState(folderFd_, utf8);
      if (again && before.inode != journal.inode) return true;  // replaced by this write
      const int32_t length = channelLength(WrongAnswerChannel);
      const std::vector<unsigned char> records = readRecords(WrongAnswerChannel, 1, length / RecordLength);
      // Each completed record leaves the file once, where it first stands:
      // where another tablet's put-back took it already, nothing more goes.
      std::map<std::string, size_t> leaving;
      for (size_t at = 0; at < write.data.size(); at += RecordLength) ++leaving[write.data.substr(at, RecordLength)];
      std::vector<unsigned char> kept;
      kept.reserve(records.size());
      bool dropped = false;
      for (size_t at = 0; at < records.size(); at += RecordLength) {
        const auto record = records.begin() + static_cast<std::ptrdiff_t>(at);
        const auto found = leaving.find(std::string(record, record + RecordLength));
        if (found != leaving.end() && found->second > 0) {
          --found->second;
          dropped = true;
        } else {
          kept.insert(kept.end(), record, record + RecordLength);
        }
      }
      if (!dropped) return true;
      if (!Journal{write.sequence, length, before.inode}.write(journalFd_, device, journals_)) return false;
      FileReplacement replacement(target);
      replacement.write(kept.data(), kept.size() / RecordLength);
      replacement.commit();
      return true;
    }
  }
  return false;
}

SyncOutcome ClassStore::apply(const PupilSync& sync) {
  SyncOutcome outcome;
  const std::lock_guard<std::mutex> lock(deviceMutex(sync.device));
  const FilesFolder inFolder(folderFd_);
  for (const PupilWrite& write : sync.writes) {
    try {
      if (!applyOne(sync.device, write)) {
        outcome.failed = true;
        outcome.message = "このクラスの端末が多すぎます";
        break;
      }
    } catch (const RuntimeError& error) {
      outcome.failed = true;
      outcome.message = error.what();
      break;
    }
    outcome.applied = write.sequence;
  }
  return outcome;
}
