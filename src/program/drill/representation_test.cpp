// The re-presentation of wrong answers chosen from the menu and played through.
#include "program/drill/representation.h"

#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "machine/screen.h"
#include "program/problem/problem.h"
#include "program/timing/interval.h"
#include "test_support/file_bytes.h"
#include "test_support/next_wrong_answer.h"
#include "test_support/scenario.h"
#include "test_support/sound_log.h"

using namespace machine;

namespace {

using Problems = std::vector<std::pair<int, int>>;

const std::string Today = "2000-01-01";  // the headless host's clock

std::string record(const std::string& date, std::pair<int, int> problem) {
  std::string bytes = date;
  for (const int value : {problem.first, problem.second}) {
    bytes += static_cast<char>(value & 0xFF);
    bytes += static_cast<char>(value >> 8);
  }
  return bytes;
}

// Records written on earlier days, one a problem.
std::string oldRecords(const Problems& problems) {
  std::string bytes;
  for (size_t k = 0; k < problems.size(); ++k) bytes += record("2023-10-" + std::to_string(10 + k % 20), problems[k]);
  return bytes;
}

// The records of `file` as `oldRecords` wrote them, but those of a problem completed.
std::string oldRecordsBut(const Problems& file, std::pair<int, int> completed) {
  const std::string old = oldRecords(file);
  std::string kept;
  for (size_t k = 0; k < file.size(); ++k)
    if (file[k] != completed) kept += old.substr(14 * k, 14);
  return kept;
}

void writeFile(const std::string& name, const std::string& bytes) { std::ofstream(name, std::ios::binary) << bytes; }

std::string trimmed(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The right keys for the problem on the board, ones first.
std::string rightAnswer() {
  const int d = Problem.Minuend - Problem.Subtrahend;
  return {static_cast<char>('0' + d % 10), static_cast<char>('0' + d / 10 % 10), static_cast<char>('0' + d / 100)};
}

// A ones digit that is wrong for the problem on the board.
std::string wrongDigit() { return std::string(1, static_cast<char>('0' + (rightAnswer()[0] - '0' + 1) % 10)); }

struct Seen {
  std::pair<int, int> problem;
  std::string row1;
};

class RepresentationScenario : public testing::Test {
 protected:
  void typeKeys(const std::string& keys) {
    for (const char c : keys) {
      if (c == '\r') host().typeKey(HostKey::Return);
      else if (c == '\x1b') host().typeKey(HostKey::Escape);
      else host().typeKey(HostKey::Character, c);
    }
  }

  HeadlessHost& host() { return scenario.host; }

  void closeWindow() {
    HostInput close;
    close.kind = HostInput::Kind::Quit;
    host().type(close);
  }

  // From the menu to the first problem: the mode key, then the learner.
  void start(const std::string& modeKey, const std::string& learner = "") {
    script.idle().key("GRPH+3").idle().key(modeKey).idle();
    if (!learner.empty()) script.type(learner);
    script.key("RET");
  }

  // Each problem, as it waits for its first key, gets the keys `answer` gives for it.
  void answerProblems(size_t count, std::function<std::string(size_t)> answer) {
    for (size_t i = 0; i < count; ++i) {
      script.idle().check([this, answer] {
        if (displayKind() == ScreenKind::Forms) return;
        seen.push_back({{Problem.Minuend, Problem.Subtrahend}, trimmed(rowUtf8(1))});
        typeKeys(answer(seen.size() - 1));
      });
    }
  }

  // Looks at the screen four times a second for a while; the fireworks show
  // at the outermost burst of set A, straight right of each centre.
  void watchForFireworks(double seconds) {
    for (int i = 0; i < static_cast<int>(seconds * 4); ++i) {
      script.wait(0.25).check([this] {
        if (displayKind() != ScreenKind::GraphicsLayered) return;
        leftColours.push_back(pixel(280, 200));
        rightColours.push_back(pixel(480, 180));
      });
    }
  }

  bool fireworksSeen() const {
    const auto coloured = [](const std::vector<int>& colours) {
      return std::any_of(colours.begin(), colours.end(), [](int c) { return c != 0; });
    };
    return coloured(leftColours) && coloured(rightColours);
  }

  void endAtMenu() {
    script.idle().check([this] { menuBack = displayKind() == ScreenKind::Forms; });
  }

  // What the re-presentation left of the learner's files, before anything else writes to them.
  void keepFilesLeft() {
    script.check([this] {
      soundsLeft = host().soundLog().size();
      wrongAnswerFileLeft = std::filesystem::exists("HDATA");
      wrongAnswersLeft = readFile("HDATA");
      workFileLeft = std::filesystem::exists("BAIKAI");
    });
  }

  void play() {
    const ScriptResult result = scenario.run(script);
    ASSERT_EQ(result.status, 0) << result.message;
  }

  Problems seenProblems() const {
    Problems problems;
    for (const Seen& s : seen) problems.push_back(s.problem);
    return problems;
  }

  Scenario scenario;
  Script script;
  std::vector<Seen> seen;
  std::vector<int> leftColours, rightColours;
  bool menuBack = false;
  bool wrongAnswerFileLeft = false, workFileLeft = false;
  std::string wrongAnswersLeft;
  size_t soundsLeft = 0;  // segments in the sound log by then
};

Problems sorted(Problems problems) {
  std::sort(problems.begin(), problems.end());
  return problems;
}

TEST_F(RepresentationScenario, ShowsTheModeChoiceAndTheLearnerEntry) {
  script.idle().key("GRPH+3").idle().check([] {
    EXPECT_EQ(displayKind(), ScreenKind::GraphicsLayered);
    const std::pair<int, std::string> lines[] = {
        {2, "まちがった問題を再出題します。次の二つの"},
        {4, "モードのいずれかを選んで下さい。"},
        {6, std::string(64, '*')},
        {8, "０）誤答データを白紙に戻し、再度誤答したもののみをデータとします"},
        {10, "１）誤答データを保存し、再度誤答してものを付け加えます。"},
        {13, "※　 なお、０）の場合、１以外のいずれのｷｰを押しても、このモードが"},
        {15, "   選択されます。"},
        {17, std::string(65, '*')},
    };
    for (int row = 1; row <= 18; ++row) {
      const auto line =
          std::find_if(std::begin(lines), std::end(lines), [row](const auto& l) { return l.first == row; });
      EXPECT_EQ(trimmed(rowUtf8(row)), line == std::end(lines) ? "" : line->second) << "row " << row;
    }
  });
  script.key("x").idle().check([] {
    const std::pair<int, std::string> lines[] = {
        {3, "説明"},
        {6, "学習者の名前，または出席番号を入力して下さい。"},
        {8, "その後，［ﾘﾀｰﾝ　ｷｰ］を押して下さい。"},
        {11, "ただし，最初に名前，または出席番号を入力していない場合は"},
        {13, "［ﾘﾀｰﾝ　ｷｰ］のみでけっこうです。"},
        {17, "?"},
    };
    for (const auto& [row, text] : lines) EXPECT_EQ(trimmed(rowUtf8(row)), text) << "row " << row;
  });
  play();
}

// Five records, one problem three times, and five bytes of a record cut short.
// Two wrong digits are given, on the first two problems presented.
struct ModeCase {
  const char* key;
  bool keepsOldRecords;
};

class ModeChoice : public RepresentationScenario, public testing::WithParamInterface<ModeCase> {};

TEST_P(ModeChoice, PresentsEveryRecordOnceAndKeepsOrDropsTheOldOnes) {
  const Problems file = {{764, 647}, {520, 136}, {764, 647}, {903, 458}, {764, 647}};
  const std::string old = oldRecords(file);
  writeFile("HDATA", old + "2023-");
  start(GetParam().key);
  script.idle().check([] {
    EXPECT_EQ(columnOf(17, "ﾘﾀｰﾝｷｰを押すと"), 2);
    EXPECT_EQ(columnOf(19, "タイル図が出ます。"), 2);
    EXPECT_EQ(columnOf(22, "終了→［ESC］ｷｰ"), 3);
  });
  // While the problems run, the work file has done its part and is gone; the
  // wrong-answer file holds every record in either mode, so a crash loses none.
  script.check([&old] {
    EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
    EXPECT_EQ(readFile("HDATA"), old + "2023-");
  });
  answerProblems(5, [](size_t i) { return (i < 2 ? wrongDigit() : "") + rightAnswer(); });
  watchForFireworks(20);
  endAtMenu();
  keepFilesLeft();
  thenAWrongAnswerIsWritten(script, host());
  play();

  ASSERT_EQ(seen.size(), 5u);
  EXPECT_EQ(sorted(seenProblems()), sorted(file));
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].row1, " " + std::to_string(5 - i)) << i;  // the count-down
  const std::string again = record(Today, seen[0].problem) + record(Today, seen[1].problem);
  EXPECT_EQ(wrongAnswersLeft, GetParam().keepsOldRecords ? old + again : again);
  EXPECT_FALSE(workFileLeft);
  // The start tone at start-up and at the start, none for a problem; for each
  // problem ten bells and the two completion tones; 37 bells and the low tone
  // for each wrong digit.
  const std::vector<SoundSegment>& log = host().soundLog();
  EXPECT_EQ(countSounds(log, SoundLane::Tone, 2000, clockTicks(2), 0, soundsLeft), 2);
  EXPECT_EQ(countSounds(log, SoundLane::Tone, 1400, clockTicks(5), 0, soundsLeft), 5);
  EXPECT_EQ(countSounds(log, SoundLane::Tone, 1115, clockTicks(10), 0, soundsLeft), 5);
  EXPECT_EQ(countSounds(log, SoundLane::Tone, 98, clockTicks(12), 0, soundsLeft), 2);
  EXPECT_EQ(countBells(log, 0, soundsLeft), 5 * 10 + 2 * 37);
  EXPECT_TRUE(fireworksSeen());
  EXPECT_TRUE(menuBack);
}

INSTANTIATE_TEST_SUITE_P(Representation, ModeChoice,
                         testing::Values(ModeCase{"1", true}, ModeCase{"0", false}, ModeCase{"x", false},
                                         ModeCase{"ESC", false}, ModeCase{"RET", false}),
                         [](const testing::TestParamInfo<ModeCase>& info) {
                           return std::string("Key") + (info.param.key[0] >= 'A' && info.param.key[0] <= 'Z'
                                                            ? info.param.key
                                                            : std::string(1, info.param.key[0]));
                         });

TEST_F(RepresentationScenario, ALearnerEnteredUsesOnlyTheirOwnFile) {
  writeFile("HDATA", oldRecords({{520, 136}, {903, 458}}));
  writeFile("HDATATARO", oldRecords({{764, 647}}));
  start("0", "taro");
  answerProblems(1, [](size_t) { return rightAnswer(); });
  endAtMenu();
  play();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].problem, std::make_pair(764, 647));
  EXPECT_EQ(seen[0].row1, " 1");
  // Answered right in mode 0: the learner has no wrong-answer file any more.
  EXPECT_FALSE(std::filesystem::exists("HDATATARO"));
  EXPECT_FALSE(std::filesystem::exists("BAIKAITARO"));
  EXPECT_EQ(readFile("HDATA"), oldRecords({{520, 136}, {903, 458}}));
}

// ESC on the second problem, after one wrong digit on it.
class EscLeaving : public RepresentationScenario, public testing::WithParamInterface<const char*> {};

TEST_P(EscLeaving, KeepsEveryProblemNotYetCompleted) {
  const Problems file = {{764, 647}, {520, 136}, {903, 458}, {311, 199}, {642, 275}};
  const std::string old = oldRecords(file);
  writeFile("HDATA", old);
  const bool keep = std::string(GetParam()) == "1";
  start(GetParam());
  answerProblems(2, [](size_t i) { return i == 0 ? rightAnswer() : wrongDigit() + "\x1b"; });
  watchForFireworks(12);
  endAtMenu();
  keepFilesLeft();
  thenAWrongAnswerIsWritten(script, host());
  play();

  ASSERT_EQ(seen.size(), 2u);
  EXPECT_TRUE(menuBack);
  EXPECT_FALSE(fireworksSeen());
  // Mode 1 left the old records alone; mode 0 keeps those not completed, with
  // their own dates and in their own order, before the new wrong answer.
  const std::string kept = (keep ? old : oldRecordsBut(file, seen[0].problem)) + record(Today, seen[1].problem);
  EXPECT_EQ(wrongAnswersLeft, kept);
  EXPECT_FALSE(workFileLeft);
}

INSTANTIATE_TEST_SUITE_P(Representation, EscLeaving, testing::Values("0", "1"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           return std::string("Mode") + info.param;
                         });

// Closing the window is not ESC, but in mode 0 it must lose nothing either.
TEST_F(RepresentationScenario, ClosingTheWindowInModeZeroKeepsTheProblemsNotCompleted) {
  const Problems file = {{764, 647}, {520, 136}, {903, 458}};
  const std::string old = oldRecords(file);
  writeFile("HDATA", old);
  start("0");
  answerProblems(2, [this](size_t i) {
    if (i == 1) {
      closeWindow();
      return std::string();
    }
    return rightAnswer();
  });
  script.wait(1);
  const ScriptResult result = scenario.run(script);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_TRUE(result.programEnded);

  EXPECT_EQ(readFile("HDATA"), oldRecordsBut(file, seen[0].problem));
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
}

// A script that ends while a problem waits, as a headless run may: the problem
// completed leaves the file as at ESC, every other record stays in it.
TEST_F(RepresentationScenario, AScriptEndingMidwayLeavesNothingOnlyInTheWorkFile) {
  const Problems file = {{764, 647}, {520, 136}, {903, 458}};
  const std::string old = oldRecords(file);
  writeFile("HDATA", old);
  start("0");
  answerProblems(2, [](size_t i) { return i == 0 ? rightAnswer() : std::string(); });
  play();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(readFile("HDATA"), oldRecordsBut(file, seen[0].problem));
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
}

// A pupil who closes the window during the signal of a wrong digit: the new
// record is on the disk, and no old one is lost.
TEST_F(RepresentationScenario, ClosingTheWindowDuringTheSignalKeepsItsRecord) {
  const std::string old = oldRecords({{764, 647}, {520, 136}});
  writeFile("HDATA", old);
  start("0");
  answerProblems(1, [](size_t) { return wrongDigit(); });
  script.wait(1).check([this] { closeWindow(); });
  script.wait(1);
  const ScriptResult result = scenario.run(script);
  ASSERT_EQ(result.status, 0) << result.message;
  EXPECT_TRUE(result.programEnded);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(readFile("HDATA"), old + record(Today, seen[0].problem));
}

// A work file left behind by a re-presentation that never ended (here as the
// older version left it in mode 0: the wrong-answer file gone) goes back before
// the copy could overwrite it, and its problems are presented.
TEST_F(RepresentationScenario, AWorkFileLeftBehindIsRecoveredFirst) {
  writeFile("BAIKAI", oldRecords({{764, 647}, {520, 136}}));
  start("1");
  answerProblems(2, [](size_t) { return rightAnswer(); });
  endAtMenu();
  play();
  EXPECT_EQ(sorted(seenProblems()), sorted({{764, 647}, {520, 136}}));
  EXPECT_EQ(readFile("HDATA"), oldRecords({{764, 647}, {520, 136}}));
  EXPECT_FALSE(std::filesystem::exists("BAIKAI"));
}

// A wrong-answer file that is missing, empty or holds only part of a record.
class NothingToPresent : public RepresentationScenario, public testing::WithParamInterface<int> {};

TEST_P(NothingToPresent, SaysSoAndWaitsForReturn) {
  const int bytes = GetParam();
  if (bytes >= 0) writeFile("HDATA", std::string(static_cast<size_t>(bytes), '7'));
  start("1");
  script.idle().check([] {
    EXPECT_EQ(trimmed(rowUtf8(2)), "誤答データ　なし");
    EXPECT_EQ(columnOf(24, "進行　→ﾘﾀｰﾝ･ｷｰ"), 50);
  });
  script.key("SPACE 5 ESC").idle().check([] { EXPECT_EQ(trimmed(rowUtf8(2)), "誤答データ　なし"); });
  script.key("RET");
  endAtMenu();
  keepFilesLeft();
  thenAWrongAnswerIsWritten(script, host());
  play();
  EXPECT_TRUE(menuBack);
  EXPECT_EQ(wrongAnswersLeft, std::string(static_cast<size_t>(std::max(bytes, 0)), '7'));
  EXPECT_TRUE(wrongAnswerFileLeft);
  EXPECT_FALSE(workFileLeft);
}

INSTANTIATE_TEST_SUITE_P(Representation, NothingToPresent, testing::Values(-1, 0, 13),
                         [](const testing::TestParamInfo<int>& info) {
                           return info.param < 0 ? std::string("NoFile") : std::to_string(info.param) + "Bytes";
                         });

// More records than the old tables held.
TEST_F(RepresentationScenario, PresentsAFileOfMoreThanAThousandRecords) {
  Problems file;
  for (int k = 0; k < 1001; ++k) file.emplace_back(500 + k % 499, 100 + k % 397);
  writeFile("HDATA", oldRecords(file));
  script.idle().check([] { Timing.SpeedOffset = -5; });  // no question interval: a shorter run
  start("1");
  answerProblems(1001, [](size_t) { return rightAnswer(); });
  endAtMenu();
  play();
  ASSERT_EQ(seen.size(), 1001u);
  EXPECT_EQ(seen.front().row1, " 1001");
  EXPECT_EQ(seen.back().row1, " 1");
  EXPECT_EQ(sorted(seenProblems()), sorted(file));
  EXPECT_EQ(readFile("HDATA"), oldRecords(file));
  EXPECT_TRUE(menuBack);
}

// The work file cannot be made: the message, Return, the menu, and the
// learner's records as they were.
TEST_F(RepresentationScenario, AWorkFileThatCannotBeWrittenLosesNothing) {
  writeFile("HDATA", oldRecords({{764, 647}, {520, 136}}));
  std::filesystem::create_directory("BAIKAI");
  start("0");
  script.idle().check([] {
    EXPECT_EQ(trimmed(rowUtf8(2)), "誤答ファイルを読み書きできませんでした。");
    EXPECT_EQ(columnOf(24, "進行　→ﾘﾀｰﾝ･ｷｰ"), 50);
  });
  script.key("RET");
  endAtMenu();
  play();
  EXPECT_TRUE(menuBack);
  EXPECT_EQ(readFile("HDATA"), oldRecords({{764, 647}, {520, 136}}));
}

// The disk fills while the work file is written, with both files open: the
// message, the menu, the learner's records as they were, and no channel left open.
TEST_F(RepresentationScenario, ADiskThatFillsDuringTheCopyLosesNothing) {
  const std::string old = oldRecords({{764, 647}, {520, 136}, {903, 458}});
  writeFile("HDATA", old);
  struct rlimit unlimited {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &unlimited), 0);
  const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  script.idle().key("GRPH+3").idle().key("0").idle().check([&] {
    struct rlimit limit = unlimited;
    limit.rlim_cur = 20;  // the second record of the work file fits only in part
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  });
  script.key("RET").idle().check([&] {
    ::setrlimit(RLIMIT_FSIZE, &unlimited);
    EXPECT_EQ(trimmed(rowUtf8(2)), "誤答ファイルを読み書きできませんでした。");
    EXPECT_EQ(trimmed(rowUtf8(3)), "ディスクの空き容量が不足です");
  });
  script.key("RET");
  endAtMenu();
  keepFilesLeft();
  thenAWrongAnswerIsWritten(script, host());
  // And the work file can be opened again: the next re-presentation shows its first problem.
  script.key("GRPH+3").idle().key("1").idle().key("RET").idle().check([] { EXPECT_EQ(trimmed(rowUtf8(1)), " 4"); });
  play();
  ::setrlimit(RLIMIT_FSIZE, &unlimited);
  std::signal(SIGXFSZ, previousHandler);
  EXPECT_TRUE(menuBack);
  EXPECT_EQ(wrongAnswersLeft, old);
}

// In mode 0 the completed problems leave the wrong-answer file at the end; when
// that cannot be done, the message says so and every record stays: the
// completed one comes back, none is lost.
TEST_F(RepresentationScenario, APutBackThatFailsKeepsEveryRecord) {
  const std::string old = oldRecords({{764, 647}, {520, 136}});
  writeFile("HDATA", old);
  start("0");
  answerProblems(2, [](size_t i) {
    if (i == 0) return wrongDigit() + rightAnswer();
    std::filesystem::create_directory(".HDATA.new");  // no new file can be made beside it
    return std::string("\x1b");
  });
  script.idle().check([] { EXPECT_EQ(trimmed(rowUtf8(2)), "誤答ファイルを読み書きできませんでした。"); });
  script.key("RET");
  endAtMenu();
  keepFilesLeft();
  thenAWrongAnswerIsWritten(script, host());
  play();
  EXPECT_TRUE(menuBack);
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(wrongAnswersLeft, old + record(Today, seen[0].problem));
  EXPECT_FALSE(workFileLeft);
}

}  // namespace
