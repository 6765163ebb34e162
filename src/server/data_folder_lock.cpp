/*
 * Opens the lock file in the data folder and asks for a write lock on it without waiting. The open
 * descriptor carries the lock, so it stays open for the object's whole life. A server that is
 * refused reads the text the holder left through tell and puts it in its exception.
 */
#include "server/data_folder_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace {

constexpr const char* LockName = ".velkora-serve.lock";

std::string holderOf(int fd) {
  char text[256] = {};
  // A failed or empty read gives n <= 0, and the caller then names "another server".
  const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
  std::string holder(text, n > 0 ? static_cast<size_t>(n) : 0);
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  return holder.empty() ? "another server" : holder;
}

}  // namespace

DataFolderLock::DataFolderLock(const std::filesystem::path& data) {
  const std::string path = (data / LockName).string();
  // O_NOFOLLOW makes a symbolic link here an error, so tell cannot truncate the link's target.
  // Without O_TRUNC, the holder's text survives a refused server's open.
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd_ < 0) throw std::runtime_error("cannot open " + path + ": " + std::strerror(errno));
  // Zeroed start and length cover the whole file.
  struct flock lock {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  int result = ::fcntl(fd_, F_OFD_SETLK, &lock);
  if (result != 0 && errno == EINVAL) result = ::fcntl(fd_, F_SETLK, &lock);  // no description locks here
  if (result != 0) {
    // Kept first, since pread and close may change errno.
    const int error = errno;
    const std::string holder = error == EAGAIN || error == EACCES ? holderOf(fd_) : std::string();
    ::close(fd_);
    if (!holder.empty())
      throw std::runtime_error(data.string() + " is served already (" + holder +
                               "): one server a data folder; stop that one first");
    throw std::runtime_error("cannot lock " + path + ": " + std::strerror(error));
  }
  tell("starting");
}

DataFolderLock::~DataFolderLock() {
  // The lock goes with the descriptor; the file stays for the next server.
  if (fd_ >= 0) ::close(fd_);
}

void DataFolderLock::tell(const std::string& address) {
  const std::string text = "pid " + std::to_string(::getpid()) + ", " + address + "\n";
  if (::ftruncate(fd_, 0) == 0) (void)!::pwrite(fd_, text.data(), text.size(), 0);
}
