#include "program/records/answer_log.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "machine/screen.h"
#include "program/board/glyphs.h"
#include "program/drill/answer_entry.h"
#include "program/problem/problem.h"
#include "program/records/learner.h"
#include "test_support/file_bytes.h"
#include "test_support/scenario.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

using Row = std::vector<std::string>;

// The log's lines split at the commas, the header first.
std::vector<Row> logRows(const std::string& name) {
  std::vector<Row> rows;
  std::istringstream in(readFile(name));
  for (std::string line; std::getline(in, line);) {
    Row row;
    std::istringstream fields(line);
    for (std::string field; std::getline(fields, field, ',');) row.push_back(field);
    if (!line.empty() && line.back() == ',') row.emplace_back();
    rows.push_back(row);
  }
  return rows;
}

// Every line after the header is one the class server takes as the drill's
// (files/answer_log_line.h): the check and the writer must agree.
void expectDrillLines(const std::string& name) {
  std::istringstream in(readFile(name));
  std::string line;
  std::getline(in, line);
  EXPECT_EQ(line, answerLogHeader());
  while (std::getline(in, line)) EXPECT_TRUE(isAnswerLogLine(line)) << line;
}

// A line's columns from "event" on, as "event kind mode ..." with blanks for
// the empty ones trimmed away at the end.
std::string from(const Row& row, size_t first, size_t last) {
  std::string text;
  for (size_t i = first; i <= last && i < row.size(); ++i) text += (i > first ? " " : "") + row[i];
  return text;
}

std::string rightAnswer() {
  const int d = Problem.Minuend - Problem.Subtrahend;
  return {static_cast<char>('0' + d % 10), static_cast<char>('0' + d / 10 % 10), static_cast<char>('0' + d / 100)};
}

class AnswerLogEntry : public TestMachine {
 protected:
  AnswerLogEntry() {
    setDisplayMode(2);
    loadDigitGlyphTable();
    Glyphs.GlyphScale = 1.5f;
    host.setClock(LocalTime{2024, 6, 3, 10, 15, 30, 0});
    Learner.LearnerName = learnerField(Text("taro"));
    Problem.Minuend = 764;
    Problem.Subtrahend = 647;
    splitProblemDigits();
  }
};

// Every key judged, in its column and mode, with the time since the problem
// appeared; the wrong-answer file gets its records as it always has.
TEST_F(AnswerLogEntry, EveryKeyAndTileRequestIsALine) {
  ASSERT_EQ(logTestStart(5), std::nullopt);
  logProblemShown(1);
  // 764 - 647 = 117: a wrong ones digit, a letter, the right one, a wrong tens
  // digit, the tile diagram, then the answer in tile mode.
  typeKeys("5x73\r711");
  EXPECT_EQ(answerProblem(), AnswerResult::Completed);
  const auto rows = logRows("HLOGTARO.csv");
  ASSERT_EQ(rows.size(), 11u);
  EXPECT_EQ(rows[0][0], "date");
  EXPECT_EQ(rows[1][0], "2024-06-03");
  EXPECT_EQ(rows[1][1], "10:15:30");
  EXPECT_EQ(from(rows[1], 2, 5), "start test  5");
  EXPECT_EQ(from(rows[2], 2, 8), "problem test   1 764 647");
  const char* const keys[] = {
      "key test   1 764 647 ones 5 7 wrong normal", "key test   1 764 647 ones - 7 wrong normal",
      "key test   1 764 647 ones 7 7 right normal", "key test   1 764 647 tens 3 1 wrong normal",
      "tiles test   1 764 647 tens    normal",      "key test   1 764 647 ones 7 7 right tile",
      "key test   1 764 647 tens 1 1 right tile",   "key test   1 764 647 hundreds 1 1 right tile"};
  int lastMs = -1;
  for (size_t i = 0; i < std::size(keys); ++i) {
    Row row = rows[3 + i];
    const int ms = std::stoi(row[9]);
    EXPECT_GE(ms, lastMs) << i;
    lastMs = ms;
    row.erase(row.begin() + 9);
    EXPECT_EQ(from(row, 2, 13), keys[i]) << i;
  }
  EXPECT_GT(lastMs, 1000);                                      // the bells and the tile animations took their time
  EXPECT_EQ(std::filesystem::file_size("HDATATARO"), 4u * 14);  // three wrong digits and the tile request
  EXPECT_EQ(AnswerLog.WrongDigits, 3);
  EXPECT_EQ(AnswerLog.TileRequests, 1);
  expectDrillLines("HLOGTARO.csv");
}

TEST_F(AnswerLogEntry, EscIsALineWithTheCountsSoFar) {
  ASSERT_EQ(logTestStart(7), std::nullopt);
  logProblemShown(4);
  typeKeys("75\x1b");
  EXPECT_EQ(answerProblem(), AnswerResult::Left);
  const auto rows = logRows("HLOGTARO.csv");
  ASSERT_EQ(rows.size(), 6u);
  EXPECT_EQ(from(rows[5], 2, 8), "esc test   4 764 647");
  EXPECT_EQ(from(rows[5], 10, 18), "tens    normal  1 1 0");
  expectDrillLines("HLOGTARO.csv");
}

// The score field says how a test went: a test whose pools ran out before its
// first problem has none, and one with problems has its own.
TEST_F(AnswerLogEntry, OnlyATestWithProblemsShownEndsWithAScore) {
  const struct {
    int problems;
    const char* counts;  // score, problems, wrong digits, tile requests
  } cases[] = {{0, " 0 0 0"}, {1, "97 1 0 0"}};
  for (const auto& c : cases) {
    std::filesystem::remove("HLOGTARO.csv");
    ASSERT_EQ(logTestStart(5), std::nullopt);
    for (int i = 0; i < c.problems; ++i) logProblemShown(i + 1);
    logTestEnd(97.5f);
    const auto rows = logRows("HLOGTARO.csv");
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(from(rows.back(), 2, 3), "end test") << c.problems;
    EXPECT_EQ(from(rows.back(), 15, 18), c.counts) << c.problems;
  }
}

// The wrong-answer file holds what matters most: the problem goes on without
// the log, and the status says the log is not kept.
TEST_F(AnswerLogEntry, ALogThatFailsDuringAProblemLeavesTheProblemToGoOn) {
  ASSERT_EQ(logTestStart(5), std::nullopt);
  logProblemShown(1);
  std::filesystem::remove("HLOGTARO.csv");
  std::filesystem::create_directory("HLOGTARO.csv");
  typeKeys("5711");
  EXPECT_EQ(answerProblem(), AnswerResult::Completed);
  EXPECT_EQ(std::filesystem::file_size("HDATATARO"), 14u);
  EXPECT_FALSE(host.programStatus().answerLogKept);
  // The next activity tries the log again.
  std::filesystem::remove("HLOGTARO.csv");
  ASSERT_EQ(logTestStart(5), std::nullopt);
  EXPECT_TRUE(host.programStatus().answerLogKept);
  EXPECT_EQ(logRows("HLOGTARO.csv").size(), 2u);
}

// Found at the start, the failure goes to the caller, who tells the pupil.
TEST_F(AnswerLogEntry, ALogThatFailsAtTheStartHandsItsReasonOn) {
  std::filesystem::create_directory("HLOGTARO.csv");
  const std::optional<RecordFailure> failure = logTestStart(5);
  ASSERT_NE(failure, std::nullopt);
  EXPECT_EQ(failure->file, RecordFailure::File::AnswerLog);
  EXPECT_FALSE(failure->reason.empty());
  EXPECT_FALSE(host.programStatus().answerLogKept);
}

// Whole activities from the menu.
class AnswerLogScenario : public ::testing::Test {
 protected:
  void typeKeys(const std::string& keys) {
    for (const char c : keys) {
      if (c == '\r') scenario.host.typeKey(HostKey::Return);
      else scenario.host.typeKey(HostKey::Character, c);
    }
  }
  void answerProblems(size_t count, std::function<std::string(size_t)> answer) {
    for (size_t i = 0; i < count; ++i) {
      script.idle().check([this, answer] {
        if (displayKind() == ScreenKind::Forms) return;
        typeKeys(answer(answered++));
      });
    }
  }
  void play() {
    const ScriptResult result = scenario.run(script);
    ASSERT_EQ(result.status, 0) << result.message;
  }

  Scenario scenario;
  Script script;
  size_t answered = 0;
};

// A whole test ends with its score and counts; its wrong-answer file is byte
// for byte what it always was.
TEST_F(AnswerLogScenario, ATestEndsWithItsScoreAndTheWrongAnswerFileIsUnchanged) {
  script.idle().key("GRPH+1").wait(0.7).clock(LocalTime{2024, 6, 3, 9, 0, 0, 0});
  // 764 - 647 = 117: a wrong ones digit, the right one, a wrong tens digit, the tile diagram.
  answerProblems(100, [](size_t i) { return (i == 0 ? std::string("573\r") : "") + rightAnswer(); });
  play();
  const auto rows = logRows("HLOG.csv");
  // The header, the start, 99 problems of three keys, four lines more for the first, the end.
  ASSERT_EQ(rows.size(), 1u + 1 + 99 * 4 + 4 + 1);
  EXPECT_EQ(from(rows[1], 2, 5), "start test  5");
  EXPECT_EQ(from(rows.back(), 2, 3), "end test");
  EXPECT_EQ(from(rows.back(), 15, 18), "97 99 2 1");
  EXPECT_EQ(from(rows[rows.size() - 5], 2, 6), "problem test   99");
  const std::string record = std::string("2024-06-03\xFC\x02\x87\x02", 14);
  EXPECT_EQ(readFile("HDATA"), record + record + record);
  expectDrillLines("HLOG.csv");
}

// A log that cannot be written from the start of a test has its own message,
// naming the log file; the test goes on with the wrong-answer file.
TEST_F(AnswerLogScenario, ALogThatCannotBeWrittenIsNamedAndTheTestGoesOn) {
  std::filesystem::create_directory("HLOG.csv");
  std::string message;
  script.idle().key("GRPH+1").wait(0.7).idle().check([&] {
    for (int row = 0; row < 6; ++row) {
      std::string text = rowUtf8(row);
      text.erase(text.find_last_not_of(' ') + 1);
      message += text + "|";
    }
  });
  script.key("RET");
  answerProblems(2, [](size_t i) { return (i == 0 ? std::string("5") : "") + rightAnswer(); });
  script.key("ESC").idle().check([&] { EXPECT_FALSE(scenario.host.programStatus().answerLogKept); });
  play();
  EXPECT_EQ(message,
            "||解答の記録 HLOG.csv を書けませんでした。|ファイルにアクセスできません||"
            "誤答ファイルへの記録は続けます。先生に知らせてください。|");
  EXPECT_EQ(std::filesystem::file_size("HDATA"), 14u);
}

TEST_F(AnswerLogScenario, AReplayLogsItsModeAndPlaces) {
  {
    std::ofstream file("HDATA", std::ios::binary);
    file << std::string("2024-06-01\xFC\x02\x87\x02", 14) << std::string("2024-06-01\x08\x02\x88\x00", 14);
  }
  script.idle().key("GRPH+3").idle().key("1").idle().key("RET");
  answerProblems(2, [](size_t) { return rightAnswer(); });
  script.wait(30);
  play();
  const auto rows = logRows("HLOG.csv");
  ASSERT_EQ(rows.size(), 1u + 1 + 2 * 4 + 1);
  EXPECT_EQ(from(rows[1], 2, 5), "start replay keep 5");
  EXPECT_EQ(rows[2][6], "1");
  EXPECT_EQ(rows[6][6], "2");
  EXPECT_EQ(from(rows.back(), 2, 3), "end replay");
  EXPECT_EQ(from(rows.back(), 15, 18), " 2 0 0");  // no score
  expectDrillLines("HLOG.csv");
}

}  // namespace
