/*
 * Opens an outside file, accepts it only if it is regular, and cuts its bytes into lines of
 * bounded length. OutsideLines pulls chunks through readAt() and gathers each line in pending_,
 * since a line may span chunks. It borrows the OutsideFile, which must outlive it.
 */
#include "machine/outside_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

namespace machine {

namespace {

constexpr size_t ChunkBytes = 64 << 10;

}  // namespace

OutsideFile::OutsideFile(const std::string& path) {
  // Not blocking: a pipe with no writer, or a device, must not hold the reader up.
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
  if (fd_ < 0) {
    error_ = errno;
    return;
  }
  struct stat status {};
  // Asking the open descriptor, not the path, makes the check hold for the very file that is read
  // later.
  const bool known = ::fstat(fd_, &status) == 0;
  if (!known || !S_ISREG(status.st_mode)) {
    // errno is saved before close(), which may overwrite it.
    error_ = known ? NotRegular : errno;
    ::close(fd_);
    fd_ = -1;
    return;
  }
  size_ = static_cast<uint64_t>(status.st_size);
}

OutsideFile::~OutsideFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string OutsideFile::problem() const {
  if (error_ == 0) return "";
  if (error_ == NotRegular) return "not a regular file (a folder, a device, a pipe or a socket), so it is not read";
  if (error_ == ELOOP) return "a symbolic link, which is not followed";
  return std::strerror(error_);
}

size_t OutsideFile::readAt(char* into, size_t size, uint64_t offset) {
  if (fd_ < 0) return 0;
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Bytes already read in this call are not reported either. The line reader takes the 0 as the
    // end, so only problem() tells a failure from a finished file.
    if (n < 0) {
      error_ = errno;
      return 0;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

OutsideLines::OutsideLines(OutsideFile& file, size_t longest, uint64_t offset, uint64_t budget)
    : file_(file), longest_(longest), offset_(offset), budget_(budget) {}

bool OutsideLines::refill() {
  if (budget_ == 0) return false;
  buffer_.resize(ChunkBytes);
  const size_t wanted = budget_ < ChunkBytes ? static_cast<size_t>(budget_) : ChunkBytes;
  filled_ = file_.readAt(buffer_.data(), wanted, offset_);
  at_ = 0;
  offset_ += filled_;
  budget_ -= filled_;
  return filled_ > 0;
}

bool OutsideLines::next(std::string_view& line) {
  for (;;) {
    if (at_ == filled_ && !refill()) {
      // The end: a last line without its line end is a line too.
      if (skipping_) ++linesTooLong_;
      skipping_ = false;
      if (pending_.empty()) return false;
      line_.swap(pending_);
      pending_.clear();
      line = line_;
      lineEnded_ = false;
      return true;
    }
    const char* start = buffer_.data() + at_;
    const auto* end = static_cast<const char*>(std::memchr(start, '\n', filled_ - at_));
    const size_t length = end ? static_cast<size_t>(end - start) : filled_ - at_;
    // Tested before appending, so pending_ never outgrows the bound: with a bound of 100, 60 bytes
    // held and 41 more start a skip.
    if (!skipping_ && pending_.size() + length > longest_) {
      skipping_ = true;
      pending_.clear();
    }
    if (!skipping_) pending_.append(start, length);
    at_ += length;
    // No line end in this chunk: the part stays in pending_, or the skip goes on, into the next
    // one.
    if (end == nullptr) continue;
    ++at_;
    if (skipping_) {
      skipping_ = false;
      ++linesTooLong_;
      continue;
    }
    line_.swap(pending_);
    pending_.clear();
    line = line_;
    lineEnded_ = true;
    return true;
  }
}

}  // namespace machine
