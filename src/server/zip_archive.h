// A ZIP archive of whole files, stored as they are (the pupils' files are
// small), with their CRC-32, their local date and time and UTF-8 names, as
// every unzip reads it.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

struct ZipEntry {
  std::string name;  // UTF-8, no folder
  std::string bytes;
  std::time_t modified = 0;
};

uint32_t crc32(std::string_view bytes);
// At most 65,535 entries of less than 4 GiB each in all: what a class folder holds.
std::string zipArchive(const std::vector<ZipEntry>& entries);
