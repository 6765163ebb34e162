// The ZIP of the pupils' files as unzip reads it: right CRCs, dates and names.
#include "server/zip_archive.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "host/headless/scratch_directory.h"

namespace {

// Runs the command in a shell with its errors merged into the output; if no pipe opens, the result
// is empty.
std::string commandOutput(const std::string& command) {
  std::string output;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  char buffer[256];
  size_t got = 0;
  while (pipe && (got = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, got);
  if (pipe) pclose(pipe);
  return output;
}

TEST(ZipArchive, Crc32IsTheStandardOne) {
  EXPECT_EQ(crc32(""), 0u);
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
}

TEST(ZipArchive, UnzipTestsItAndGivesBackTheFilesWithTheirDates) {
  ScratchDirectory scratch;
  std::tm local{};
  local.tm_year = 2024 - 1900;
  local.tm_mon = 5;
  local.tm_mday = 3;
  local.tm_hour = 10;
  local.tm_min = 41;
  local.tm_sec = 30;
  // Lets mktime work out whether summer time applies, so that 10:41 stays the local time shown.
  local.tm_isdst = -1;
  const std::time_t modified = std::mktime(&local);
  // The explicit length, ten date characters and four bytes, keeps the final zero byte in the
  // string.
  const std::string record("2024-06-03\x60\x01\x7F\x00", 14);
  const std::vector<ZipEntry> entries = {
      {"HDATA12", record + record, modified}, {"HLOGやまだ.csv", "v1,test\n", modified}, {"HDATA", "", modified}};
  // The temporary stream closes at the end of this statement, so the file is written out before
  // unzip opens it.
  std::ofstream("class.zip", std::ios::binary) << zipArchive(entries);

  const std::string tested = commandOutput("unzip -t class.zip");
  EXPECT_NE(tested.find("No errors detected"), std::string::npos) << tested;
  const std::string listed = commandOutput("unzip -l class.zip");
  EXPECT_NE(listed.find("2024-06-03 10:41"), std::string::npos) << listed;
  EXPECT_NE(listed.find("HLOGやまだ.csv"), std::string::npos) << listed;
  // With -p unzip writes the contents alone, so the zero bytes must come back too.
  EXPECT_EQ(commandOutput("unzip -p class.zip HDATA12"), record + record);
}

}  // namespace
