// The ZIP of the pupils' files as unzip, 7-Zip and Python read it: right CRCs,
// sizes, dates and UTF-8 names, files of 64 KiB and more, ZIP64 records.
#include "server/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "host/headless/scratch_directory.h"
#include "test_support/file_bytes.h"

namespace {

// Error output is mixed in and the exit status dropped, so tests judge a command by its text
// alone. If the pipe cannot be opened the result is empty.
std::string commandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[256];
  size_t got = 0;
  while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  if (pipe) pclose(pipe);
  return output;
}

std::time_t localTime(int year, int month, int day, int hour, int minute, int second) {
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  // Lets mktime decide on daylight saving, so the hour comes back as given in any time zone.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Bytes that differ along the file, so that a cut or a shift shows.
std::string countingBytes(size_t length) {
  std::string bytes(length, '\0');
  // i * 7 alone would repeat every 256 bytes; i / 251 breaks that, so byte 0 is 0 but byte 256 is
  // 1.
  for (size_t i = 0; i < length; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return bytes;
}

// Each file's name and bytes as Python's zipfile reads them, one "name length crc" a line.
const char* const PythonListing =
    "python3 -c 'import sys, zipfile, zlib\n"
    "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
    "    b = zipfile.ZipFile(sys.argv[1]).read(i)\n"
    "    print(i.filename, len(b), zlib.crc32(b))' ";

// 0xCBF43926 is CRC-32's well-known check value for these nine digits. The last line reaches it in
// two parts, as the stream does when data comes in pieces.
TEST(ZipArchive, Crc32IsTheStandardOne) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  EXPECT_EQ(crc32("56789", crc32("1234")), 0xCBF43926u);
}

TEST(ZipArchive, EveryToolReadsTheFilesBackWithTheirNamesSizesAndDates) {
  const std::time_t modified = localTime(2024, 6, 3, 10, 41, 30);
  // The length is given because the text ends in a zero byte, which would otherwise be left out.
  const std::string record("2024-06-03\x60\x01\x7F\x00", 14);
  const std::string large = countingBytes(70 * 1024 + 3);  // past what 16 bits hold
  struct Case {
    const char* what;
    uint64_t zip64From;
  };
  // With the bound at 1000, the 28-byte file keeps classic sizes, the large one gets ZIP64 sizes,
  // and the empty one behind it a ZIP64 offset, so both kinds of record meet in one archive.
  const Case cases[] = {{"the classic format", Zip32Largest + 1}, {"ZIP64 records", 1000}};
  for (const Case& c : cases) {
    ScratchDirectory scratch;
    // The unnamed stream closes the file at the end of the statement, before unzip opens it.
    std::ofstream("class.zip", std::ios::binary)
        << zipArchive({zipEntryOf("HDATA12", record + record, modified), zipEntryOf("HLOGやまだ.csv", large, modified),
                       zipEntryOf("HDATA", "", modified)},
                      c.zip64From);
    const std::string tested = commandOutput("unzip -t class.zip");
    EXPECT_NE(tested.find("No errors detected"), std::string::npos) << c.what << tested;
    const std::string listed = commandOutput("unzip -l class.zip");
    EXPECT_NE(listed.find("2024-06-03 10:41"), std::string::npos) << c.what << listed;
    EXPECT_EQ(commandOutput("unzip -p class.zip HDATA12"), record + record) << c.what;
    EXPECT_EQ(commandOutput("unzip -p class.zip 'HLOGやまだ.csv'"), large) << c.what;
    // 28 is the 14-byte record twice; the empty file has length 0 and CRC 0.
    EXPECT_EQ(commandOutput(std::string(PythonListing) + "class.zip"),
              "HDATA12 28 " + std::to_string(crc32(record + record)) + "\nHLOGやまだ.csv " +
                  std::to_string(large.size()) + " " + std::to_string(crc32(large)) + "\nHDATA 0 0\n")
        << c.what;
    const std::string seven = commandOutput("7z t -sccUTF-8 class.zip");
    EXPECT_NE(seven.find("Everything is Ok"), std::string::npos) << c.what << seven;
    EXPECT_NE(commandOutput("7z l -sccUTF-8 class.zip").find("HLOGやまだ.csv"), std::string::npos) << c.what;
  }
}

TEST(ZipArchive, ItsLengthIsKnownBeforeAndAnEmptyClassIsAnArchiveToo) {
  ZipStream empty({});
  // Only the end record remains when there are no entries.
  EXPECT_EQ(empty.size(), 22u);
  ScratchDirectory scratch;
  std::ofstream("empty.zip", std::ios::binary) << zipArchive({});
  EXPECT_EQ(commandOutput(std::string(PythonListing) + "empty.zip"), "");
}

TEST(ZipArchive, AFileThatGivesFewerBytesThanItHadBreaksTheArchiveOff) {
  ZipEntry shortened = zipEntryOf("HDATA1", "2024-06-03", 0);
  shortened.size = 14;  // listed at 14 bytes, 10 left when read
  // The first read returns 46 bytes, a 36-byte header and the 10 bytes there are, although the
  // file's next read gave nothing. Only the second read returns -1.
  ZipStream stream({shortened});
  std::string archive(stream.size(), '\0');
  ssize_t got = 0;
  uint64_t done = 0;
  while ((got = stream.read(done, archive.data() + done, archive.size() - done)) > 0) done += got;
  EXPECT_LT(done, stream.size());
  EXPECT_EQ(got, -1);
  EXPECT_EQ(zipArchive({shortened}), "");
}

}  // namespace
