// The tablets whose journals were retired (idle long enough while new tablets
// needed their places), kept compactly so that one that comes back is still
// answered by its numbers: its id, its last write applied and that write's
// digest, a checked line each, in the class's ".velkora-devices/.retired";
// the newest RetiredTabletsKept of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

inline constexpr size_t RetiredTabletsKept = 50000;

class RetiredTablets {
 public:
  struct Tablet {
    std::string device;
    uint64_t sequence = 0;  // its last write applied
    uint64_t digest = 0;    // of that write (writeDigest); 0 when not known
  };

  // Reads the list in the journal folder open on `journalFd`, which stays the caller's.
  explicit RetiredTablets(int journalFd);

  enum class Found { No, Yes, Damaged };
  // The retired tablet's last write; Damaged when its line cannot be trusted.
  Found find(const std::string& device, Tablet& tablet) const;

  // Adds the tablets, on the disk when this returns (before their journals
  // go); throws RuntimeError (in Japanese) when it cannot.
  void add(const std::vector<Tablet>& tablets);

 private:
  void keepNewest();

  int journalFd_;
  mutable std::mutex mutex_;
  struct Kept {
    uint64_t sequence = 0, digest = 0;
    uint64_t order = 0;  // when it was retired, counted
  };
  std::unordered_map<std::string, Kept> tablets_;
  std::set<std::string> damaged_;  // tablets whose line failed its check
  uint64_t order_ = 0;
  size_t lines_ = 0;  // in the file, its tablets retired again included
};
