// The records' way through the work file, and what a work file left behind
// by a re-presentation that never ended gives back.
#include "program/records/work_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "machine/files.h"
#include "program/problem/problem.h"
#include "program/records/channels.h"
#include "program/records/learner.h"
#include "program/records/wrong_answer_file.h"
#include "program/shell/viewer.h"
#include "test_support/file_bytes.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

std::string record(const std::string& date, int minuend, int subtrahend) {
  std::string bytes = date;
  for (const int value : {minuend, subtrahend}) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

const std::string A1 = record("2023-10-10", 764, 647);
const std::string A2 = record("2023-10-11", 764, 647);
const std::string B = record("2023-10-12", 520, 136);
const std::string C = record("2023-10-13", 903, 458);
// The same problems as the older version copied them, dated the day of the copy.
const std::string A1Copy = record("2023-11-01", 764, 647);
const std::string BCopy = record("2023-11-01", 520, 136);
const std::string CCopy = record("2023-11-01", 903, 458);

void writeFile(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

using WorkFile = TestMachine;

TEST_F(WorkFile, ALeftBehindWorkFileGivesBackWhatTheWrongAnswerFileLacks) {
  struct Case {
    const char* what;
    bool wrongAnswerFileExists;
    std::string wrongAnswers, work, after;
  };
  const Case cases[] = {
      // A crash during the copy, in either mode: the work file holds nothing new.
      {"a copy cut short", true, A1 + B + C, A1Copy + BCopy.substr(0, 9), A1 + B + C},
      {"a whole copy", true, A1 + B + C, A1Copy + BCopy + CCopy, A1 + B + C},
      // The older version removed the wrong-answer file in mode 0 and then
      // wrote the wrong answers given again into a new one.
      {"no wrong-answer file", false, "", A1Copy + BCopy, A1Copy + BCopy},
      {"a new file after a mode 0", true, B, A1Copy + BCopy + CCopy, B + A1Copy + CCopy},
      // As many of each problem as the work file holds, no more.
      {"one problem three times", true, A1, A1Copy + A1Copy + A1Copy, A1 + A1Copy + A1Copy},
      // A partial record at the end is covered, as by an append.
      {"a partial record", true, B + "2023", A1Copy, B + A1Copy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("HDATA");
    if (c.wrongAnswerFileExists) writeFile("HDATA", c.wrongAnswers);
    writeFile("BAIKAI", c.work);
    const DiskFlushes before = diskFlushes();
    recoverWorkFile();
    EXPECT_EQ(readFile("HDATA"), c.after);
    EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
    // The records put back were on the disk before the work file went.
    EXPECT_GT(diskFlushes().filesAtLastRemoval, before.files);
  }
  recoverWorkFile();  // with no work file nothing happens
  EXPECT_EQ(readFile("HDATA"), B + A1Copy);
}

// Every user of the learner's files recovers first: the next wrong answer, the
// viewer (the re-presentation's own case stands with its scenarios).
TEST_F(WorkFile, TheNextWrongAnswerAndTheViewerRecoverFirst) {
  writeFile("BAIKAI", A1Copy + BCopy);
  Problem.Minuend = 903;
  Problem.Subtrahend = 458;
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  EXPECT_EQ(readFile("HDATA"), A1Copy + BCopy + record("2000-01-01", 903, 458));
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));

  std::filesystem::remove("HDATA");
  writeFile("BAIKAI", CCopy);
  typeKeys("\r");
  host.onRest = [&](bool waitingForInput) {
    if (!waitingForInput) return;
    if (readFile("HDATA") != CCopy) throw OutOfInput{};
    host.typeKey(HostKey::Return);  // the list is shown: back to the menu
    host.onRest = nullptr;
  };
  showWrongAnswers();
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
}

// A work file that is a link (pointing anywhere) is a file failure, and its
// target and the learner's records stay as they were; a wrong answer is still
// written, and the re-presentation reports it (with its scenarios).
TEST_F(WorkFile, AWorkFileThatIsALinkIsAFailure) {
  writeFile("HDATA", A1);
  writeFile("elsewhere", BCopy);
  ASSERT_EQ(::symlink("elsewhere", "BAIKAI"), 0);
  EXPECT_THROW(recoverWorkFile(), RuntimeError);
  closeChannel(WrongAnswerChannel);
  EXPECT_EQ(readFile("HDATA"), A1);
  Problem.Minuend = 903;
  Problem.Subtrahend = 458;
  ASSERT_EQ(appendWrongAnswer(), std::nullopt);
  EXPECT_EQ(readFile("HDATA"), A1 + record("2000-01-01", 903, 458));
  EXPECT_EQ(readFile("elsewhere"), BCopy);
  EXPECT_TRUE(std::filesystem::is_symlink("BAIKAI"));
}

// The copy dates every record the day it is made; the problems come back by
// record and the work file is gone again, the wrong-answer file as it was.
TEST_F(WorkFile, TheCopyPassesThroughTheWorkFileAndLeavesNothingBehind) {
  writeFile("HDATA", A1 + B + C + "2023");
  std::string workSeen;
  int32_t reportedTotal = 0;
  const std::vector<Subtraction> problems = copyThroughWorkFile([&](int32_t copied, int32_t total) {
    workSeen = readFile("BAIKAI");
    reportedTotal = total;
    EXPECT_EQ(copied, total);
  });
  ASSERT_EQ(problems.size(), 3u);
  EXPECT_EQ(problems[0].minuend, 764);
  EXPECT_EQ(problems[1].subtrahend, 136);
  EXPECT_EQ(problems[2].minuend, 903);
  EXPECT_EQ(reportedTotal, 3);
  const std::string today = "2000-01-01";
  EXPECT_EQ(workSeen, record(today, 764, 647) + record(today, 520, 136) + record(today, 903, 458));
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
  EXPECT_EQ(readFile("HDATA"), A1 + B + C + "2023");

  std::filesystem::remove("HDATA");
  EXPECT_TRUE(copyThroughWorkFile([](int32_t, int32_t) { FAIL() << "nothing to copy"; }).empty());
  EXPECT_TRUE(std::filesystem::exists("HDATA"));  // a missing file is created empty
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
}

// A file of more records than one batch moves in several, each one told.
TEST_F(WorkFile, ALargeFileIsCopiedInBatchesEachOneTold) {
  std::string records;
  for (int k = 0; k < 70000; ++k) records += record("2023-10-10", 500 + k % 499, 100 + k % 397);
  writeFile("HDATA", records);
  std::vector<std::pair<int32_t, int32_t>> told;
  const std::vector<Subtraction> problems =
      copyThroughWorkFile([&](int32_t copied, int32_t total) { told.emplace_back(copied, total); });
  ASSERT_EQ(problems.size(), 70000u);
  EXPECT_EQ(problems[69999].minuend, 500 + 69999 % 499);
  EXPECT_EQ(told, (std::vector<std::pair<int32_t, int32_t>>{{65536, 70000}, {70000, 70000}}));
  EXPECT_EQ(readFile("HDATA"), records);
}

TEST_F(WorkFile, CompletedRecordsLeaveAtOneStrokeAndTheNewOnesStay) {
  const std::vector<Subtraction> copied = {{764, 647}, {520, 136}, {903, 458}};
  const std::string again = record("2000-01-01", 520, 136);
  struct Case {
    const char* what;
    std::string before;
    std::vector<bool> completed;
    bool exists;
    std::string after;
  };
  const Case cases[] = {
      {"some completed", A1 + B + C + again, {true, false, true}, true, B + again},
      {"all completed", A1 + B + C + again, {true, true, true}, true, again},
      {"nothing left", A1 + B + C, {true, true, true}, false, ""},
      // Another program replaced the file meanwhile: it is not ours to change.
      {"another file", B + A1 + C, {true, false, false}, true, B + A1 + C},
      {"a shorter file", A1 + B, {true, false, false}, true, A1 + B},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile("HDATA", c.before);
    dropCompletedRecords(copied, c.completed);
    EXPECT_EQ(std::filesystem::exists("HDATA"), c.exists);
    if (c.exists) EXPECT_EQ(readFile("HDATA"), c.after);
    EXPECT_FALSE(std::filesystem::exists(".HDATA.new"));
  }
}

}  // namespace
