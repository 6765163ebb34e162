// One data folder, one server: a second `velkora serve` on a folder would
// settle the first one's begun writes as if it had stopped, and apply the
// same resent write twice. The first holds a lock on the folder's
// ".velkora-serve.lock" (the same POSIX record locks that NFS and SMB pass on)
// for as long as it runs, with its process id and address written in it.
#pragma once

#include <filesystem>
#include <string>

class DataFolderLock {
 public:
  // Takes the lock; throws std::runtime_error naming the server that holds it
  // (its process id and address), or why the lock file cannot be used.
  explicit DataFolderLock(const std::filesystem::path& data);
  ~DataFolderLock();
  DataFolderLock(const DataFolderLock&) = delete;
  DataFolderLock& operator=(const DataFolderLock&) = delete;

  // Writes who holds it: this process and the address it serves.
  void tell(const std::string& address);

 private:
  int fd_ = -1;
};
