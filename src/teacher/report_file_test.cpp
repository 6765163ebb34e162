// velkora report, run as a teacher runs it.
#include "teacher/report_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/headless/scratch_directory.h"
#include "test_support/velkora_command.h"

namespace {

std::string fileText(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void makeClass(const std::string& folder) {
  std::filesystem::create_directory(folder);
  std::ofstream(folder + "/HDATA12", std::ios::binary) << std::string("2024-05-30\xFC\x02\x87\x02", 14);
  std::ofstream(folder + "/HDATA3", std::ios::binary) << "";
}

TEST(ReportCommand, WritesThePageOfTheClassFolder) {
  ScratchDirectory scratch;
  makeClass("class");
  const CommandRun run = runVelkora("report --data class --out page.html");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_NE(run.output.find("page.html"), std::string::npos);
  const std::string page = fileText("page.html");
  EXPECT_EQ(page.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(page.find("764−647"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists("page.html.part"));

  // The class folder is the current folder by default, and so is the page.
  std::filesystem::current_path("class");
  EXPECT_EQ(runVelkora("report").status, 0);
  EXPECT_TRUE(std::filesystem::exists(defaultReportName(false)));
}

TEST(ReportCommand, WritesJsonToStandardOutput) {
  ScratchDirectory scratch;
  makeClass("class");
  const CommandRun run = runVelkora("report --json --data class --out -");
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output.rfind("{\"made\":", 0), 0u) << run.output;
  EXPECT_NE(run.output.find(R"("empty_learners":["3"])"), std::string::npos) << run.output;
}

TEST(ReportCommand, SaysWhatWentWrong) {
  ScratchDirectory scratch;
  const CommandRun missing = runVelkora("report --data no-such-folder");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.output.find("no-such-folder"), std::string::npos);
  makeClass("class");
  const CommandRun unwritable = runVelkora("report --data class --out no/such/folder/page.html");
  EXPECT_EQ(unwritable.status, 1);
  EXPECT_NE(unwritable.output.find("cannot write"), std::string::npos) << unwritable.output;
  const CommandRun unknown = runVelkora("report --colour");
  EXPECT_EQ(unknown.status, 2);
  EXPECT_NE(unknown.output.find("Usage"), std::string::npos);
}

}  // namespace
