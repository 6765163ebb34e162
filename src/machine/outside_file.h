// Reading a file that comes from outside the program: a learner's file for the
// teacher's report, a settings file, a script. Whoever may write to its folder
// may have put anything there, or swap it between a listing and the open: a
// link to another file, a pipe nobody writes to, a device that never ends, a
// sparse file of gigabytes. So such a file is opened without blocking and
// without following a link, is read only when it is a regular file once open,
// and its reader reads it within a bound of its own.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace machine {

class OutsideFile {
 public:
  explicit OutsideFile(const std::string& path);
  ~OutsideFile();
  OutsideFile(const OutsideFile&) = delete;
  OutsideFile& operator=(const OutsideFile&) = delete;

  // Whether the file is open and is a regular file; else problem() says why.
  bool isOpen() const { return fd_ >= 0; }
  // Whether there is no file of that name (nothing wrong with that by itself).
  bool isMissing() const { return error_ == ENOENT; }
  // Why the file cannot be read, in English for a terminal: empty while all is well.
  std::string problem() const;
  // The length when it was opened.
  uint64_t size() const { return size_; }

  // Reads up to `size` bytes at `offset`; fewer at the end of the file, and 0
  // after a failure of the read, which problem() then tells.
  size_t readAt(char* into, size_t size, uint64_t offset);

 private:
  static constexpr int NotRegular = -1;
  int fd_ = -1;
  int error_ = 0;  // an errno value, or NotRegular
  uint64_t size_ = 0;
};

// The lines of a file one by one, from `offset` on, reading at most `budget`
// bytes. A line longer than `longest` bytes is skipped whole and counted; the
// memory used is a buffer and the longest line, whatever the file holds.
class OutsideLines {
 public:
  OutsideLines(OutsideFile& file, size_t longest, uint64_t offset = 0, uint64_t budget = UINT64_MAX);

  // The next line without its line end; false when there is none left. The
  // view holds until the next call.
  bool next(std::string_view& line);
  // Whether the line returned last ended in a line end (a last line may not).
  bool lineEnded() const { return lineEnded_; }
  size_t linesTooLong() const { return linesTooLong_; }

 private:
  bool refill();

  OutsideFile& file_;
  size_t longest_;
  uint64_t offset_;  // of the end of what has been read into the buffer
  uint64_t budget_;
  std::string buffer_;
  size_t at_ = 0, filled_ = 0;
  std::string pending_, line_;
  bool skipping_ = false;
  bool lineEnded_ = false;
  size_t linesTooLong_ = 0;
};

}  // namespace machine
