// A ZIP archive of whole files, stored as they are, written as it is sent:
// each file read once, its CRC-32 computed on the way and given after it (a
// data descriptor), so that a class of any size goes out without being held
// in memory. Local dates and times, UTF-8 names flagged as such, and ZIP64
// records where a size, an offset or the count passes the classic format's
// bounds, as unzip, 7-Zip, Python and the systems' own tools read them.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// One file of the archive: `size` bytes that `read` gives from an offset into
// a buffer (the bytes it gave; 0 or less when it cannot give more).
struct ZipEntry {
  std::string name;  // UTF-8, no folder
  uint64_t size = 0;
  std::time_t modified = 0;
  std::function<ssize_t(uint64_t offset, char* buffer, size_t length)> read;
};

// An entry of bytes in memory.
ZipEntry zipEntryOf(std::string name, std::string bytes, std::time_t modified);

uint32_t crc32(std::string_view bytes, uint32_t previous = 0);

// The classic format's bounds, where ZIP64 records take over.
inline constexpr uint64_t Zip32Largest = 0xFFFFFFFEu;
inline constexpr size_t Zip32MostEntries = 0xFFFE;

class ZipStream {
 public:
  // `zip64From`: sizes and offsets from which ZIP64 records are written (the
  // classic bound; smaller only to try the records on small files).
  explicit ZipStream(std::vector<ZipEntry> entries, uint64_t zip64From = Zip32Largest + 1);
  // The archive's length in bytes, known before a byte is sent.
  uint64_t size() const { return size_; }
  // The archive's next bytes, read in order from `offset` (which must be
  // where the last read ended): the count given, 0 at the end, -1 when a
  // file gave fewer bytes than it had (the archive cannot be finished).
  ssize_t read(uint64_t offset, char* buffer, size_t length);

 private:
  struct Part;
  bool nextPart();
  std::vector<ZipEntry> entries_;
  uint64_t zip64From_;
  uint64_t size_ = 0;
  uint64_t sent_ = 0;
  std::vector<uint32_t> crcs_;
  std::vector<uint64_t> offsets_;
  size_t entry_ = 0;     // the entry being sent
  int stage_ = 0;        // of that entry: header, data, descriptor; then the directory
  std::string pending_;  // bytes made but not yet sent
  size_t pendingAt_ = 0;
  uint64_t dataDone_ = 0;  // of the entry's data
  bool failed_ = false;
};

// The whole archive at once (for archives known to be small, and tests).
std::string zipArchive(std::vector<ZipEntry> entries, uint64_t zip64From = Zip32Largest + 1);
