// Whole diagnostic tests played from the menu on the headless host.
#include "program/drill/diagnostic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/headless/scratch_directory.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "program/problem/problem.h"
#include "program/records/learner.h"
#include "program/timing/interval.h"
#include "test_support/scenario.h"
#include "test_support/sound_log.h"

using namespace machine;

namespace {

// What the pupil saw when a problem waited for its first key.
struct Seen {
  int minuend = 0, subtrahend = 0;
  std::string row1, row2;
  uint64_t atMs = 0;
};

// The right keys for the current problem, ones first.
std::string rightAnswer() {
  const int d = Problem.Minuend - Problem.Subtrahend;
  return {static_cast<char>('0' + d % 10), static_cast<char>('0' + d / 10 % 10), static_cast<char>('0' + d / 100)};
}

std::string utf8Row(int row) {
  std::string text = sjisToUtf8(textRow(row));
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

size_t recordsIn(const std::string& name) {
  std::error_code absent;
  const auto size = std::filesystem::file_size(name, absent);
  return absent ? 0 : size / 14;
}

class DiagnosticScenario : public ::testing::Test {
 protected:
  // Keys of a problem's answer: digits and letters, '\r' Return, '\x1b' ESC,
  // '\x01' f·1 and '\x06' f·6.
  void typeKeys(const std::string& keys) {
    for (const char c : keys) {
      if (c == '\r') host.typeKey(HostKey::Return);
      else if (c == '\x1b') host.typeKey(HostKey::Escape);
      else if (c == '\x01' || c == '\x06') host.typeFunction(c);
      else host.typeKey(HostKey::Character, c);
    }
  }

  // Starts a test from the menu so that its pools are built at the given
  // seconds of the clock: the calibration before them takes one second.
  void startTestAt(int seconds) {
    script.idle().key("GRPH+1").wait(0.7).clock(LocalTime{2000, 1, 1, 9, 0, seconds, 0});
  }

  // Each problem, as it waits for its first key, gets the keys `answer` gives
  // for it (by its index from 0); the test's end brings the menu back.
  void answerProblems(size_t count, std::function<std::string(size_t)> answer) {
    for (size_t i = 0; i < count; ++i) {
      script.idle().check([this, answer] {
        if (displayKind() == ScreenKind::Forms) {
          menuBack = true;
          return;
        }
        seen.push_back({Problem.Minuend, Problem.Subtrahend, utf8Row(1), utf8Row(2), host.nowMs()});
        typeKeys(answer(seen.size() - 1));
      });
    }
  }

  void play() {
    const ScriptResult result = runDrill(script, host);
    ASSERT_EQ(result.status, 0) << result.message;
  }

  std::vector<std::pair<int, int>> problems(size_t count) const {
    std::vector<std::pair<int, int>> list;
    for (size_t i = 0; i < count && i < seen.size(); ++i) list.emplace_back(seen[i].minuend, seen[i].subtrahend);
    return list;
  }

  ScratchDirectory scratch;
  HeadlessHost host;
  Script script;
  std::vector<Seen> seen;
  bool menuBack = false;
};

TEST_F(DiagnosticScenario, APupilWhoNeverErrsAnswers99ProblemsAndScores100) {
  startTestAt(0);
  answerProblems(100, [](size_t) { return rightAnswer(); });
  play();
  ASSERT_EQ(seen.size(), 99u);
  EXPECT_TRUE(menuBack);
  EXPECT_EQ(problems(5),
            (std::vector<std::pair<int, int>>{{764, 647}, {357, 241}, {106, 103}, {707, 560}, {536, 214}}));
  EXPECT_EQ(seen[0].row1, " 1");
  EXPECT_EQ(seen[1].row1, std::string(20, ' ') + " 100  点");
  EXPECT_EQ(seen[1].row2.substr(0, 4), " 2  ");
  EXPECT_EQ(seen[98].row2.substr(0, 4), " 99 ");
  EXPECT_EQ(DiagnosticTest.ProblemCount, 100);  // the hundredth was counted, not shown
  EXPECT_EQ(DiagnosticTest.Score, 100);
  EXPECT_FALSE(std::filesystem::exists("HDATA"));

  // What the pupil heard: the start tone at start-up, at the start of the test
  // and as each problem came up, the hundredth too; ten bells and the two
  // completion tones for each problem answered; no wrong-digit tone.
  const std::vector<SoundSegment>& log = host.soundLog();
  EXPECT_EQ(countSounds(log, SoundLane::Tone, 2000, clockTicks(2)), 1 + 1 + 100);
  EXPECT_EQ(countSounds(log, SoundLane::Tone, 1400, clockTicks(5)), 99);
  EXPECT_EQ(countSounds(log, SoundLane::Tone, 1115, clockTicks(10)), 99);
  EXPECT_EQ(countBells(log), 99 * 10);
  const auto inLane = [&log](SoundLane lane) {
    return std::count_if(log.begin(), log.end(), [lane](const SoundSegment& s) { return s.lane == lane; });
  };
  EXPECT_EQ(inLane(SoundLane::Tone), 102 + 99 + 99);  // and no other tone
  EXPECT_EQ(inLane(SoundLane::Bell), 99 * 10);
  // Each problem's start tone sounds as it comes up; each 1115 Hz tone follows its 1400 Hz tone.
  std::vector<double> startTones;
  for (const SoundSegment& s : log)
    if (s.lane == SoundLane::Tone && s.frequency == 2000) startTones.push_back(s.startSeconds);
  ASSERT_EQ(startTones.size(), 102u);
  for (size_t i = 0; i < seen.size(); ++i)
    EXPECT_NEAR(startTones[2 + i], static_cast<double>(seen[i].atMs) / 1000, 0.2) << "problem " << i + 1;
  for (size_t i = 0; i + 1 < log.size(); ++i)
    if (log[i].frequency == 1400) {
      EXPECT_EQ(log[i + 1].frequency, 1115);
      EXPECT_NEAR(log[i + 1].startSeconds, log[i].startSeconds + log[i].lengthSeconds, 1e-9);
    }
}

// The first segment of `lane` at `frequency` that starts at or after `fromSeconds`.
const SoundSegment* firstSound(const std::vector<SoundSegment>& log, SoundLane lane, double frequency,
                               double fromSeconds) {
  for (const SoundSegment& s : log)
    if (s.lane == lane && s.frequency == frequency && s.startSeconds >= fromSeconds) return &s;
  return nullptr;
}

// Feedback does not wait for the opening tune, which goes on underneath: the
// completion tones follow the hundreds digit's two bells, and a wrong digit's
// low tone follows its 37 bells.
TEST_F(DiagnosticScenario, FeedbackTonesSoundAtOnceOverTheOpeningTune) {
  startTestAt(0);
  double rightKey = 0, wrongKey = 0;
  script.idle().check([&] { typeKeys(rightAnswer().substr(0, 2)); });
  script.idle().check([&] {
    rightKey = nowSeconds();
    typeKeys(rightAnswer().substr(2));
  });
  script.idle().check([&] {
    wrongKey = nowSeconds();
    typeKeys(std::string(1, rightAnswer()[0] == '9' ? '0' : static_cast<char>(rightAnswer()[0] + 1)));
  });
  script.idle().key("ESC").idle();
  play();
  const std::vector<SoundSegment>& log = host.soundLog();
  const SoundSegment* completion = firstSound(log, SoundLane::Tone, 1400, rightKey);
  ASSERT_NE(completion, nullptr);
  // It follows the bells still sounding (the tens digit's last and the hundreds digit's two), nothing else.
  double bellsEnd = 0;
  for (const SoundSegment& s : log)
    if (s.lane == SoundLane::Bell && s.startSeconds < completion->startSeconds)
      bellsEnd = std::max(bellsEnd, s.startSeconds + s.lengthSeconds);
  EXPECT_NEAR(completion->startSeconds, bellsEnd, 0.001);
  EXPECT_LE(completion->startSeconds - rightKey, 3 * 0.05 + 0.002);
  const SoundSegment* low = firstSound(log, SoundLane::Tone, 98, wrongKey);
  ASSERT_NE(low, nullptr);
  EXPECT_NEAR(low->startSeconds - wrongKey, 37 * 0.05, 0.01);
  // The opening tune was still playing when both were given.
  double tuneEnd = 0;
  for (const SoundSegment& s : log)
    if (s.lane == SoundLane::Music) tuneEnd = std::max(tuneEnd, s.startSeconds + s.lengthSeconds);
  EXPECT_GT(tuneEnd, low->startSeconds);
}

TEST_F(DiagnosticScenario, EachWrongDigitAndEachReturnCostsAPointAndWritesARecord) {
  startTestAt(0);
  // 764 - 647 = 117: a wrong ones digit, a wrong tens digit, then the tile diagram.
  answerProblems(100, [](size_t i) {
    return i == 0 ? "571"
                    "3\r" +
                        rightAnswer()
                  : rightAnswer();
  });
  play();
  ASSERT_EQ(seen.size(), 99u);
  EXPECT_EQ(DiagnosticTest.ScoreAdjust, -3);
  EXPECT_EQ(DiagnosticTest.Score, 97);
  EXPECT_EQ(seen[1].row1, std::string(20, ' ') + " 0  点");  // 1 + (-3) right of 1: no less than 0
  ASSERT_EQ(recordsIn("HDATA"), 3u);
  std::ifstream file("HDATA", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(file)), {});
  for (size_t k = 0; k < 3; ++k) EXPECT_EQ(bytes.substr(14 * k, 14), std::string("2000-01-01\xFC\x02\x87\x02", 14));
}

// The host is told each problem's number as it starts and every wrong digit
// as it is judged; a tile request is no wrong digit. The end of the test clears it.
TEST_F(DiagnosticScenario, TheHostShowsTheProblemAndCountsItsWrongDigits) {
  startTestAt(0);
  std::vector<std::pair<int, int>> shown;
  const auto note = [&] { shown.emplace_back(host.programStatus().problem, host.programStatus().wrongDigits); };
  script.idle().check(note).check([&] { typeKeys("55"); });
  script.idle().check(note).check([&] { typeKeys("\r"); });
  script.idle().check(note).check([&] { typeKeys(rightAnswer()); });
  script.idle().check(note).check([&] { typeKeys("\x1b"); });
  script.idle().check(note);
  play();
  EXPECT_EQ(shown, (std::vector<std::pair<int, int>>{{1, 0}, {1, 2}, {1, 2}, {2, 0}, {0, 0}}));
}

TEST_F(DiagnosticScenario, AtSecondsFourTheTestEndsAfterTwoProblems) {
  startTestAt(4);
  answerProblems(2, [](size_t i) { return i == 0 ? "x" + rightAnswer() : rightAnswer(); });
  std::string finalRow;
  script.wait(7).check([&] { finalRow = utf8Row(1); }).idle().check([&] {
    menuBack = displayKind() == ScreenKind::Forms;
  });
  play();
  EXPECT_EQ(seen.size(), 2u);
  EXPECT_EQ(finalRow, std::string(20, ' ') + " 50  点");  // one right of two
  EXPECT_EQ(DiagnosticTest.Score, 50);
  EXPECT_TRUE(menuBack);
  EXPECT_EQ(recordsIn("HDATA"), 1u);
}

// The final score stands for five seconds, whatever the question interval;
// with a score below 80 the menu follows at once.
TEST_F(DiagnosticScenario, TheFinalScoreStaysFiveSecondsWhateverTheInterval) {
  for (const int offset : {-5, 0, 3}) {
    SCOPED_TRACE("interval " + std::to_string(offset + 5));
    ScratchDirectory folder;
    HeadlessHost fresh;
    Script run;
    double scoreAt = 0, menuAt = 0;
    run.idle().check([offset] { Timing.SpeedOffset = offset; });
    run.key("GRPH+1").wait(0.7).clock(LocalTime{2000, 1, 1, 9, 0, 4, 0});  // two problems
    for (int problem = 0; problem < 2; ++problem)
      run.idle().check([&fresh, problem] {
        for (const char key : (problem == 0 ? "x" : "") + rightAnswer()) fresh.typeKey(HostKey::Character, key);
      });
    for (int i = 0; i < 1500; ++i)
      run.wait(0.01).check([&] {
        if (scoreAt == 0 && utf8Row(2).empty() && utf8Row(1).find("点") != std::string::npos) scoreAt = nowSeconds();
        if (menuAt == 0 && displayKind() == ScreenKind::Forms) menuAt = nowSeconds();
      });
    const ScriptResult result = runDrill(run, fresh);
    ASSERT_EQ(result.status, 0) << result.message;
    ASSERT_GT(scoreAt, 0);
    EXPECT_EQ(DiagnosticTest.Score, 50);
    EXPECT_NEAR(menuAt - scoreAt, 5, 0.03);
  }
}

TEST_F(DiagnosticScenario, AtSecondsThirtyTheSubtrahendsRunOutAfter69Problems) {
  startTestAt(30);
  answerProblems(70, [](size_t) { return rightAnswer(); });
  play();
  EXPECT_EQ(seen.size(), 69u);
  EXPECT_TRUE(menuBack);
  EXPECT_EQ(problems(3), (std::vector<std::pair<int, int>>{{480, 272}, {803, 488}, {987, 420}}));
  EXPECT_EQ(DiagnosticTest.ProblemCount, 69);
  EXPECT_EQ(DiagnosticTest.Score, 100);
}

TEST_F(DiagnosticScenario, TheBoardStandsAtItsPlacesInItsColours) {
  startTestAt(0);
  std::vector<std::string> rows;
  std::vector<int> dots;
  script.idle().check([&] {
    for (const int row : {1, 17, 19, 22}) rows.push_back(utf8Row(row));
    // minus sign, bar, ones panel, and the ink of the minuend's hundreds 7 and the subtrahend's ones 7
    for (const auto& [x, y] : {std::pair{265, 182}, {435, 255}, {44, 14}, {330, 55}, {570, 155}})
      dots.push_back(pixel(x, y));
  });
  play();
  EXPECT_EQ(rows, (std::vector<std::string>{" 1", " ﾘﾀｰﾝｷ-を押すと", " タイル図が出ます。", "  終了→［ESC］ｷｰ"}));
  EXPECT_EQ(dots, (std::vector<int>{2, 2, 14, 10, 10}));
}

TEST_F(DiagnosticScenario, KeysTypedAheadAreTakenByTheNextProblem) {
  startTestAt(0);
  // 764 - 647 and 357 - 241 answered at once, before the second problem is shown.
  answerProblems(2, [](size_t i) { return i == 0 ? rightAnswer() + "611" : rightAnswer(); });
  play();
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].minuend, 106);
}

TEST_F(DiagnosticScenario, FOneLengthensTheNextIntervalAndEscLeavesWithNoScoreAndNoRecord) {
  startTestAt(0);
  std::string status;
  uint64_t escAt = 0, menuAt = 0;
  // The bells of the first problem sound over the opening tune without waiting
  // for it, so the first interval is as long as the second; f·1 lengthens the third.
  answerProblems(2, [](size_t) { return rightAnswer(); });
  script.idle().check([&] {
    seen.push_back({Problem.Minuend, Problem.Subtrahend, "", "", host.nowMs()});
    typeKeys("\x01");
  });
  script.idle().check([&] {
    status = utf8Row(1);
    typeKeys(rightAnswer());
  });
  script.idle().check([&] {
    seen.push_back({Problem.Minuend, Problem.Subtrahend, "", "", host.nowMs()});
    escAt = host.nowMs();
    typeKeys("\x1b");
  });
  script.idle().check([&] {
    menuAt = host.nowMs();
    menuBack = displayKind() == ScreenKind::Forms;
    typeKeys("\x01");  // the menu takes no notice of f·1
  });
  script.idle();
  play();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[3].minuend, 707);
  EXPECT_EQ(status.rfind(" 6 秒間隔に修正", 0), 0u) << status;
  const auto interval = [&](size_t i) { return static_cast<double>(seen[i + 1].atMs - seen[i].atMs); };
  EXPECT_NEAR(interval(1), interval(0), 30);
  EXPECT_NEAR(interval(2) - interval(1), 1000, 30);
  EXPECT_TRUE(menuBack);
  EXPECT_LT(menuAt - escAt, 1000u);  // no final score and no five-second wait
  EXPECT_EQ(Timing.SpeedOffset, 1);
  EXPECT_FALSE(std::filesystem::exists("HDATA"));
}

TEST_F(DiagnosticScenario, WrongAnswersGoToTheFileOfTheLearnerEntered) {
  struct Case {
    const char* typed;
    const char* oldFile;  // a file of the old disks already there, or nullptr
    const char* written;
  };
  const Case cases[] = {
      {"taro", nullptr, "HDATATARO"},
      {"taro", "HDATATAR.O", "HDATATAR.O"},
      {"12", nullptr, "HDATA12"},
      {"太郎", nullptr, "HDATA太郎"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    ScratchDirectory folder;
    if (c.oldFile) std::ofstream(c.oldFile, std::ios::binary) << std::string(14, 'x');
    HeadlessHost fresh;
    Script run;
    run.idle().key("GRPH+N").idle().type(c.typed).key("RET").idle().key("GRPH+1").idle();
    run.check([&fresh] {
      const std::string wrong(1, static_cast<char>('0' + (rightAnswer()[0] - '0' + 1) % 10));
      fresh.typeKey(HostKey::Character, wrong[0]);
      fresh.typeKey(HostKey::Escape);
    });
    run.idle();
    const ScriptResult result = runDrill(run, fresh);
    ASSERT_EQ(result.status, 0) << result.message;
    EXPECT_EQ(recordsIn(c.written), c.oldFile ? 2u : 1u);
  }
}

}  // namespace
