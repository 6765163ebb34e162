// Random-access record files on numbered channels, as the old run time had them.
// A failure is a run-time error with the run time's Japanese message.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "machine/sjis.h"

namespace machine {

constexpr int RecordLength = 14;
using RecordBuffer = std::array<unsigned char, RecordLength>;

// Opens a file of the current directory (its name in Shift-JIS, given to the
// host in UTF-8) on channel 1 or 2, for reading and writing; a missing file is
// created empty. A symbolic link is not followed: it cannot be opened. The file
// is locked until the channel is closed; another program's lock is waited for
// a while, in real time.
void openChannel(int channel, const Text& name);
// The same for a file that must exist already; false, and the channel left
// closed, when there is none.
[[nodiscard]] bool openExistingChannel(int channel, const Text& name);
// The files of this thread are in the folder open on `folderFd` while this
// lives, instead of the current directory: the class server serves several
// class folders at once, one request a thread.
class FilesFolder {
 public:
  explicit FilesFolder(int folderFd);
  ~FilesFolder();
  FilesFolder(const FilesFolder&) = delete;
  FilesFolder& operator=(const FilesFolder&) = delete;

 private:
  int previous_;
};

// How long an open waits for another program's lock: 10 s from the machine's
// start; tests shorten it.
void setLockWaitLimit(int milliseconds);
// Length of the open file in bytes.
int32_t channelLength(int channel);
// Reads record k (from 1) into the channel's buffer; what lies past the end
// of the file reads as zeros.
void readRecord(int channel, int32_t record);
// Writes the channel's buffer as record k; the file grows when k is past its end.
// The record is on the disk when this returns.
void writeRecord(int channel, int32_t record);
RecordBuffer& channelBuffer(int channel);
void closeChannel(int channel);

// Records in bulk, 14 bytes each, back to back. Reads up to `count` records from
// record `first` on: only whole records, fewer where the file ends.
std::vector<unsigned char> readRecords(int channel, int32_t first, int32_t count);
// Writes `count` records from record `first` on. They reach the disk at the
// channel's next flush; until then a crash may keep any part of them.
void writeRecords(int channel, int32_t first, const unsigned char* records, size_t count);
void flushChannel(int channel);

// Whether the current directory holds anything of that name (a symbolic link
// is not followed, so a link counts even when it leads nowhere).
bool fileExists(const Text& name);
void deleteFile(const Text& name);

// Appends `line` and a line end to a file of the current directory (a missing
// one is created, with `firstLine` before the line), under the same lock as a
// channel's file. A last line without its line end, left by a crash, is
// covered, and a file holding no whole line starts again with `firstLine`.
// The line is on the disk when this returns.
void appendLine(const Text& name, const std::string& line, const std::string& firstLine);

// New contents for a file of the current directory, written beside it and put
// in its place at one stroke: after a crash at any moment the file holds either
// its old records or the new ones, never a mixture. Whoever replaces a file
// holds it open on a channel meanwhile, so no other program writes it; another
// program that waited for it then finds the new file.
class FileReplacement {
 public:
  explicit FileReplacement(const Text& name);
  // Without commit the file stays as it was and the new contents are removed.
  ~FileReplacement();
  FileReplacement(const FileReplacement&) = delete;
  FileReplacement& operator=(const FileReplacement&) = delete;

  void write(const unsigned char* records, size_t count);
  // Puts the records written in place of the file, on the disk when this
  // returns; with none written the file is removed.
  void commit();

 private:
  std::string path_;
  std::string temporaryPath_;
  int fd_ = -1;
  size_t written_ = 0;
};

// For tests: how many flushes to the disk have gone through since the machine
// started, of a file written (on a channel or by a line) and of its folder;
// and how many file flushes had gone through when a file was last removed.
struct DiskFlushes {
  int files = 0;
  int folders = 0;
  int filesAtLastRemoval = 0;
};
DiskFlushes diskFlushes();

}  // namespace machine
