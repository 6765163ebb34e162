// A class folder as the pupils' side of the server works on it: with the
// drill's own file service (the same files, the same record locks, the append
// at floor(length / 14) x 14, the answer log's line append, the replacement by
// rename), each write on the disk before it is answered.
//
// Each tablet's writes carry its sequence numbers. Before a write is applied,
// the tablet's journal in the folder (".velkora-devices/<device>") is told its
// number and what the file held, under the file's lock; a write sent again is
// then known as applied, also when the server stopped between the write and
// its answer.
#pragma once

#include <sys/stat.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/pupil_writes.h"

struct StoredFile {
  std::string name;   // the name it has in the folder, UTF-8
  std::string bytes;  // its whole records
};

struct SyncOutcome {
  uint64_t applied = 0;  // the tablet's last write applied, now or before
  bool failed = false;   // a write could not be made: the later ones wait
  std::string message;   // why, UTF-8
};

class ClassStore {
 public:
  // Works in the folder open on `folderFd`, which it takes over (and closes);
  // throws std::system_error when the tablets' journals cannot be kept there.
  explicit ClassStore(int folderFd);
  ~ClassStore();
  ClassStore(const ClassStore&) = delete;
  ClassStore& operator=(const ClassStore&) = delete;

  // The wrong-answer file as the drill finds it (the full name, or the old
  // disks' folded one where only that exists); nullopt when there is none.
  // Throws RuntimeError when it cannot be read.
  std::optional<StoredFile> wrongAnswers(const LearnerFileName& name);

  // Whether this store's folder is still the one `folder` describes: the same
  // folder, not removed (a folder made anew may get the inode of a removed one).
  bool worksIn(const struct stat& folder) const;

  // Applies the writes not yet applied, in order, and stops at the first that fails.
  SyncOutcome apply(const PupilSync& sync);

  // At most this many tablets keep a journal in one class folder.
  static constexpr size_t DeviceLimit = 10000;

 private:
  struct Journal;
  std::mutex& deviceMutex(const std::string& device);
  bool applyOne(const std::string& device, const PupilWrite& write);

  int folderFd_ = -1;
  int journalFd_ = -1;
  std::mutex devicesMutex_;
  std::map<std::string, std::unique_ptr<std::mutex>> devices_;
  std::atomic<size_t> journals_{0};  // counted by the writes of several tablets at once
};
