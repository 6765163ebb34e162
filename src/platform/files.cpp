#include "platform/files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "platform/run_time.h"
#include "platform/services_reset.h"

namespace {

// Another copy of the program may hold a learner's file for a moment (an
// append); wait for it a while before giving up with a message.
constexpr int LockRetryMs = 20;
constexpr int LockWaitMs = 10000;

constexpr int ChannelCount = 2;

struct Channel {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  bool created = false;  // made by this open: its folder entry still needs syncing
  int writeError = 0;    // set when the file could be opened for reading only
  RecordBuffer buffer{};
};

std::array<Channel, ChannelCount> Channels;
DiskFlushes Flushes;

[[noreturn]] void fileError(int error) {
  switch (error) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG: runtimeError(RuntimeMessage::DiskFull);
    case EROFS: runtimeError(RuntimeMessage::WriteProtected);
    case ENOENT: runtimeError(RuntimeMessage::FileNotFound);
    case ENAMETOOLONG:
    case EILSEQ:
    case EINVAL: runtimeError(RuntimeMessage::BadFileName);
    default: runtimeError(RuntimeMessage::FileAccess);
  }
}

// Whether a host name names a file of the current directory: no other
// folder, nothing the host cannot hold.
bool isPlainFileName(const std::string& utf8) {
  if (utf8.empty() || utf8 == "." || utf8 == "..") return false;
  for (const char c : utf8) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\') return false;
  }
  // A byte that starts no Shift-JIS character has no name on the host.
  return utf8.find("\xEF\xBF\xBD") == std::string::npos;
}

std::string hostName(const Text& name) {
  std::string utf8 = sjisToUtf8(name);
  if (!isPlainFileName(utf8)) runtimeError(RuntimeMessage::BadFileName);
  return utf8;
}

Channel& channelSlot(int channel) {
  if (channel < 1 || channel > ChannelCount) runtimeError(RuntimeMessage::BadFileNumber);
  return Channels[static_cast<size_t>(channel - 1)];
}

Channel& openSlot(int channel) {
  Channel& slot = channelSlot(channel);
  if (slot.fd < 0) runtimeError(RuntimeMessage::BadFileNumber);
  return slot;
}

bool isOpenOnChannel(const struct stat& file) {
  for (const Channel& other : Channels)
    if (other.fd >= 0 && other.device == file.st_dev && other.inode == file.st_ino) return true;
  return false;
}

// Takes the exclusive lock; false when another holder kept it too long.
bool lockFile(int fd) {
  for (int waitedMs = 0;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EINTR) continue;
    if (errno != EWOULDBLOCK) return true;  // a file system without locks: go on unlocked
    if (waitedMs >= LockWaitMs) return false;
    delayMs(LockRetryMs);
    waitedMs += LockRetryMs;
  }
}

void syncFolder() {
  const int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;  // a host that cannot open folders cannot sync them either
  int result;
  do result = ::fsync(folder);
  while (result != 0 && errno == EINTR);
  const int error = errno;
  ::close(folder);
  if (result == 0) ++Flushes.folders;
  else if (error != EINVAL) fileError(error);
}

void syncFile(int fd) {
  int result;
  do result = ::fsync(fd);
  while (result != 0 && errno == EINTR);
  if (result == 0) ++Flushes.files;
  else if (errno != EINVAL) fileError(errno);  // EINVAL: the file system keeps no cache
}

off_t recordOffset(int32_t record) {
  if (record < 1) runtimeError(RuntimeMessage::BadRecordNumber);
  return static_cast<off_t>(record - 1) * RecordLength;
}

// A file of the current directory opened for reading and writing (a missing
// one created empty) and locked; its descriptor is closed with it unless
// handed over.
struct LockedFile {
  int fd = -1;
  dev_t device = 0;
  ino_t inode = 0;
  bool created = false;  // made by this open: its folder entry still needs syncing
  int writeError = 0;    // set when the file could be opened for reading only

  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() {
    if (fd >= 0) ::close(fd);
  }
};

void openLocked(const Text& name, LockedFile& file) {
  const std::string path = hostName(name);
  file.fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  file.created = file.fd >= 0;
  if (!file.created) {
    const int createError = errno;
    file.fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (file.fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
      // A write-protected file can still be read; a write will say why it cannot.
      file.writeError = errno;
      file.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    }
    if (file.fd < 0) fileError(errno == ENOENT ? createError : errno);
  }

  struct stat status {};
  if (::fstat(file.fd, &status) != 0) fileError(errno);
  if (!S_ISREG(status.st_mode)) runtimeError(RuntimeMessage::FileAccess);
  if (isOpenOnChannel(status)) runtimeError(RuntimeMessage::FileAlreadyOpen);
  if (!lockFile(file.fd)) runtimeError(RuntimeMessage::FileAccess);
  file.device = status.st_dev;
  file.inode = status.st_ino;
}

void writeAll(int fd, const unsigned char* bytes, size_t length, off_t offset) {
  size_t done = 0;
  while (done < length) {
    const ssize_t n = ::pwrite(fd, bytes + done, length - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fileError(errno);
    if (n == 0) runtimeError(RuntimeMessage::DiskFull);  // no progress: nothing more fits
    done += static_cast<size_t>(n);
  }
}

// The length of the file up to the end of its last whole line: 0 when it holds none.
off_t wholeLinesLength(int fd, off_t length) {
  std::array<char, 512> chunk{};
  for (off_t end = length; end > 0;) {
    const off_t start = end > static_cast<off_t>(chunk.size()) ? end - static_cast<off_t>(chunk.size()) : 0;
    const auto wanted = static_cast<size_t>(end - start);
    ssize_t n;
    do n = ::pread(fd, chunk.data(), wanted, start);
    while (n < 0 && errno == EINTR);
    if (n < 0) fileError(errno);
    if (static_cast<size_t>(n) != wanted) runtimeError(RuntimeMessage::FileAccess);  // shrunk under the lock
    for (off_t i = end - start; i > 0; --i)
      if (chunk[static_cast<size_t>(i - 1)] == '\n') return start + i;
    end = start;
  }
  return 0;
}

}  // namespace

void resetFiles() {
  for (Channel& slot : Channels) {
    if (slot.fd >= 0) ::close(slot.fd);
    slot = Channel{};
  }
  Flushes = DiskFlushes{};
}

DiskFlushes diskFlushes() { return Flushes; }

void openChannel(int channel, const Text& name) {
  Channel& slot = channelSlot(channel);
  if (slot.fd >= 0) runtimeError(RuntimeMessage::FileAlreadyOpen);
  LockedFile file;
  openLocked(name, file);
  slot.fd = file.fd;
  file.fd = -1;
  slot.device = file.device;
  slot.inode = file.inode;
  slot.created = file.created;
  slot.writeError = file.writeError;
}

int32_t channelLength(int channel) {
  const Channel& slot = openSlot(channel);
  struct stat status {};
  if (::fstat(slot.fd, &status) != 0) fileError(errno);
  if (status.st_size > INT32_MAX) runtimeError(RuntimeMessage::FileAccess);
  return static_cast<int32_t>(status.st_size);
}

void readRecord(int channel, int32_t record) {
  Channel& slot = openSlot(channel);
  const off_t offset = recordOffset(record);
  // What lies past the end of the file reads as zeros.
  RecordBuffer read{};
  size_t done = 0;
  while (done < read.size()) {
    const ssize_t n = ::pread(slot.fd, read.data() + done, read.size() - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fileError(errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  slot.buffer = read;
}

void writeRecord(int channel, int32_t record) {
  Channel& slot = openSlot(channel);
  const off_t offset = recordOffset(record);
  // The length of a file stays a 32-bit number.
  if (offset + RecordLength > INT32_MAX) runtimeError(RuntimeMessage::BadRecordNumber);
  if (slot.writeError != 0) fileError(slot.writeError);
  writeAll(slot.fd, slot.buffer.data(), slot.buffer.size(), offset);
  syncFile(slot.fd);
  if (slot.created) {
    syncFolder();
    slot.created = false;
  }
}

RecordBuffer& channelBuffer(int channel) { return channelSlot(channel).buffer; }

void closeChannel(int channel) {
  Channel& slot = channelSlot(channel);
  if (slot.fd < 0) return;
  // Every record was synced when written, so closing cannot lose one.
  ::close(slot.fd);
  slot.fd = -1;
}

bool fileExists(const Text& name) {
  const std::string path = sjisToUtf8(name);
  struct stat status {};
  return isPlainFileName(path) && ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

void deleteFile(const Text& name) {
  const std::string path = hostName(name);
  struct stat status {};
  if (::stat(path.c_str(), &status) != 0) fileError(errno);
  // Removing a file under an open channel would send its later records nowhere.
  if (isOpenOnChannel(status)) runtimeError(RuntimeMessage::FileAlreadyOpen);
  if (!S_ISREG(status.st_mode)) runtimeError(RuntimeMessage::FileAccess);
  if (::unlink(path.c_str()) != 0) fileError(errno);
}

void appendLine(const Text& name, const std::string& line, const std::string& firstLine) {
  LockedFile file;
  openLocked(name, file);
  if (file.writeError != 0) fileError(file.writeError);
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) fileError(errno);
  const off_t at = wholeLinesLength(file.fd, status.st_size);
  std::string bytes = at == 0 ? firstLine : std::string();
  bytes += line;
  bytes += '\n';
  writeAll(file.fd, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), at);
  // What is left of a torn line past the new one goes, so that it cannot end it.
  const off_t end = at + static_cast<off_t>(bytes.size());
  if (status.st_size > end && ::ftruncate(file.fd, end) != 0) fileError(errno);
  syncFile(file.fd);
  if (file.created) syncFolder();
}
