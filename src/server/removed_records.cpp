#include "server/removed_records.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <iterator>
#include <map>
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

// The records of one put-back and its outcome.
struct PutBack {
  uint64_t count = 0;
  char outcome = Pending;
  size_t at = 0;  // the outcome's byte in the file
  static constexpr char Pending = '-', Made = 'C', NotMade = 'X';
};

struct History {
  std::vector<RemovedRecord> removed;    // oldest first
  std::set<uint64_t> pending;            // removed by a put-back told by its "A" line
  std::map<uint64_t, PutBack> putBacks;  // by their first record's number
  std::set<uint64_t> restored;
  uint64_t lastId = 0;

  // The outcome of the put-back that removed the record. One whose "A" line
  // a stop cut short was never begun: its records were kept in one append,
  // on the disk before the put-back's journal entry.
  char outcome(uint64_t id) const {
    if (!pending.count(id)) return PutBack::Made;
    auto found = putBacks.upper_bound(id);
    if (found == putBacks.begin()) return PutBack::NotMade;
    --found;
    return id < found->first + found->second.count ? found->second.outcome : PutBack::NotMade;
  }
  // Whether the teacher may see it and put it back.
  bool counts(uint64_t id) const { return outcome(id) == PutBack::Made && !restored.count(id); }
};

History parse(const std::string& text) {
  History history;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // a line cut short by a stop: not whole, not counted
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    char kind = 0, outcome = 0;
    uint64_t id = 0, count = 0;
    long long when = 0;
    char device[80] = {}, file[160] = {}, record[40] = {};
    if (std::sscanf(line.c_str(), "%c %" SCNu64 " %lld %79s %159s %39s", &kind, &id, &when, device, file, record) ==
            6 &&
        (kind == 'R' || kind == 'P')) {
      const std::optional<std::string> name = unhex(file), bytes = unhex(record);
      if (!name || !bytes || bytes->size() != RecordLength) continue;
      history.removed.push_back({id, static_cast<std::time_t>(when), device, *name, *bytes});
      if (kind == 'P') history.pending.insert(id);
      history.lastId = std::max(history.lastId, id);
    } else if (std::sscanf(line.c_str(), "%c %" SCNu64 " %" SCNu64 " %c", &kind, &id, &count, &outcome) == 4 &&
               kind == 'A' && line.back() == outcome &&
               (outcome == PutBack::Pending || outcome == PutBack::Made || outcome == PutBack::NotMade)) {
      history.putBacks[id] = {count, outcome, end - 1};
    } else if (std::sscanf(line.c_str(), "%c %" SCNu64, &kind, &id) == 2 && kind == 'U') {
      history.restored.insert(id);
    } else if (std::sscanf(line.c_str(), "%c %" SCNu64, &kind, &id) == 2 && kind == 'I') {
      history.lastId = std::max(history.lastId, id);
    }
  }
  return history;
}

// Appends the lines, on the disk when this returns.
void append(int folderFd, std::string lines) {
  const int fd = ::openat(folderFd, HistoryName, O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) runtimeError("取り除いた記録の控えを書けませんでした");
  // A line a stop cut short is ended first, so that it takes none of these with it.
  const off_t length = ::lseek(fd, 0, SEEK_END);
  char last = '\n';
  if (length > 0 && ::pread(fd, &last, 1, length - 1) == 1 && last != '\n') lines.insert(0, 1, '\n');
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
  std::set<uint64_t> pendingPutBacks;
  for (size_t i = from; i < history.removed.size(); ++i) {
    const RemovedRecord& r = history.removed[i];
    const char outcome = history.outcome(r.id);
    if (history.restored.count(r.id) || outcome == PutBack::NotMade) continue;
    // A put-back not told yet keeps its records pending, to be told in the new file.
    const bool pending = outcome == PutBack::Pending;
    if (pending) pendingPutBacks.insert(std::prev(history.putBacks.upper_bound(r.id))->first);
    text += std::string(pending ? "P " : "R ") + std::to_string(r.id) + " " +
            std::to_string(static_cast<long long>(r.removed)) + " " + r.device + " " + hex(r.file) + " " +
            hex(r.record) + "\n";
  }
  for (const uint64_t first : pendingPutBacks)
    text += "A " + std::to_string(first) + " " + std::to_string(history.putBacks.at(first).count) + " -\n";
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

uint64_t keepRemovedRecords(int folderFd, const std::string& device, const std::string& file,
                            const std::vector<std::string>& records) {
  const std::lock_guard<std::mutex> lock(HistoryMutex);
  History history = parse(readHistory(folderFd));
  if (history.removed.size() + records.size() > RemovedRecordsKept * 2) keepNewest(folderFd, history);
  const std::string now = std::to_string(static_cast<long long>(std::time(nullptr)));
  const uint64_t first = history.lastId + 1;
  std::string lines;
  for (const std::string& record : records)
    lines +=
        "P " + std::to_string(++history.lastId) + " " + now + " " + device + " " + hex(file) + " " + hex(record) + "\n";
  lines += "A " + std::to_string(first) + " " + std::to_string(records.size()) + " -\n";
  append(folderFd, lines);
  return first;
}

void settleRemovedRecords(int folderFd, uint64_t putBack, bool made) {
  const std::lock_guard<std::mutex> lock(HistoryMutex);
  const History history = parse(readHistory(folderFd));
  const auto found = history.putBacks.find(putBack);
  if (found == history.putBacks.end()) return;  // its records are no longer kept
  const char outcome = made ? PutBack::Made : PutBack::NotMade;
  const int fd = ::openat(folderFd, HistoryName, O_WRONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) runtimeError("取り除いた記録の控えを書けませんでした");
  const bool written = ::pwrite(fd, &outcome, 1, static_cast<off_t>(found->second.at)) == 1;
  try {
    if (written) syncFd(fd);
  } catch (const RuntimeError&) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  if (!written) runtimeError("取り除いた記録の控えを書けませんでした");
}

std::vector<RemovedRecord> removedRecords(int folderFd) {
  const std::lock_guard<std::mutex> lock(HistoryMutex);
  const History history = parse(readHistory(folderFd));
  std::vector<RemovedRecord> kept;
  for (auto r = history.removed.rbegin(); r != history.removed.rend() && kept.size() < RemovedRecordsKept; ++r)
    if (history.counts(r->id)) kept.push_back(*r);
  return kept;
}

bool restoreRemovedRecord(int folderFd, uint64_t id, std::string& message) {
  const std::lock_guard<std::mutex> lock(HistoryMutex);
  const History history = parse(readHistory(folderFd));
  const auto found =
      std::find_if(history.removed.begin(), history.removed.end(), [&](const RemovedRecord& r) { return r.id == id; });
  if (found == history.removed.end() || !history.counts(id)) {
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
