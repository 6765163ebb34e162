// A class folder as the pupils' side of the server works on it: with the
// drill's own file service (the same files, the same record locks, the append
// at floor(length / 14) x 14, the answer log's line append, the replacement by
// rename), each write on the disk before it is answered.
//
// Each tablet's writes carry its sequence numbers, and its journal in the
// folder (device_journal.h) says which of them is applied: a write is begun
// there before it is made, and marked done before it is answered, all under
// the file's lock. A write sent again is known by its number alone, whatever
// the file holds now; one begun but never marked (the server stopped) is
// settled, when the folder's store opens, by what its file holds. Each
// record a put-back takes out is kept in the class's history first
// (removed_records.h).
#pragma once

#include <sys/stat.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <ctime>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "server/device_journal.h"
#include "server/pupil_writes.h"
#include "server/retired_tablets.h"

struct StoredFile {
  std::string name;   // the name it has in the folder, UTF-8
  std::string bytes;  // its whole records
};

struct SyncOutcome {
  enum class Status { Applied, Failed, ClonedDevice };
  Status status = Status::Applied;
  uint64_t applied = 0;  // the tablet's last write applied, now or before
  std::string message;   // why not, UTF-8, for the pupil
  std::string reason;    // why not, for the server's log
};

class ClassStore {
 public:
  // Works in the folder open on `folderFd`, which it takes over (and closes),
  // and settles the writes its tablets' journals say were begun; throws
  // std::system_error when the tablets' journals cannot be kept there, or
  // another server works in the folder.
  // `newTabletsAtOnce`: what each client address may start; `deviceLimit`:
  // the tablets' journals it keeps (tests lower them).
  explicit ClassStore(int folderFd, double newTabletsAtOnce = NewTabletsAtOnce, size_t deviceLimit = DeviceLimit);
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

  // Applies the writes not yet applied, in order, and stops at the first that
  // fails. A tablet whose numbers are not its own (its writes numbered as
  // another's already applied: a browser copied with its id) is told so and
  // nothing of its sync is applied. `peer` is the client's address: each
  // address starts at most NewTabletsAtOnce new tablets, and as many again an
  // hour, so that ids made up by one client take hours to fill a class.
  SyncOutcome apply(const PupilSync& sync, const std::string& peer);

  // At most this many tablets keep a journal in one class folder; when a new
  // one finds no place, the journals idle for RetireAfterSeconds are retired
  // (retired_tablets.h), at most once each RetireEverySeconds.
  static constexpr size_t DeviceLimit = 10000;
  static constexpr double NewTabletsAtOnce = 4000;
  static constexpr std::time_t RetireAfterSeconds = 3600;
  static constexpr std::time_t RetireEverySeconds = 60;

 private:
  // One of a fixed number of locks, by the tablet's id: a tablet's writes
  // one after the other, in memory bounded whatever ids are made up.
  std::mutex& deviceMutex(const std::string& device);
  // Retires the idle journals; false when none was. `held`: the lock the caller holds.
  bool retireIdleTablets(const std::mutex& held);
  // The tablet's entry; false, with the reason, when its journal cannot be trusted.
  bool readEntry(const std::string& device, JournalEntry& entry, std::string& reason) const;
  // Writes the entry as the one after `generation` (which it counts on), in
  // that one's slot; on the disk when this returns (unless `sync` is false).
  // False when the class has too many tablets for a new one.
  bool writeEntry(const std::string& device, JournalEntry entry, bool sync, uint64_t& generation);
  // A begun write settled by what its file holds: done, or not applied (then undone where it began).
  void settle(const std::string& device, JournalEntry& entry);
  void settleBegunWrites();
  // A begun write of lines settled with its lines sent again: done when all
  // of them stand; otherwise how many of its bytes stand, the entry then as
  // before the write.
  size_t settleLines(const std::string& device, JournalEntry& entry, const PupilWrite& write);
  // `standing`: the bytes of its lines that a write cut short left in the log.
  bool applyOne(const std::string& device, const PupilWrite& write, size_t standing, uint64_t& generation);

  int folderFd_ = -1;
  int journalFd_ = -1;
  int lockFd_ = -1;  // locked while this store lives
  std::array<std::mutex, 4096> deviceMutexes_;
  std::atomic<size_t> journals_{0};  // counted by the writes of several tablets at once
  const size_t deviceLimit_;
  std::unique_ptr<RetiredTablets> retired_;
  std::mutex retireMutex_;
  std::time_t retiredAt_ = 0;  // the last look for idle journals
  // The new tablets each address may still start, and when that was counted.
  bool mayStartTablet(const std::string& peer);
  struct Starts {
    double left = -1;  // not counted yet: the whole allowance
    std::time_t counted = 0;
  };
  const double newTabletsAtOnce_;
  std::mutex startsMutex_;
  std::map<std::string, Starts> starts_;
};
