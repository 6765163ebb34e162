/*
 * Builds a ZIP archive of uncompressed files as one forward stream of bytes. The constructor works
 * out each entry's offset and the total length from the declared sizes alone. ZipStream::read then
 * alternates between bytes made by nextPart, held in pending_, and file data read straight into
 * the caller's buffer, adding up each CRC on the way. The stages run header, data, descriptor for
 * each entry, then the directory, which needs the CRCs and offsets gathered before it. The
 * constructor's sums and nextPart's output must agree byte for byte.
 */
#include "server/zip_archive.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t DescriptorSignature = 0x08074b50;
constexpr uint32_t CentralHeaderSignature = 0x02014b50;
constexpr uint32_t Zip64EndSignature = 0x06064b50;
constexpr uint32_t Zip64LocatorSignature = 0x07064b50;
constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint16_t VersionNeeded = 20;           // 2.0: what a stored file needs
constexpr uint16_t VersionNeededZip64 = 45;      // 4.5: ZIP64
constexpr uint16_t VersionMadeBy = 0x0300 | 45;  // by Unix, 4.5
constexpr uint16_t SizesAfterData = 1 << 3;
constexpr uint16_t NamesInUtf8 = 1 << 11;
constexpr uint16_t Zip64ExtraId = 0x0001;
constexpr uint32_t RegularFileMode = 0100644u << 16;
// The constructor adds these up while nextPart writes the fields one by one, so a field added
// there must be counted here too.
constexpr size_t LocalHeaderLength = 30, CentralHeaderLength = 46, EndLength = 22;
constexpr size_t Zip64EndLength = 56, Zip64LocatorLength = 20;

// Low byte first, as ZIP wants; higher bits are dropped. Through put32, 0x04034b50 comes out as 50
// 4B 03 04, which begins with "PK".
void put16(std::string& out, uint64_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint64_t value) {
  put16(out, value & 0xFFFF);
  put16(out, (value >> 16) & 0xFFFF);
}

void put64(std::string& out, uint64_t value) {
  put32(out, value & 0xFFFFFFFFu);
  put32(out, value >> 32);
}

// MS-DOS's date and time of the local clock, which is what unzip shows; the
// format begins in 1980 and keeps even seconds.
struct DosTime {
  uint16_t time = 0;
  uint16_t date = (1 << 5) | 1;  // 1980-01-01
};

// tm_year counts from 1900, so 80 is 1980 and 207 is 2107, the last year seven bits hold.
// 2024-06-03 10:41:30 gives the time 10, 41, 15 and the date 44, 6, 3 in their bit fields. Earlier
// or unconvertible moments become 1980-01-01 00:00.
DosTime dosTime(std::time_t moment) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year < 80) return {};
  if (local.tm_year > 207) local.tm_year = 207;
  DosTime dos;
  dos.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  dos.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return dos;
}

}  // namespace

uint32_t crc32(std::string_view bytes, uint32_t previous) {
  uLong crc = previous;
  while (!bytes.empty()) {
    // zlib takes the length as a uInt, so longer input goes in pieces of at most 1 GiB. Empty
    // input returns `previous` unchanged.
    const size_t piece = std::min<size_t>(bytes.size(), 1u << 30);
    crc = ::crc32(crc, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(piece));
    bytes.remove_prefix(piece);
  }
  return static_cast<uint32_t>(crc);
}

ZipEntry zipEntryOf(std::string name, std::string bytes, std::time_t modified) {
  // Copies of the entry copy the function but share this one string, which lives as long as the
  // last of them.
  auto kept = std::make_shared<const std::string>(std::move(bytes));
  ZipEntry entry{std::move(name), kept->size(), modified, nullptr};
  entry.read = [kept](uint64_t offset, char* buffer, size_t length) -> ssize_t {
    // This check also keeps the subtraction below from wrapping round.
    if (offset >= kept->size()) return 0;
    const size_t count = std::min<uint64_t>(length, kept->size() - offset);
    std::memcpy(buffer, kept->data() + offset, count);
    return static_cast<ssize_t>(count);
  };
  return entry;
}

ZipStream::ZipStream(std::vector<ZipEntry> entries, uint64_t zip64From)
    : entries_(std::move(entries)), zip64From_(zip64From) {
  // 0 is the CRC of no bytes, so an empty file's value is right without any read.
  crcs_.assign(entries_.size(), 0);
  uint64_t at = 0, directory = 0;
  for (const ZipEntry& entry : entries_) {
    const bool large = entry.size >= zip64From_;
    offsets_.push_back(at);
    // 20 is the local ZIP64 extra field (4 + 2 * 8); the descriptor takes 24 bytes with 8-byte
    // sizes, 16 with 4-byte ones. A 6-byte name with 14 bytes of data takes 30 + 6 + 14 + 16 = 66.
    at += LocalHeaderLength + entry.name.size() + (large ? 20 : 0) + entry.size + (large ? 24 : 16);
    // Counts the 8-byte values in the directory's extra field: two sizes for a large file, one
    // offset for a far one.
    const int extras = (large ? 2 : 0) + (offsets_.back() >= zip64From_ ? 1 : 0);
    directory += CentralHeaderLength + entry.name.size() + (extras ? 4 + 8 * extras : 0);
  }
  // The same condition as in nextPart, where sent_ stands for `at`; if the two differed, size()
  // would be wrong.
  const bool zip64End = entries_.size() > Zip32MostEntries || at >= zip64From_ || directory >= zip64From_;
  size_ = at + directory + (zip64End ? Zip64EndLength + Zip64LocatorLength : 0) + EndLength;
}

// The next bytes that are made rather than read: a header, a descriptor, the directory.
bool ZipStream::nextPart() {
  pending_.clear();
  pendingAt_ = 0;
  // An archive without entries starts here. Stage 3 marks the directory as made, so the following
  // call ends the stream.
  if (entry_ == entries_.size()) {
    if (stage_ == 3) return false;
    stage_ = 3;
    // Everything made before has been sent when read asks for a new part, so sent_ is where the
    // directory begins.
    const uint64_t directoryAt = sent_;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const ZipEntry& entry = entries_[i];
      const bool large = entry.size >= zip64From_, far = offsets_[i] >= zip64From_;
      const DosTime dos = dosTime(entry.modified);
      std::string extra;
      if (large || far) {
        put16(extra, Zip64ExtraId);
        put16(extra, (large ? 16 : 0) + (far ? 8 : 0));
        if (large) {
          put64(extra, entry.size);
          put64(extra, entry.size);
        }
        // Sizes come before the offset, and only those values whose header field is all ones are
        // present.
        if (far) put64(extra, offsets_[i]);
      }
      put32(pending_, CentralHeaderSignature);
      put16(pending_, VersionMadeBy);
      put16(pending_, large || far ? VersionNeededZip64 : VersionNeeded);
      put16(pending_, SizesAfterData | NamesInUtf8);
      put16(pending_, 0);  // stored
      put16(pending_, dos.time);
      put16(pending_, dos.date);
      put32(pending_, crcs_[i]);
      put32(pending_, large ? 0xFFFFFFFFu : entry.size);
      put32(pending_, large ? 0xFFFFFFFFu : entry.size);
      put16(pending_, entry.name.size());
      put16(pending_, extra.size());
      put16(pending_, 0);  // no comment
      put16(pending_, 0);  // disk 0
      put16(pending_, 0);  // binary
      put32(pending_, RegularFileMode);
      put32(pending_, far ? 0xFFFFFFFFu : offsets_[i]);
      pending_ += entry.name;
      pending_ += extra;
    }
    const uint64_t directoryLength = pending_.size();
    const uint64_t count = entries_.size();
    const bool zip64End = count > Zip32MostEntries || directoryAt >= zip64From_ || directoryLength >= zip64From_;
    if (zip64End) {
      const uint64_t endAt = directoryAt + directoryLength;
      put32(pending_, Zip64EndSignature);
      // The record's length leaves out its signature and this field itself: 56 - 12 = 44.
      put64(pending_, Zip64EndLength - 12);
      put16(pending_, VersionMadeBy);
      put16(pending_, VersionNeededZip64);
      put32(pending_, 0);  // this disk
      put32(pending_, 0);  // the directory's disk
      put64(pending_, count);
      put64(pending_, count);
      put64(pending_, directoryLength);
      put64(pending_, directoryAt);
      put32(pending_, Zip64LocatorSignature);
      put32(pending_, 0);
      put64(pending_, endAt);
      put32(pending_, 1);  // disks
    }
    put32(pending_, EndSignature);
    put16(pending_, 0);
    put16(pending_, 0);
    // All ones send the reader to the ZIP64 record; once one value needs it, all are given there.
    put16(pending_, zip64End ? 0xFFFF : count);
    put16(pending_, zip64End ? 0xFFFF : count);
    put32(pending_, zip64End ? 0xFFFFFFFFu : directoryLength);
    put32(pending_, zip64End ? 0xFFFFFFFFu : directoryAt);
    put16(pending_, 0);  // no comment
    return true;
  }
  const ZipEntry& entry = entries_[entry_];
  const bool large = entry.size >= zip64From_;
  if (stage_ == 0) {
    // The sizes are known, but the CRC only after the data: both come after it.
    const DosTime dos = dosTime(entry.modified);
    put32(pending_, LocalHeaderSignature);
    put16(pending_, large ? VersionNeededZip64 : VersionNeeded);
    put16(pending_, SizesAfterData | NamesInUtf8);
    put16(pending_, 0);  // stored
    put16(pending_, dos.time);
    put16(pending_, dos.date);
    put32(pending_, 0);
    put32(pending_, large ? 0xFFFFFFFFu : 0);
    put32(pending_, large ? 0xFFFFFFFFu : 0);
    put16(pending_, entry.name.size());
    put16(pending_, large ? 20 : 0);
    pending_ += entry.name;
    // The zeros only hold the place: the extra field announces 8-byte sizes in the descriptor.
    if (large) {
      put16(pending_, Zip64ExtraId);
      put16(pending_, 16);
      put64(pending_, 0);
      put64(pending_, 0);
    }
    stage_ = 1;
    dataDone_ = 0;
    return true;
  }
  // stage 2: after the data
  put32(pending_, DescriptorSignature);
  put32(pending_, crcs_[entry_]);
  if (large) {
    put64(pending_, entry.size);
    put64(pending_, entry.size);
  } else {
    put32(pending_, entry.size);
    put32(pending_, entry.size);
  }
  // Stage 0 of the next entry, or the directory after the last.
  ++entry_;
  stage_ = 0;
  return true;
}

ssize_t ZipStream::read(uint64_t offset, char* buffer, size_t length) {
  // A wrong offset is refused without setting failed_, so a later call at the right offset can
  // still go on.
  if (failed_ || offset != sent_) return -1;
  size_t given = 0;
  while (given < length) {
    if (pendingAt_ < pending_.size()) {
      const size_t count = std::min(length - given, pending_.size() - pendingAt_);
      std::memcpy(buffer + given, pending_.data() + pendingAt_, count);
      pendingAt_ += count;
      given += count;
      sent_ += count;
      continue;
    }
    if (stage_ == 1) {
      const ZipEntry& entry = entries_[entry_];
      if (dataDone_ < entry.size) {
        const size_t want = std::min<uint64_t>(length - given, entry.size - dataDone_);
        const ssize_t got = entry.read(dataDone_, buffer + given, want);
        // An entry may give less than asked and is asked again, but nothing, an error or too much
        // ends the stream for good, since the length is already promised.
        if (got <= 0 || static_cast<size_t>(got) > want) {
          failed_ = true;
          // Bytes already in the buffer are handed over first; the next call then returns -1
          // through failed_.
          return given > 0 ? static_cast<ssize_t>(given) : -1;
        }
        crcs_[entry_] = crc32(std::string_view(buffer + given, static_cast<size_t>(got)), crcs_[entry_]);
        dataDone_ += static_cast<uint64_t>(got);
        given += static_cast<size_t>(got);
        sent_ += static_cast<uint64_t>(got);
        continue;
      }
      // An empty file gets here straight after its header.
      stage_ = 2;
    }
    if (!nextPart()) break;
  }
  return static_cast<ssize_t>(given);
}

std::string zipArchive(std::vector<ZipEntry> entries, uint64_t zip64From) {
  ZipStream stream(std::move(entries), zip64From);
  std::string archive(stream.size(), '\0');
  uint64_t done = 0;
  while (done < archive.size()) {
    const ssize_t got = stream.read(done, archive.data() + done, archive.size() - done);
    // Even an archive without entries has 22 bytes, so an empty string can only mean failure.
    if (got <= 0) return {};
    done += static_cast<uint64_t>(got);
  }
  return archive;
}
