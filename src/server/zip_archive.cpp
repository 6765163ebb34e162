/*
 * Builds a ZIP archive in memory in one pass over the entries. Each entry's local header, name and
 * bytes go straight into the archive, while its central record gathers in a second string that is
 * appended after the last file, before the end record. Both headers draw their shared fields from
 * one helper, so checksum, sizes and date agree in the two places.
 */
#include "server/zip_archive.h"

#include <array>

namespace {

constexpr uint32_t LocalHeaderSignature = 0x04034b50;
constexpr uint32_t CentralHeaderSignature = 0x02014b50;
constexpr uint32_t EndSignature = 0x06054b50;
constexpr uint16_t VersionNeeded = 20;      // 2.0: what a stored file needs
constexpr uint16_t VersionMadeBy = 0x0314;  // by Unix, 2.0
constexpr uint16_t NamesInUtf8 = 1 << 11;
constexpr uint32_t RegularFileMode = 0100644u << 16;

// Entry n is the remainder of byte n after eight steps, lowest bit first: 128 shifts down to 1 in
// seven, and the eighth gives 0xEDB88320.
std::array<uint32_t, 256> crcTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}

// Low byte first, whatever the host's byte order; bits above the sixteenth are dropped.
void put16(std::string& out, uint32_t value) {
  out += static_cast<char>(value & 0xFF);
  out += static_cast<char>((value >> 8) & 0xFF);
}

void put32(std::string& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

// MS-DOS's date and time of the local clock, which is what unzip shows; the
// format begins in 1980 and keeps even seconds.
struct DosTime {
  uint16_t time = 0;
  uint16_t date = (1 << 5) | 1;  // 1980-01-01
};

DosTime dosTime(std::time_t moment) {
  std::tm local{};
  if (localtime_r(&moment, &local) == nullptr || local.tm_year < 80) return {};
  // The year has seven bits, so 2107 (207 - 80 = 127) is the last that fits.
  if (local.tm_year > 207) local.tm_year = 207;
  DosTime dos;
  // 10:41:30 becomes 0x552F, the seconds halved to 15; 3 June 2024 becomes 0x58C3 below.
  dos.time = static_cast<uint16_t>((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
  dos.date = static_cast<uint16_t>(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
  return dos;
}

// The fields a local header and a central header share, from "version needed" to the name's length.
void putCommonFields(std::string& out, const ZipEntry& entry, uint32_t crc) {
  const DosTime dos = dosTime(entry.modified);
  put16(out, VersionNeeded);
  put16(out, NamesInUtf8);
  put16(out, 0);  // stored
  put16(out, dos.time);
  put16(out, dos.date);
  put32(out, crc);
  put32(out, static_cast<uint32_t>(entry.bytes.size()));
  put32(out, static_cast<uint32_t>(entry.bytes.size()));
  put16(out, static_cast<uint32_t>(entry.name.size()));
}

}  // namespace

uint32_t crc32(std::string_view bytes) {
  // Built once, on the first call.
  static const std::array<uint32_t, 256> table = crcTable();
  uint32_t c = 0xFFFFFFFFu;
  for (const char byte : bytes) c = table[(c ^ static_cast<unsigned char>(byte)) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

std::string zipArchive(const std::vector<ZipEntry>& entries) {
  std::string archive, directory;
  for (const ZipEntry& entry : entries) {
    const uint32_t crc = crc32(entry.bytes);
    // Taken before the header is written, since the central record must point at the header's
    // first byte.
    const auto offset = static_cast<uint32_t>(archive.size());
    put32(archive, LocalHeaderSignature);
    putCommonFields(archive, entry, crc);
    put16(archive, 0);  // no extra field
    archive += entry.name;
    archive += entry.bytes;

    put32(directory, CentralHeaderSignature);
    put16(directory, VersionMadeBy);
    putCommonFields(directory, entry, crc);
    put16(directory, 0);  // no extra field
    put16(directory, 0);  // no comment
    put16(directory, 0);  // disk 0
    put16(directory, 0);  // binary
    put32(directory, RegularFileMode);
    put32(directory, offset);
    directory += entry.name;
  }
  // Must be read before the directory is appended, or it would point past it.
  const auto directoryOffset = static_cast<uint32_t>(archive.size());
  archive += directory;
  put32(archive, EndSignature);
  put16(archive, 0);
  put16(archive, 0);
  put16(archive, static_cast<uint32_t>(entries.size()));
  put16(archive, static_cast<uint32_t>(entries.size()));
  put32(archive, static_cast<uint32_t>(directory.size()));
  put32(archive, directoryOffset);
  put16(archive, 0);  // no comment
  return archive;
}
