#include "server/removed_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <mutex>
#include <optional>
#include <set>

#include "machine/files.h"
#include "machine/run_time.h"
#include "server/checked_file_name.h"

using namespace machine;

namespace {

constexpr const char* HistoryName = ".velkora-removed";
constexpr const char* NewHistoryName = ".velkora-removed.new";
constexpr size_t LongestHistory = 4 << 20;
constexpr int RestoreChannel = 1;

// Only this server writes the history (a second one on the folder is
// refused at its start), so one lock in the process keeps its lines whole.
std::mutex HistoryMutex;

std::string hex(const std::string& bytes) {
  static constexpr char Digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    out += Digits[static_cast<unsigned char>(c) >> 4];
    out += Digits[static_cast<unsigned char>(c) & 15];
  }
  return out;
}

std::optional<std::string> unhex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    if (std::sscanf(text.c_str() + i, "%2x", &value) != 1) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

void syncFd(int fd) {
  int result;
  do result = ::fsync(fd);
  while (result != 0 && errno == EINTR);
  if (result != 0 && errno != EINVAL) runtimeError("取り除いた記録の控えを書けませんでした");
}

std::string readHistory(int folderFd) {
  const int fd = ::openat(folderFd, HistoryName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return {};
  std::string text(LongestHistory, '\0');
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pread(fd, text.data() + done, text.size() - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  ::close(fd);
  text.resize(done);
  return text;
}

struct History {
  std::vector<RemovedRecord> removed;  // oldest first
  std::set<uint64_t> restored;
  uint64_t lastId = 0;
};

History parse(const std::string& text) {
  History history;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by a stop: not whole, not counted
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    char kind = 0;
    uint64_t id = 0;
    long long when = 0;
    char device[80] = {}, file[160] = {}, record[40] = {};
    if (std::sscanf(line.c_str(), "%c %" SCNu64 " %lld %79s %159s %39s", &kind, &id, &when, device, file, record) ==
            6 &&
        kind == 'R') {
      const std::optional<std::string> name = unhex(file), bytes = unhex(record);
      if (!name || !bytes || bytes->size() != RecordLength) continue;
      history.removed.push_back({id, static_cast<std::time_t>(when), device, *name, *bytes});
      history.lastId = std::max(history.lastId, id);
    } else if (std::sscanf(line.c_str(), "%c %" SCNu64, &kind, &id) == 2 && kind == 'U') {
      history.restored.insert(id);
    } else if (std::sscanf(line.c_str(), "%c %" SCNu64, &kind, &id) == 2 && kind == 'I') {
      history.lastId = std::max(history.lastId, id);
    }
  }
  return history;
}

// Appends the lines, on the disk when this returns.
void append(int folderFd, const std::string& lines) {
  const int fd = ::openat(folderFd, HistoryName, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) runtimeError("取り除いた記録の控えを書けませんでした");
  size_t done = 0;
  while (done < lines.size()) {
    const ssize_t n = ::write(fd, lines.data() + done, lines.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ::close(fd);
      runtimeError("取り除いた記録の控えを書けませんでした");
    }
    done += static_cast<size_t>(n);
  }
  try {
    syncFd(fd);
  } catch (const RuntimeError&) {
    ::close(fd);
    throw;
  }
  ::close(fd);
}

// The history cut to its newest records, put in its place at one stroke.
void keepNewest(int folderFd, const History& history) {
  // The last number given stays, so that no later record takes a number a page may still show.
  std::string text = "I " + std::to_string(history.lastId) + "\n";
  const size_t from = history.removed.size() > RemovedRecordsKept ? history.removed.size() - RemovedRecordsKept : 0;
  for (size_t i = from; i < history.removed.size(); ++i) {
    const RemovedRecord& r = history.removed[i];
    if (history.restored.count(r.id)) continue;
    text += "R " + std::to_string(r.id) + " " + std::to_string(static_cast<long long>(r.removed)) + " " + r.device +
            " " + hex(r.file) + " " + hex(r.record) + "\n";
  }
  const int fd = ::openat(folderFd, NewHistoryName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;  // kept longer: the next removal tries again
  const bool written = ::pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
  const bool synced = written && ::fsync(fd) == 0;
  ::close(fd);
  if (!synced || ::renameat(folderFd, NewHistoryName, folderFd, HistoryName) != 0)
    ::unlinkat(folderFd, NewHistoryName, 0);
  else ::fsync(folderFd);
}

}  // namespace

void keepRemovedRecords(int folderFd, const std::string& device, const std::string& file,
                        const std::vector<std::string>& records) {
  const std::lock_guard<std::mutex> lock(HistoryMutex);
  History history = parse(readHistory(folderFd));
  if (history.removed.size() + records.size() > RemovedRecordsKept * 2) keepNewest(folderFd, history);
  const std::string now = std::to_string(static_cast<long long>(std::time(nullptr)));
  std::string lines;
  for (const std::string& record : records)
    lines +=
        "R " + std::to_string(++history.lastId) + " " + now + " " + device + " " + hex(file) + " " + hex(record) + "\n";
  append(folderFd, lines);
}

std::vector<RemovedRecord> removedRecords(int folderFd) {
  const std::lock_guard<std::mutex> lock(HistoryMutex);
  const History history = parse(readHistory(folderFd));
  std::vector<RemovedRecord> kept;
  for (auto r = history.removed.rbegin(); r != history.removed.rend() && kept.size() < RemovedRecordsKept; ++r)
    if (!history.restored.count(r->id)) kept.push_back(*r);
  return kept;
}

bool restoreRemovedRecord(int folderFd, uint64_t id, std::string& message) {
  const std::lock_guard<std::mutex> lock(HistoryMutex);
  const History history = parse(readHistory(folderFd));
  const auto found =
      std::find_if(history.removed.begin(), history.removed.end(), [&](const RemovedRecord& r) { return r.id == id; });
  if (found == history.removed.end() || history.restored.count(id)) {
    message = "その記録は控えにありません（もうもどしたか、古くなって消えました）。";
    return false;
  }
  const std::optional<LearnerFileName> name = learnerFileName(found->file);
  if (!name || name->kind != LearnerFileKind::WrongAnswers) {
    message = "その記録のファイルの名前が正しくありません。";
    return false;
  }
  try {
    const FilesFolder inFolder(folderFd);
    openChannel(RestoreChannel, name->sjis);
    struct Closed {
      ~Closed() { closeChannel(RestoreChannel); }
    } closed;
    const int32_t end = channelLength(RestoreChannel) / RecordLength;
    writeRecords(RestoreChannel, end + 1, reinterpret_cast<const unsigned char*>(found->record.data()), 1);
    flushChannel(RestoreChannel);
    append(folderFd,
           "U " + std::to_string(id) + " " + std::to_string(static_cast<long long>(std::time(nullptr))) + "\n");
  } catch (const RuntimeError& error) {
    message = std::string("もどせませんでした（") + error.what() + "）。";
    return false;
  }
  return true;
}
