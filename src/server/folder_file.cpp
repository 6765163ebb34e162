/*
 * Reads, replaces and streams single files through descriptors, checking what was really opened
 * with fstat rather than trusting the path. A replacement locks the old file, fills a temporary
 * sibling, syncs it and renames it over the target, in that order, so a reader finds either the
 * old content or the new. Sending is split in two: size and identity are noted first, and the
 * bytes are fetched later through a callback that refuses a different file.
 */
#include "server/folder_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <random>

#include "machine/file_lock.h"

using namespace machine;

namespace fs = std::filesystem;

namespace {

// As long as the drill waits for another program's lock.
constexpr int LockWaitMs = 10000;

// O_NONBLOCK keeps the open of a FIFO from hanging until a writer comes, so the S_ISREG checks get
// their turn. O_NOFOLLOW guards the last name of the path; links in the folders above it are still
// followed.
constexpr int OpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

// Owns one descriptor and closes it on every way out. It may hold -1 after a failed open, so users
// test get(); a copy would close the same number twice.
class Descriptor {
 public:
  explicit Descriptor(int fd) : fd_(fd) {}
  ~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  int get() const { return fd_; }

 private:
  int fd_;
};

// One write may take fewer bytes than asked, so it goes on from `done`. A count of 0 is a failure,
// or the loop could spin for ever.
bool writeAll(int fd, const std::string& content) {
  size_t done = 0;
  while (done < content.size()) {
    const ssize_t written = ::write(fd, content.data() + done, content.size() - done);
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    done += static_cast<size_t>(written);
  }
  return true;
}

// Call it before anything else can change errno.
std::string failure(const std::string& what) { return what + ": " + std::strerror(errno); }

}  // namespace

std::optional<std::string> readRegularFile(const fs::path& path, size_t limit) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | OpenFlags));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // A file of exactly `limit` bytes is taken. The check comes before the buffer is made, so an
  // oversized file costs no memory.
  if (static_cast<unsigned long long>(status.st_size) > limit) return std::nullopt;
  std::string bytes(static_cast<size_t>(status.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = ::read(file.get(), bytes.data() + done, bytes.size() - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;  // shortened meanwhile
    done += static_cast<size_t>(got);
  }
  bytes.resize(done);
  return bytes;
}

bool replaceFile(const fs::path& folder, const std::string& name, const std::string& content, mode_t mode,
                 std::string& error) {
  const fs::path target = folder / name;
  // Whoever appends to the old file meanwhile finishes first; whoever waits
  // for it after this finds the name leading elsewhere and opens the new one.
  const Descriptor old(::open(target.c_str(), O_RDWR | OpenFlags));
  struct stat oldStatus {};
  // ENOENT means a new file is being made; other failures, a symbolic link at the name among them,
  // stop here.
  if (old.get() < 0 && errno != ENOENT) {
    error = failure(name);
    return false;
  }
  if (old.get() >= 0) {
    if (::fstat(old.get(), &oldStatus) != 0 || !S_ISREG(oldStatus.st_mode)) {
      error = name + ": not a regular file";
      return false;
    }
    if (!lockWholeFile(old.get(), true, LockWaitMs)) {
      error = name + ": held by another program";
      return false;
    }
  }
  // A name none of the pupils' files has: theirs never start with a dot.
  const std::string temporaryName = "." + name + "." + std::to_string(std::random_device{}()) + ".new";
  const fs::path temporary = folder / temporaryName;
  // O_EXCL refuses a name that exists already, so two writers never share a temporary file.
  const Descriptor fresh(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | OpenFlags, mode));
  if (fresh.get() < 0) {
    error = failure(folder.string());
    return false;
  }
  // The group goes first, since changing it can clear the set-id bits that the mode then restores.
  // Neither failure stops the replacement.
  if (old.get() >= 0) {
    (void)!::fchown(fresh.get(), static_cast<uid_t>(-1), oldStatus.st_gid);
    (void)!::fchmod(fresh.get(), oldStatus.st_mode & 07777);
  }
  // The content is synced before the rename, so that after a crash the name cannot lead to a
  // half-written file.
  if (!writeAll(fresh.get(), content) || ::fsync(fresh.get()) != 0 ||
      ::rename(temporary.c_str(), target.c_str()) != 0) {
    error = failure(name);
    ::unlink(temporary.c_str());
    return false;
  }
  // The rename itself is an entry in the folder, which needs its own sync to last. The new file is
  // already in place, so a failure here is not reported.
  const Descriptor directory(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (directory.get() >= 0) ::fsync(directory.get());
  return true;
}

std::optional<FileToSend> fileToSend(const fs::path& path) {
  const Descriptor file(::open(path.c_str(), O_RDONLY | OpenFlags));
  struct stat status {};
  if (file.get() < 0 || ::fstat(file.get(), &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  // A file held longer than this by a writer is sent as it is.
  (void)lockWholeFile(file.get(), false, LockWaitMs);
  // Asked again because the file may have grown during the wait for the lock.
  if (::fstat(file.get(), &status) != 0) return std::nullopt;
  FileToSend sent;
  sent.size = static_cast<uint64_t>(status.st_size);
  sent.modified = status.st_mtime;
  // Opened again when the bytes are wanted, so that a class's archive holds
  // one file open at a time; the same file, or nothing.
  struct Reading {
    fs::path path;
    dev_t device;
    ino_t inode;
    uint64_t size;
    std::shared_ptr<Descriptor> open;
  };
  auto reading = std::make_shared<Reading>(Reading{path, status.st_dev, status.st_ino, sent.size, nullptr});
  // Copies of the function share one Reading, and so one open descriptor. For a size of 100,
  // offset 64 and length 64, 36 bytes are wanted.
  sent.read = [reading](uint64_t offset, char* buffer, size_t length) -> ssize_t {
    if (offset >= reading->size) return 0;
    if (!reading->open) {
      auto opened = std::make_shared<Descriptor>(::open(reading->path.c_str(), O_RDONLY | OpenFlags));
      struct stat now {};
      // Device and inode tell the file measured earlier from another one since put under the same
      // name.
      if (opened->get() < 0 || ::fstat(opened->get(), &now) != 0 || now.st_dev != reading->device ||
          now.st_ino != reading->inode)
        return -1;
      reading->open = std::move(opened);
    }
    const size_t want = static_cast<size_t>(std::min<uint64_t>(length, reading->size - offset));
    ssize_t got;
    do got = ::pread(reading->open->get(), buffer, want, static_cast<off_t>(offset));
    while (got < 0 && errno == EINTR);
    // The offset lies below the promised size, so an end of file here means the file was
    // shortened.
    if (got <= 0) return -1;
    if (offset + static_cast<uint64_t>(got) >= reading->size) reading->open.reset();
    return got;
  };
  return sent;
}
