#include "machine/files.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "machine/file_lock.h"
#include "machine/run_time.h"
#include "machine/services_reset_inside.h"

namespace machine {

namespace {

// Another copy of the program may hold a learner's file for a moment (an
// append); wait for it a while before giving up with a message.
constexpr int DefaultLockWaitMs = 10000;
int LockWaitMs = DefaultLockWaitMs;
// A file replaced or removed by another program while this one waited for it
// is opened again by its name; a name that keeps changing under it is given up.
constexpr int ReopenLimit = 100;

constexpr int ChannelCount = 2;

// A learner's file as opened: on a channel, or held for one append.
struct OpenFile {
  int fd = -1;
  std::string name;  // as the host names it, for messages
  dev_t device = 0;
  ino_t inode = 0;
  bool created = false;  // made by this open: its folder entry still needs syncing
  int writeError = 0;    // set when the file could be opened for reading only
};

struct Channel : OpenFile {
  RecordBuffer buffer{};
};

// Each thread has channels and a folder of its own: the program has one
// thread, the class server serves several class folders at once.
thread_local std::array<Channel, ChannelCount> Channels;
thread_local DiskFlushes Flushes;
thread_local int FolderFd = AT_FDCWD;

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

// The name of a login, or its number where the system knows no name.
std::string loginName(uid_t user) {
  const passwd* entry = ::getpwuid(user);
  return entry ? entry->pw_name : std::to_string(user);
}

// A file this login may not read or write: the message says which and whose it
// is, so that the teacher knows what to put right in a class folder shared by
// several logins. Other errors, and a file of this login's own that is write
// protected, have the run time's own message.
[[noreturn]] void refused(const std::string& name, int error, const struct stat& status) {
  if ((error != EACCES && error != EPERM) || status.st_uid == ::geteuid()) fileError(error);
  runtimeError(name + " は " + loginName(status.st_uid) + " のファイルで、このログイン (" + loginName(::geteuid()) +
               ") からは書き込めません");
}

[[noreturn]] void refusedWrite(const OpenFile& file) {
  struct stat status {};
  if (::fstat(file.fd, &status) != 0) fileError(file.writeError);
  refused(file.name, file.writeError, status);
}

// In a folder set up for a group (setgid: its new files take its group), the
// group may read and write every file the program makes, whatever the umask, so
// that every login of a class can go on with every pupil's files.
void letFolderGroupWrite(int fd) {
  struct stat folder {};
  struct stat file {};
  if (::stat(".", &folder) != 0 || !(folder.st_mode & S_ISGID) || ::fstat(fd, &file) != 0) return;
  (void)!::fchmod(fd, (file.st_mode & 07777) | S_IRGRP | S_IWGRP);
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

void syncFolder() {
  const int folder = ::openat(FolderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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

// The length of a file stays a 32-bit number.
void checkEndFits(off_t offset, size_t bytes) {
  if (offset + static_cast<off_t>(bytes) > INT32_MAX) runtimeError(RuntimeMessage::BadRecordNumber);
}

void writeAll(int fd, const unsigned char* bytes, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fileError(errno);
    if (n == 0) runtimeError(RuntimeMessage::DiskFull);  // no progress: nothing more fits
    done += static_cast<size_t>(n);
  }
}

// Reads up to `size` bytes; fewer where the file ends.
size_t readUpTo(int fd, unsigned char* bytes, size_t size, off_t offset) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, bytes + done, size - done, offset + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) fileError(errno);
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return done;
}

// Whether the name still leads to the file that was opened by it.
bool nameLeadsTo(const std::string& path, const struct stat& file) {
  struct stat named {};
  return ::fstatat(FolderFd, path.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == file.st_dev &&
         named.st_ino == file.st_ino;
}

// A file of the current directory opened for reading and writing and locked;
// its descriptor is closed with it unless handed over.
struct LockedFile : OpenFile {
  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile() {
    if (fd >= 0) ::close(fd);
  }
};

// Opens, checks and locks the file, a missing one created empty when `create`
// is true; false when it does not exist and `create` is false.
bool openLocked(const Text& name, bool create, LockedFile& file) {
  const std::string path = hostName(name);
  // No symbolic link is followed, so nobody who may write to the folder can send
  // a learner's records to another file; a device or a pipe never holds up the open.
  constexpr int Flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

  for (int attempt = 1;; ++attempt) {
    if (file.fd >= 0) ::close(file.fd);
    file.fd = -1;
    file.writeError = 0;
    int createError = ENOENT;
    if (create) {
      file.fd = ::openat(FolderFd, path.c_str(), O_RDWR | O_CREAT | O_EXCL | Flags, 0666);
      createError = errno;
    }
    file.created = file.fd >= 0;
    if (file.created) letFolderGroupWrite(file.fd);
    if (!file.created) {
      file.fd = ::openat(FolderFd, path.c_str(), O_RDWR | Flags);
      if (file.fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS)) {
        // A write-protected file can still be read; a write will say why it cannot.
        file.writeError = errno;
        file.fd = ::openat(FolderFd, path.c_str(), O_RDONLY | Flags);
      }
      if (file.fd < 0 && errno == ENOENT && !create) return false;
      // Removed between the two opens by another program: make it again.
      if (file.fd < 0 && errno == ENOENT && createError == EEXIST && attempt < ReopenLimit) continue;
      if (file.fd < 0) {
        const int error = errno == ENOENT ? createError : errno;
        struct stat status {};
        if (::lstat(path.c_str(), &status) == 0) refused(path, error, status);
        fileError(error);
      }
    }

    struct stat status {};
    if (::fstat(file.fd, &status) != 0) fileError(errno);
    if (!S_ISREG(status.st_mode)) runtimeError(RuntimeMessage::FileAccess);
    if (isOpenOnChannel(status)) runtimeError(RuntimeMessage::FileAlreadyOpen);
    if (!lockWholeFile(file.fd, file.writeError == 0, LockWaitMs)) runtimeError(RuntimeMessage::FileInUse);
    // While this program waited, the holder may have put a new file in place of
    // this one or removed it: then the name is what counts.
    if (!nameLeadsTo(path, status)) {
      if (attempt < ReopenLimit) continue;
      runtimeError(RuntimeMessage::FileAccess);
    }
    file.device = status.st_dev;
    file.inode = status.st_ino;
    file.name = path;
    return true;
  }
}

// Opens the file on the channel; false as openLocked.
bool openOnChannel(int channel, const Text& name, bool create) {
  Channel& slot = channelSlot(channel);
  if (slot.fd >= 0) runtimeError(RuntimeMessage::FileAlreadyOpen);
  LockedFile file;
  if (!openLocked(name, create, file)) return false;
  static_cast<OpenFile&>(slot) = file;
  file.fd = -1;  // the channel has it now
  return true;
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
  LockWaitMs = DefaultLockWaitMs;
}

DiskFlushes diskFlushes() { return Flushes; }

void setLockWaitLimit(int milliseconds) { LockWaitMs = milliseconds; }

FilesFolder::FilesFolder(int folderFd) : previous_(FolderFd) { FolderFd = folderFd; }

FilesFolder::~FilesFolder() { FolderFd = previous_; }

void openChannel(int channel, const Text& name) { openOnChannel(channel, name, true); }

bool openExistingChannel(int channel, const Text& name) { return openOnChannel(channel, name, false); }

int32_t channelLength(int channel) {
  const Channel& slot = openSlot(channel);
  struct stat status {};
  if (::fstat(slot.fd, &status) != 0) fileError(errno);
  if (status.st_size > INT32_MAX) runtimeError(RuntimeMessage::FileAccess);
  return static_cast<int32_t>(status.st_size);
}

void readRecord(int channel, int32_t record) {
  Channel& slot = openSlot(channel);
  // What lies past the end of the file reads as zeros.
  RecordBuffer read{};
  readUpTo(slot.fd, read.data(), read.size(), recordOffset(record));
  slot.buffer = read;
}

void writeRecord(int channel, int32_t record) {
  writeRecords(channel, record, channelSlot(channel).buffer.data(), 1);
  flushChannel(channel);
}

std::vector<unsigned char> readRecords(int channel, int32_t first, int32_t count) {
  const Channel& slot = openSlot(channel);
  const off_t offset = recordOffset(first);
  std::vector<unsigned char> records(static_cast<size_t>(count > 0 ? count : 0) * RecordLength);
  const size_t read = readUpTo(slot.fd, records.data(), records.size(), offset);
  records.resize(read - read % RecordLength);
  return records;
}

void writeRecords(int channel, int32_t first, const unsigned char* records, size_t count) {
  const Channel& slot = openSlot(channel);
  const off_t offset = recordOffset(first);
  checkEndFits(offset, count * RecordLength);
  if (slot.writeError != 0) refusedWrite(slot);
  writeAll(slot.fd, records, count * RecordLength, offset);
}

void flushChannel(int channel) {
  Channel& slot = openSlot(channel);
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
  // What the channel wrote was flushed by its writer; closing adds nothing.
  ::close(slot.fd);
  slot.fd = -1;
}

bool fileExists(const Text& name) {
  const std::string path = sjisToUtf8(name);
  struct stat status {};
  return isPlainFileName(path) && ::fstatat(FolderFd, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) == 0;
}

void deleteFile(const Text& name) {
  const std::string path = hostName(name);
  struct stat status {};
  if (::fstatat(FolderFd, path.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) fileError(errno);
  // Removing a file under an open channel would send its later records nowhere.
  if (isOpenOnChannel(status)) runtimeError(RuntimeMessage::FileAlreadyOpen);
  if (!S_ISREG(status.st_mode)) runtimeError(RuntimeMessage::FileAccess);
  if (::unlinkat(FolderFd, path.c_str(), 0) != 0) fileError(errno);
  Flushes.filesAtLastRemoval = Flushes.files;
  // A removed file stays removed after a crash, as a written record stays written.
  syncFolder();
}

FileReplacement::FileReplacement(const Text& name) : path_(hostName(name)) {
  // A name no file of the program has: theirs never start with a dot.
  temporaryPath_ = "." + path_ + ".new";
  // A leftover of a replacement that a crash cut short holds nothing needed.
  if (::unlinkat(FolderFd, temporaryPath_.c_str(), 0) != 0 && errno != ENOENT) fileError(errno);
  fd_ = ::openat(FolderFd, temporaryPath_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd_ < 0) fileError(errno);
  // In a class folder shared by several users the file keeps its group and
  // permissions, so that the others may go on writing it; where the system does
  // not allow that, the new file is as any new file of this user.
  struct stat old {};
  if (::fstatat(FolderFd, path_.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode)) {
    (void)!::fchown(fd_, static_cast<uid_t>(-1), old.st_gid);
    (void)!::fchmod(fd_, old.st_mode & 07777);
  }
  letFolderGroupWrite(fd_);
}

FileReplacement::~FileReplacement() {
  if (fd_ < 0) return;
  ::close(fd_);
  ::unlinkat(FolderFd, temporaryPath_.c_str(), 0);
}

void FileReplacement::write(const unsigned char* records, size_t count) {
  const auto offset = static_cast<off_t>(written_ * RecordLength);
  checkEndFits(offset, count * RecordLength);
  writeAll(fd_, records, count * RecordLength, offset);
  written_ += count;
}

void FileReplacement::commit() {
  syncFile(fd_);
  ::close(fd_);
  fd_ = -1;
  const bool removing = written_ == 0;
  const int result = removing ? ::unlinkat(FolderFd, path_.c_str(), 0)
                              : ::renameat(FolderFd, temporaryPath_.c_str(), FolderFd, path_.c_str());
  const int error = errno;
  if (removing || result != 0) ::unlinkat(FolderFd, temporaryPath_.c_str(), 0);
  if (result != 0 && !(removing && error == ENOENT)) fileError(error);
  syncFolder();
}

void appendLine(const Text& name, const std::string& line, const std::string& firstLine) {
  LockedFile file;
  openLocked(name, true, file);
  if (file.writeError != 0) refusedWrite(file);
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

}  // namespace machine
