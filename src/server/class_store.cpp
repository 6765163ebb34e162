#include "server/class_store.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <string_view>
#include <system_error>
#include <vector>

#include "files/answer_log_line.h"
#include "files/learner_file_names.h"
#include "machine/files.h"
#include "machine/run_time.h"
#include "server/removed_records.h"

using namespace machine;

namespace {

constexpr const char* JournalFolder = ".velkora-devices";
// The thread's channels are the store's own: a request is served on one thread.
constexpr int StoreChannel = 1;
// A wrong-answer file larger than this (a million records) is not sent to a page.
constexpr int32_t LargestSentFile = 16 * 1024 * 1024;
// How far before a write's recorded length an answer log's torn line may begin.
constexpr off_t LongestLine = 64 * 1024;
// How much of an answer log after a begun write is looked through for it.
constexpr off_t LongestLookedAt = 4 * 1024 * 1024;

const char* const JournalUnreadable =
    "この端末の送信の記録が読めないため、受け付けられません。先生に知らせてください。";
const char* const JournalUnwritable = "記録を書けませんでした（端末の記録）";

// The data is what counts: a journal rewritten in place keeps its length.
void syncFd(int fd, bool dataOnly = false) {
  int result;
  do result = dataOnly ? ::fdatasync(fd) : ::fsync(fd);
  while (result != 0 && errno == EINTR);
  // EINVAL means that the descriptor does not support syncing, and is passed over. Any other error
  // throws, so the write is not reported as applied.
  if (result != 0 && errno != EINVAL) runtimeError("記録を書けませんでした（同期）");
}

// The channel the store uses, closed however its work ends.
class HeldChannel {
 public:
  HeldChannel() = default;
  ~HeldChannel() { closeChannel(StoreChannel); }
  HeldChannel(const HeldChannel&) = delete;
  HeldChannel& operator=(const HeldChannel&) = delete;
};

struct FileState {
  bool exists = false;
  off_t length = 0;
  ino_t inode = 0;
};

// A failed look gives length 0 and inode 0, which is what the journal then records for a file not
// there yet. A symbolic link is described itself, not its target.
FileState fileState(int folderFd, const std::string& utf8) {
  struct stat status {};
  if (::fstatat(folderFd, utf8.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) return {};
  return {true, status.st_size, status.st_ino};
}

// The bytes of the folder's file from `offset` to its end, at most `limit` of them.
std::string readFrom(int folderFd, const std::string& utf8, off_t offset, size_t limit) {
  // A file that cannot be opened reads as empty, so the caller finds no line in it. O_NONBLOCK
  // keeps the open from waiting on a named pipe.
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
  // Only wrong-answer files are looked for under a folded name; an answer log keeps its full one.
  return name.kind == LearnerFileKind::WrongAnswers ? resolvedFileName(name.sjis) : name.sjis;
}

JournalEntry doneEntry(uint64_t sequence, uint64_t digest) {
  JournalEntry entry;
  entry.sequence = sequence;
  entry.digest = digest;
  return entry;
}

// Whether the lines of a begun write stand in the log, at a line's start at or
// after where the log's last whole line ended before it.
bool linesStand(int folderFd, const JournalEntry& begun) {
  const FileState now = fileState(folderFd, begun.file);
  if (!now.exists) return false;
  const off_t before = begun.length <= now.length ? begun.length : 0;
  const off_t from = before > LongestLine ? before - LongestLine : 0;
  const off_t span = std::min(now.length - from, LongestLookedAt);
  const std::string bytes = readFrom(folderFd, begun.file, from, static_cast<size_t>(span));
  for (size_t at = 0; at + begun.size <= bytes.size(); ++at)
    if ((at == 0 ? from == 0 : bytes[at - 1] == '\n') &&
        dataDigest(std::string_view(bytes).substr(at, begun.size)) == begun.resultDigest)
      return true;
  return false;
}

// Where a line appended to the log now begins: after its last whole line
// before `length` (a torn line past it is written over).
off_t lineStart(int folderFd, const std::string& utf8, off_t length) {
  // Read back a little at a time: the last byte is a line's end but after a stop.
  constexpr off_t Step = 4096;
  const off_t earliest = length > LongestLine ? length - LongestLine : 0;
  for (off_t end = length; end > earliest;) {
    const off_t from = std::max(earliest, end - Step);
    const std::string bytes = readFrom(folderFd, utf8, from, static_cast<size_t>(end - from));
    const size_t found = bytes.rfind('\n');
    if (found != std::string::npos) return from + static_cast<off_t>(found) + 1;
    end = from;
  }
  return earliest;
}

// How much of `lines` (whole lines) the log holds as whole lines in a row,
// from the first line at or after `from` that is its first: a write cut short
// (a full disk, a power cut) leaves its first lines, not to be written again.
size_t linesStanding(int folderFd, const std::string& utf8, off_t from, std::string_view lines) {
  const FileState now = fileState(folderFd, utf8);
  if (!now.exists || lines.empty()) return 0;
  from = lineStart(folderFd, utf8, std::min(from, now.length));
  const std::string bytes =
      readFrom(folderFd, utf8, from, static_cast<size_t>(std::min(now.length - from, LongestLookedAt)));
  const std::string_view first = lines.substr(0, lines.find('\n') + 1);
  for (size_t at = 0; at < bytes.size();) {
    if (bytes.compare(at, first.size(), first) == 0) {
      size_t standing = 0;
      while (standing < lines.size() && at + standing < bytes.size()) {
        const size_t end = lines.find('\n', standing) + 1;
        if (bytes.compare(at + standing, end - standing, lines.substr(standing, end - standing)) != 0) break;
        standing = end;
      }
      return standing;
    }
    const size_t next = bytes.find('\n', at);
    if (next == std::string::npos) break;
    at = next + 1;
  }
  return 0;
}

// The tablets whose journals the journal folder holds.
std::vector<std::string> journalDevices(int journalFd) {
  std::vector<std::string> devices;
  if (DIR* entries = ::fdopendir(::dup(journalFd))) {
    ::rewinddir(entries);  // the copy shares where the last listing ended
    while (const dirent* entry = ::readdir(entries))
      if (isDeviceId(entry->d_name)) devices.emplace_back(entry->d_name);
    ::closedir(entries);
  }
  return devices;
}

// Takes off what a begun append wrote of its records, when the file (the
// same one) holds more than before it and less than the whole append: with
// the file's lock held since, nothing after it is anyone else's.
void cutBack(int folderFd, const JournalEntry& begun) {
  const FileState now = fileState(folderFd, begun.file);
  if (now.inode != begun.inode || now.length <= begun.length ||
      now.length >= begun.length + static_cast<off_t>(begun.size))
    return;
  const int fd = ::openat(folderFd, begun.file.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) runtimeError("記録を書けませんでした（書きかけの記録）");
  const bool cut = ::ftruncate(fd, begun.length) == 0;
  try {
    if (cut) syncFd(fd);
  } catch (const RuntimeError&) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (!cut) runtimeError("記録を書けませんでした（書きかけの記録）");
}

// Whether the records of a begun append stand where it wrote them, the
// wrong-answer file open and locked on the store's channel; where they do not,
// what of them was written is taken off again.
bool recordsStand(int folderFd, const JournalEntry& begun) {
  const FileState now = fileState(folderFd, begun.file);
  if (now.inode != begun.inode) return false;
  if (now.length >= begun.length + static_cast<off_t>(begun.size))
    return dataDigest(readFrom(folderFd, begun.file, begun.length, begun.size)) == begun.resultDigest;
  cutBack(folderFd, begun);
  return false;
}

}  // namespace

ClassStore::ClassStore(int folderFd, double newTabletsAtOnce, size_t deviceLimit)
    : folderFd_(folderFd), deviceLimit_(deviceLimit), newTabletsAtOnce_(newTabletsAtOnce) {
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
  // One server a class folder, also where two data folders hold it (one the
  // other's class): its journals' begun writes are this server's alone to settle.
  lockFd_ = ::openat(journalFd_, ".server.lock", O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  if (lockFd_ < 0 || ::fcntl(lockFd_, F_OFD_SETLK, &lock) != 0) {
    const int error = errno;
    if (lockFd_ >= 0) ::close(lockFd_);
    ::close(journalFd_);
    ::close(folderFd_);
    throw std::system_error(error, std::generic_category(), "another server writes this class folder");
  }
  retired_ = std::make_unique<RetiredTablets>(journalFd_);
  settleBegunWrites();
}

ClassStore::~ClassStore() {
  ::close(lockFd_);
  ::close(journalFd_);
  ::close(folderFd_);
}

// Asks the open descriptor afresh. Its link count falls to 0 when the folder is removed, which
// tells it from a new folder with the same inode number.
bool ClassStore::worksIn(const struct stat& folder) const {
  struct stat own {};
  return ::fstat(folderFd_, &own) == 0 && own.st_dev == folder.st_dev && own.st_ino == folder.st_ino &&
         own.st_nlink > 0;
}

std::mutex& ClassStore::deviceMutex(const std::string& device) {
  return deviceMutexes_[dataDigest(device) % deviceMutexes_.size()];
}

// The journals not written for RetireAfterSeconds (a lesson is over by then)
// and whose last write was settled go, their tablets' last numbers kept in
// the retired list first. Each is held by its lock meanwhile, so that none
// is written between its look and its going.
bool ClassStore::retireIdleTablets(const std::mutex& held) {
  const std::lock_guard<std::mutex> once(retireMutex_);
  const std::time_t now = std::time(nullptr);
  if (retiredAt_ != 0 && now - retiredAt_ < RetireEverySeconds) return false;
  retiredAt_ = now;
  const std::vector<std::string> devices = journalDevices(journalFd_);
  auto idle = [&](const std::string& device) {
    struct stat status {};
    return ::fstatat(journalFd_, device.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           now - status.st_mtime >= RetireAfterSeconds;
  };
  std::vector<std::unique_lock<std::mutex>> locks;
  std::vector<RetiredTablets::Tablet> leaving;
  for (const std::string& device : devices) {
    if (!idle(device)) continue;
    std::mutex& mutex = deviceMutex(device);
    if (&mutex == &held) continue;  // retired at a later look
    bool locked = false;
    for (const auto& lock : locks) locked = locked || lock.mutex() == &mutex;
    if (!locked) {
      std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
      if (!lock) continue;  // a tablet of its lock at work
      locks.push_back(std::move(lock));
    }
    JournalEntry entry;
    std::string reason;
    if (!idle(device) || !readEntry(device, entry, reason) || entry.state != JournalEntry::State::Done) continue;
    leaving.push_back({device, entry.sequence, entry.digest});
  }
  if (leaving.empty()) return false;
  retired_->add(leaving);
  for (const RetiredTablets::Tablet& tablet : leaving)
    if (::unlinkat(journalFd_, tablet.device.c_str(), 0) == 0) --journals_;
  syncFd(journalFd_);
  std::fprintf(stderr, "velkora-server: %zu idle tablets retired\n", leaving.size());
  return true;
}

// Counts the journals and settles what a stopped server left begun, before
// any write of this one: then each file is as the begun write left it (or
// as a desktop wrote it since).
void ClassStore::settleBegunWrites() {
  const std::vector<std::string> devices = journalDevices(journalFd_);
  journals_ = devices.size();
  const FilesFolder inFolder(folderFd_);
  for (const std::string& device : devices) {
    JournalEntry entry;
    std::string reason;
    if (!readEntry(device, entry, reason) || entry.state != JournalEntry::State::Begun) continue;
    // Lines are settled with the lines, when the tablet sends them again: the
    // first of them may stand, and only the others are written then.
    if (entry.kind == WriteKind::AppendLines) continue;
    try {
      settle(device, entry);
    } catch (const RuntimeError& error) {
      // Left begun: settled at the tablet's next sync.
      std::fprintf(stderr, "velkora-server: %s: %s\n", device.c_str(), error.what());
    }
  }
}

bool ClassStore::readEntry(const std::string& device, JournalEntry& entry, std::string& reason) const {
  entry = JournalEntry{};
  const int fd = ::openat(journalFd_, device.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENOENT) {
    // A tablet's first write, or one retired that comes back.
    RetiredTablets::Tablet retired;
    switch (retired_->find(device, retired)) {
      case RetiredTablets::Found::No: return true;
      case RetiredTablets::Found::Yes:
        entry = doneEntry(retired.sequence, retired.digest);
        entry.generation = 1;  // a known tablet, its journal made anew
        return true;
      case RetiredTablets::Found::Damaged: reason = "休んでいる端末の記録が壊れています"; return false;
    }
  }
  if (fd < 0) {
    reason = std::strerror(errno);
    return false;
  }
  std::string text(JournalBytes + 1, '\0');
  ssize_t n;
  do n = ::pread(fd, text.data(), text.size(), 0);
  while (n < 0 && errno == EINTR);
  ::close(fd);
  text.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return parseJournal(text, device, entry, reason);
}

bool ClassStore::writeEntry(const std::string& device, JournalEntry entry, bool sync, uint64_t& generation) {
  entry.generation = generation + 1;
  const std::string text = journalText(device, entry);
  const auto slot = static_cast<off_t>(entry.generation % 2 * JournalEntryBytes);
  const int fd = ::openat(journalFd_, device.c_str(), O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd >= 0) {
    const bool written = ::pwrite(fd, text.data(), text.size(), slot) == static_cast<ssize_t>(text.size());
    try {
      if (written && sync) syncFd(fd, true);
    } catch (const RuntimeError&) {
      ::close(fd);
      throw;
    }
    ::close(fd);
    if (!written) runtimeError(JournalUnwritable);
    generation = entry.generation;
    return true;
  }
  if (errno != ENOENT) runtimeError(JournalUnwritable);
  // A new tablet: counted before its journal is made, so that no two make the
  // last one at once; made whole beside its place and put there at one stroke.
  while (journals_.fetch_add(1) >= deviceLimit_) {
    --journals_;
    if (!retireIdleTablets(deviceMutex(device))) return false;
  }
  std::string whole(JournalBytes, ' ');
  whole[JournalEntryBytes - 1] = '\n';
  whole.replace(static_cast<size_t>(slot), text.size(), text);
  const std::string temporary = "." + device + ".new";
  const int made = ::openat(journalFd_, temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool done = made >= 0 && ::pwrite(made, whole.data(), whole.size(), 0) == static_cast<ssize_t>(whole.size());
  try {
    if (done) syncFd(made);
    done = done && ::renameat(journalFd_, temporary.c_str(), journalFd_, device.c_str()) == 0;
    if (done) syncFd(journalFd_);
  } catch (const RuntimeError&) {
    done = false;
  }
  if (made >= 0) ::close(made);
  if (!done) {
    ::unlinkat(journalFd_, temporary.c_str(), 0);
    --journals_;
    runtimeError(JournalUnwritable);
  }
  generation = entry.generation;
  return true;
}

void ClassStore::settle(const std::string& device, JournalEntry& entry) {
  bool applied = false;
  switch (entry.kind) {
    case WriteKind::AppendLines: applied = linesStand(folderFd_, entry); break;
    case WriteKind::AppendRecords: {
      const std::optional<LearnerFileName> name = learnerFileName(entry.file);
      if (name && openExistingChannel(StoreChannel, name->sjis)) {
        const HeldChannel held;
        applied = recordsStand(folderFd_, entry);
      }
      break;
    }
    case WriteKind::DropRecords: {
      // Not made while the file it read is still in its place; once replaced,
      // taken as made: made again it could take out records written since.
      const FileState now = fileState(folderFd_, entry.file);
      applied = !(now.exists && now.inode == entry.inode);
      if (entry.putBack != 0) settleRemovedRecords(folderFd_, entry.putBack, applied);
      break;
    }
  }
  uint64_t generation = entry.generation;
  entry = applied ? doneEntry(entry.sequence, entry.digest) : doneEntry(entry.sequence - 1, 0);
  writeEntry(device, entry, true, generation);
  entry.generation = generation;
}

size_t ClassStore::settleLines(const std::string& device, JournalEntry& entry, const PupilWrite& write) {
  // The begun entry is of the write's lines not yet written before it: its last ones.
  const std::string_view data = write.data;
  if (entry.size > data.size() || dataDigest(data.substr(data.size() - entry.size)) != entry.resultDigest) {
    settle(device, entry);
    return 0;
  }
  const size_t earlier = data.size() - entry.size;
  const size_t standing = earlier + linesStanding(folderFd_, entry.file, entry.length, data.substr(earlier));
  if (standing == data.size()) {
    uint64_t generation = entry.generation;
    entry = doneEntry(entry.sequence, entry.digest);
    writeEntry(device, entry, true, generation);
    entry.generation = generation;
    return 0;
  }
  // Not whole: the rest is written as the write itself, its entry begun anew.
  const uint64_t generation = entry.generation;
  entry = doneEntry(entry.sequence - 1, 0);
  entry.generation = generation;
  return standing;
}

std::optional<StoredFile> ClassStore::wrongAnswers(const LearnerFileName& name) {
  const FilesFolder inFolder(folderFd_);
  const Text target = resolvedTarget(name);
  if (!openExistingChannel(StoreChannel, target)) return std::nullopt;
  const HeldChannel held;
  const int32_t length = channelLength(StoreChannel);
  if (length > LargestSentFile) runtimeError("記録ファイルが大きすぎて送れません");
  const std::vector<unsigned char> records = readRecords(StoreChannel, 1, length / RecordLength);
  return StoredFile{sjisToUtf8(target), std::string(records.begin(), records.end())};
}

bool ClassStore::applyOne(const std::string& device, const PupilWrite& write, size_t standing, uint64_t& generation) {
  const Text target = resolvedTarget(write.file);
  JournalEntry begun;
  begun.state = JournalEntry::State::Begun;
  begun.sequence = write.sequence;
  begun.digest = writeDigest(write);
  begun.kind = write.kind;
  begun.file = sjisToUtf8(target);
  begun.size = write.data.size();
  begun.resultDigest = dataDigest(write.data);
  const JournalEntry done = doneEntry(write.sequence, begun.digest);
  const auto count = write.data.size() / RecordLength;
  const auto* data = reinterpret_cast<const unsigned char*>(write.data.data());

  switch (write.kind) {
    case WriteKind::AppendRecords: {
      openChannel(StoreChannel, target);
      const HeldChannel held;
      const int32_t end = channelLength(StoreChannel) / RecordLength;
      begun.inode = fileState(folderFd_, begun.file).inode;
      begun.length = int64_t{end} * RecordLength;
      if (!writeEntry(device, begun, true, generation)) return false;
      try {
        writeRecords(StoreChannel, end + 1, data, count);
        flushChannel(StoreChannel);
      } catch (const RuntimeError&) {
        // Not on the disk for certain: taken off now, under the lock, and written when sent again.
        cutBack(folderFd_, begun);
        writeEntry(device, doneEntry(write.sequence - 1, 0), true, generation);
        throw;
      }
      break;
    }
    case WriteKind::AppendLines: {
      // Of a write cut short before, the lines not in the log yet.
      const std::string rest = write.data.substr(standing);
      const FileState before = fileState(folderFd_, begun.file);
      begun.inode = before.inode;
      begun.length = before.exists ? lineStart(folderFd_, begun.file, before.length) : 0;
      begun.size = rest.size();
      begun.resultDigest = dataDigest(rest);
      if (!writeEntry(device, begun, true, generation)) return false;
      // A log not written stays begun, and is settled when the lines are sent again.
      appendLine(target, rest.substr(0, rest.size() - 1), answerLogHeader() + "\n");
      break;
    }
    case WriteKind::DropRecords: {
      if (!openExistingChannel(StoreChannel, target))
        return writeEntry(device, done, true, generation);  // nothing left to drop
      const HeldChannel held;
      const int32_t length = channelLength(StoreChannel);
      const std::vector<unsigned char> records = readRecords(StoreChannel, 1, length / RecordLength);
      // Each completed record leaves the file once, where it first stands:
      // where another tablet's put-back took it already, nothing more goes.
      std::map<std::string, size_t> leaving;
      for (size_t at = 0; at < write.data.size(); at += RecordLength) ++leaving[write.data.substr(at, RecordLength)];
      std::string kept;
      std::vector<std::string> removed;
      for (size_t at = 0; at < records.size(); at += RecordLength) {
        std::string record(records.begin() + static_cast<std::ptrdiff_t>(at),
                           records.begin() + static_cast<std::ptrdiff_t>(at + RecordLength));
        const auto found = leaving.find(record);
        if (found != leaving.end() && found->second > 0) {
          --found->second;
          removed.push_back(std::move(record));
        } else {
          kept += record;
        }
      }
      if (removed.empty()) return writeEntry(device, done, true, generation);
      begun.putBack = keepRemovedRecords(folderFd_, device, begun.file, removed);
      begun.inode = fileState(folderFd_, begun.file).inode;
      begun.length = length;
      begun.resultDigest = dataDigest(kept);
      bool begunWritten = false;
      try {
        begunWritten = writeEntry(device, begun, true, generation);
      } catch (const RuntimeError&) {
        // Never begun, so never made: its records are not the teacher's to put back.
        settleRemovedRecords(folderFd_, begun.putBack, false);
        throw;
      }
      if (!begunWritten) {
        settleRemovedRecords(folderFd_, begun.putBack, false);
        return false;
      }
      // Not replaced: left begun, and settled at the next sync by whether it was.
      FileReplacement replacement(target);
      replacement.write(reinterpret_cast<const unsigned char*>(kept.data()), kept.size() / RecordLength);
      replacement.commit();
      settleRemovedRecords(folderFd_, begun.putBack, true);
      break;
    }
  }
  // Done before the lock is let go and the answer given. Not synced: a server
  // killed leaves it in the system's cache, and a begun entry after a power
  // cut is settled by the file.
  try {
    writeEntry(device, done, false, generation);
  } catch (const RuntimeError&) {
  }
  return true;
}

bool ClassStore::mayStartTablet(const std::string& peer) {
  const double perSecond = newTabletsAtOnce_ / 3600;
  const std::lock_guard<std::mutex> lock(startsMutex_);
  const std::time_t now = std::time(nullptr);
  Starts& starts = starts_[peer];
  starts.left = starts.left < 0
                    ? newTabletsAtOnce_
                    : std::min(newTabletsAtOnce_, starts.left + perSecond * static_cast<double>(now - starts.counted));
  starts.counted = now;
  if (starts.left < 1) return false;
  starts.left -= 1;
  // Addresses whose allowance is whole again are forgotten: the map holds only the busy ones.
  if (starts_.size() > 10000)
    for (auto at = starts_.begin(); at != starts_.end();)
      at = at->second.left + perSecond * static_cast<double>(now - at->second.counted) >= newTabletsAtOnce_
               ? starts_.erase(at)
               : std::next(at);
  return true;
}

SyncOutcome ClassStore::apply(const PupilSync& sync, const std::string& peer) {
  SyncOutcome outcome;
  const std::lock_guard<std::mutex> lock(deviceMutex(sync.device));
  const FilesFolder inFolder(folderFd_);
  JournalEntry entry;
  std::string reason;
  if (!readEntry(sync.device, entry, reason)) {
    outcome.status = SyncOutcome::Status::Failed;
    outcome.message = JournalUnreadable;
    outcome.reason = std::string(JournalFolder) + "/" + sync.device + ": " + reason;
    return outcome;
  }
  // Of a begun write of lines sent again, what its log holds already.
  size_t standing = 0;
  uint64_t resumed = 0;
  try {
    if (entry.state == JournalEntry::State::Begun) {
      const PupilWrite* resent = nullptr;
      for (const PupilWrite& write : sync.writes)
        if (write.sequence == entry.sequence && writeDigest(write) == entry.digest) resent = &write;
      if (entry.kind != WriteKind::AppendLines || (!resent && !sync.writes.empty())) {
        settle(sync.device, entry);
      } else if (!resent) {
        outcome.applied = entry.sequence - 1;  // left begun until its lines come
        return outcome;
      } else {
        resumed = entry.sequence;
        standing = settleLines(sync.device, entry, *resent);
      }
    }
  } catch (const RuntimeError& error) {
    outcome.status = SyncOutcome::Status::Failed;
    outcome.message = outcome.reason = error.what();
    return outcome;
  }
  outcome.applied = entry.sequence;
  uint64_t generation = entry.generation;
  if (sync.writes.empty()) return outcome;
  if (generation == 0 && !mayStartTablet(peer)) {  // no journal yet: a new tablet
    outcome.status = SyncOutcome::Status::Failed;
    outcome.message = "新しい端末が一度に多すぎます。しばらくしてから送りなおします。";
    outcome.reason = "too many new tablets from " + peer;
    return outcome;
  }
  // A tablet sends its writes from its oldest not answered: a sync that ends
  // before the journal's last write, or holds another write of that number,
  // comes from another browser with the same id.
  bool cloned = sync.writes.back().sequence < entry.sequence;
  for (const PupilWrite& write : sync.writes)
    if (write.sequence == entry.sequence && entry.digest != 0 && writeDigest(write) != entry.digest) cloned = true;
  if (cloned) {
    outcome.status = SyncOutcome::Status::ClonedDevice;
    outcome.message = "この端末の番号がほかの端末と同じでした。新しい番号で送りなおします。";
    outcome.reason = "tablet " + sync.device + " sent numbers another browser used";
    return outcome;
  }
  for (const PupilWrite& write : sync.writes) {
    if (write.sequence <= entry.sequence) continue;
    try {
      if (!applyOne(sync.device, write, write.sequence == resumed ? standing : 0, generation)) {
        outcome.status = SyncOutcome::Status::Failed;
        outcome.message = outcome.reason = "このクラスの端末が多すぎます";
        break;
      }
    } catch (const RuntimeError& error) {
      outcome.status = SyncOutcome::Status::Failed;
      outcome.message = outcome.reason = error.what();
      break;
    }
    outcome.applied = write.sequence;
  }
  return outcome;
}
