/*
 * Keeps a text file of retired tablets, one line each time a tablet is retired, and answers
 * lookups from a copy in memory. The constructor reads the file from top to bottom, a later line
 * overriding an earlier one for the same tablet. Adding writes and syncs the file first and
 * changes the memory only afterwards, so a failed write leaves the memory as it was. When the file
 * has grown to over twice the limit it is rewritten; that runs inside add, which already holds the
 * mutex.
 */
#include "server/retired_tablets.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>

#include "machine/run_time.h"
#include "server/device_journal.h"
#include "server/pupil_writes.h"

using namespace machine;

namespace {

constexpr const char* ListName = ".retired";
constexpr const char* NewListName = ".retired.new";
const char* const Unwritable = "記録を書けませんでした（休んでいる端末の記録）";

// One row of the file: id, sequence in decimal, digest in hex, then a digest of everything before
// it. The constructor rebuilds rows through this function and compares them, so a change of format
// here makes rows already on disk count as damaged.
std::string line(const RetiredTablets::Tablet& tablet) {
  char numbers[64];
  std::snprintf(numbers, sizeof numbers, " %" PRIu64 " %016" PRIx64, tablet.sequence, tablet.digest);
  std::string text = tablet.device + numbers;
  char check[24];
  std::snprintf(check, sizeof check, " %016" PRIx64 "\n", dataDigest(text));
  return text + check;
}

void syncFd(int fd) {
  int result;
  do result = ::fsync(fd);
  while (result != 0 && errno == EINTR);
  // EINVAL is what fsync gives for a descriptor that does not support syncing, so it is not taken
  // as a failed write.
  if (result != 0 && errno != EINVAL) runtimeError(Unwritable);
}

void writeWhole(int fd, const std::string& text, off_t at) {
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd, text.data() + done, text.size() - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A write of zero bytes counts as a failure too; otherwise the loop could go round for ever
    // without getting further.
    if (n <= 0) runtimeError(Unwritable);
    done += static_cast<size_t>(n);
  }
}

}  // namespace

RetiredTablets::RetiredTablets(int journalFd) : journalFd_(journalFd) {
  // O_NONBLOCK keeps this open from waiting should the name belong to a FIFO. A list not yet made
  // leaves the maps empty.
  const int fd = ::openat(journalFd_, ListName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  std::string text;
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) text.append(chunk, static_cast<size_t>(n));
  ::close(fd);
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    if (end == std::string::npos) break;  // cut short by a stop before its journals went
    const std::string row = text.substr(start, end - start);
    start = end + 1;
    ++lines_;
    char device[80] = {};
    Tablet tablet;
    uint64_t check = 0;
    if (std::sscanf(row.c_str(), "%79s", device) != 1 || !isDeviceId(device)) continue;
    tablet.device = device;
    // Parsing alone is lenient about blanks and trailing text, so the row must also equal, byte
    // for byte, the one rebuilt from the parsed values; that comparison checks the digest as well.
    if (std::sscanf(row.c_str(), "%*s %" SCNu64 " %" SCNx64 " %" SCNx64, &tablet.sequence, &tablet.digest, &check) !=
            3 ||
        line(tablet) != row + "\n") {
      damaged_.insert(device);
      continue;
    }
    damaged_.erase(tablet.device);
    tablets_[tablet.device] = {tablet.sequence, tablet.digest, ++order_};
  }
}

RetiredTablets::Found RetiredTablets::find(const std::string& device, Tablet& tablet) const {
  const std::lock_guard<std::mutex> lock(mutex_);
  if (damaged_.count(device)) return Found::Damaged;
  const auto kept = tablets_.find(device);
  if (kept == tablets_.end()) return Found::No;
  tablet = {device, kept->second.sequence, kept->second.digest};
  return Found::Yes;
}

void RetiredTablets::add(const std::vector<Tablet>& tablets) {
  const std::lock_guard<std::mutex> lock(mutex_);
  std::string text;
  for (const Tablet& tablet : tablets) text += line(tablet);
  const int fd = ::openat(journalFd_, ListName, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) runtimeError(Unwritable);
  try {
    // A line a stop cut short is ended first, so that it takes none of these with it.
    off_t end = ::lseek(fd, 0, SEEK_END);
    char last = '\n';
    if (end > 0 && ::pread(fd, &last, 1, end - 1) == 1 && last != '\n') text.insert(0, 1, '\n');
    writeWhole(fd, text, end);
    syncFd(fd);
  } catch (const RuntimeError&) {
    ::close(fd);
    throw;
  }
  ::close(fd);
  for (const Tablet& tablet : tablets) {
    damaged_.erase(tablet.device);
    tablets_[tablet.device] = {tablet.sequence, tablet.digest, ++order_};
  }
  lines_ += tablets.size();
  // With the limit at 50000 this rewrites once the file passes 100000 lines, so the cost is spread
  // over many additions.
  if (lines_ > 2 * RetiredTabletsKept) keepNewest();
}

// The list cut to its newest, put in its place at one stroke; kept longer
// where it cannot be written.
void RetiredTablets::keepNewest() {
  std::vector<std::pair<uint64_t, std::string>> byOrder;
  for (const auto& [device, kept] : tablets_) byOrder.emplace_back(kept.order, device);
  std::sort(byOrder.begin(), byOrder.end());
  // Counts the oldest to drop: with 50003 tablets it is 3, and entries 0 to 2 of the sorted list
  // go.
  const size_t from = byOrder.size() > RetiredTabletsKept ? byOrder.size() - RetiredTabletsKept : 0;
  // A tablet whose line failed its check stays one that cannot be trusted.
  std::string text;
  for (const std::string& device : damaged_) text += device + " -\n";
  for (size_t i = from; i < byOrder.size(); ++i) {
    const Kept& kept = tablets_.at(byOrder[i].second);
    text += line({byOrder[i].second, kept.sequence, kept.digest});
  }
  const int fd = ::openat(journalFd_, NewListName, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return;
  bool done = true;
  try {
    writeWhole(fd, text, 0);
    syncFd(fd);
  } catch (const RuntimeError&) {
    done = false;
  }
  ::close(fd);
  // The rename replaces the old list whole or not at all. On failure the memory and lines_ stay
  // unchanged, so the next add tries again.
  if (!done || ::renameat(journalFd_, NewListName, journalFd_, ListName) != 0) {
    ::unlinkat(journalFd_, NewListName, 0);
    return;
  }
  ::fsync(journalFd_);
  for (size_t i = 0; i < from; ++i) tablets_.erase(byOrder[i].second);
  lines_ = damaged_.size() + byOrder.size() - from;
}
