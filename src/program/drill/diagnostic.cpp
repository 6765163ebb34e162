/*
 * Runs one whole test. setUpTest fills the pools, presentProblem is repeated as long as it reports
 * Answered, and a test that runs out of problems ends with its score and, from 80 points,
 * fireworks. Both functions and the score line share DiagnosticTest: ProblemCount rises with each
 * problem, while answerProblem lowers ScoreAdjust for mistakes. Leaving a problem early skips the
 * final score but not the clearing up.
 */
#include "program/drill/diagnostic.h"

#include "machine/events.h"
#include "machine/keyboard.h"
#include "machine/numbers.h"
#include "machine/screen.h"
#include "machine/sound.h"
#include "machine/status.h"
#include "program/board/glyphs.h"
#include "program/board/problem_board.h"
#include "program/board/tile_diagram.h"
#include "program/drill/answer_entry.h"
#include "program/drill/problem_pools.h"
#include "program/records/answer_log.h"
#include "program/rewards/fireworks.h"
#include "program/rewards/tunes.h"
#include "program/screens/file_failure.h"
#include "program/status/status.h"
#include "program/timing/interval.h"

using namespace machine;

namespace {
constexpr int SlowDownKey = 1;
constexpr int SpeedUpKey = 6;
constexpr float ProblemLimit = 100;  // the hundredth problem is never shown
constexpr float RewardScore = 80;

void setUpTest() {
  Pools.MinuendCursor = 0;
  Pools.SubtrahendCursor = 0;
  startBoardActivity();
  setTextColour(7);
  clearScreen();
  printText(Text(), End::LineEnd);
  printText(Text(), End::LineEnd);
  printText("問題作成中!"_sj, End::LineEnd);
  DiagnosticTest.ScoreAdjust = 0;
  buildProblemPools();
  onKey(SlowDownKey, onSlowDownKey);
  onKey(SpeedUpKey, onSpeedUpKey);
}

// Scores the problems counted so far: three problems with one point lost give 2 of 3, which shows
// as 66. Before the first problem there is nothing to divide by, so nothing is printed.
void showScoreLine() {
  const float count = DiagnosticTest.ProblemCount;
  if (count == 0) return;
  int64_t right = DiagnosticTest.ScoreAdjust + static_cast<int64_t>(count);
  // Mistakes can outnumber problems: one problem with three points lost gives 1 - 3 = -2, shown as
  // 0.
  if (right < 0) right = 0;
  // Done as the old run time did it, so that 53 right of 100 scores 52 as it always has.
  DiagnosticTest.Score = static_cast<float>(extendedFloorOfQuotientTimes(right, static_cast<int64_t>(count), 100));
  locate(1, 21);
  printNumber(DiagnosticTest.Score, End::Continue);
  printText(" 点"_sj, End::LineEnd);
}

// The answer's keys and the two that change the pause between questions.
void offerTestKeys() {
  std::vector<OfferedKey> keys = answerKeys();
  keys.push_back({KeyText::function(SlowDownKey), false, "ゆっくり"});
  keys.push_back({KeyText::function(SpeedUpKey), false, "はやく"});
  offerKeys(keys);
}

void disarmIntervalKeys() {
  disableKey(SlowDownKey);
  disableKey(SpeedUpKey);
}

enum class ProblemOutcome { Answered, Left, TestOver };

// Picks, shows and has answered one problem.

ProblemOutcome presentProblem() {
  enableKey(SlowDownKey);
  enableKey(SpeedUpKey);
  Glyphs.GlyphScale = 1.5f;
  // An empty pool ends the test before the count is raised, so the final score divides by the
  // problems answered. The limit below ends it after: 99 answered problems count as 100, and three
  // lost points give 97.
  if (!pickProblem()) return ProblemOutcome::TestOver;
  clearScreen();
  startTone();
  showScoreLine();
  // Raised only after the score line, which must not count the problem about to be shown.
  DiagnosticTest.ProblemCount += 1;
  if (DiagnosticTest.ProblemCount >= ProblemLimit) return ProblemOutcome::TestOver;
  printNumber(DiagnosticTest.ProblemCount, End::LineEnd);
  showProblem(static_cast<int>(DiagnosticTest.ProblemCount));
  drawProblem();
  drawMinusAndBar();
  // This test has always written its long sound mark as a hyphen.
  printInstructionLines("ﾘﾀｰﾝｷ-を押すと"_sj);
  logProblemShown(static_cast<int32_t>(DiagnosticTest.ProblemCount));
  offerTestKeys();
  if (answerProblem() != AnswerResult::Completed) return ProblemOutcome::Left;
  finishProblem();
  return ProblemOutcome::Answered;
}

// The two keys are disarmed first so that they cannot act during the five-second wait.
void showFinalScore() {
  disarmIntervalKeys();
  clearScreen();
  showScoreLine();
  logTestEnd(DiagnosticTest.Score);
  waitSeconds(5);
  if (DiagnosticTest.Score >= RewardScore) {
    fireworksLeft();
    fireworksRight();
    fireworksLeft();
  }
}
}  // namespace

void startBoardActivity() {
  loadDigitGlyphTable();
  setDisplayMode(2);
  clearScreen();
  Tiles.TileOriginX = 50;
  Tiles.TileOriginY = 200;
  Tiles.TileUnit = 6;
  calibrateDelay();
  playOpeningTune();
  startTone();
}

void runDiagnosticTest() {
  DiagnosticTest = DiagnosticTestVariables{};
  setUpTest();
  // The interval in seconds is SpeedOffset + 5, so an offset of 0 means five seconds. A failure
  // here is shown, but the test goes on.
  if (const auto failure = logTestStart(Timing.SpeedOffset + 5)) showRecordFailure(*failure);
  ProblemOutcome outcome = ProblemOutcome::Answered;
  while (outcome == ProblemOutcome::Answered) outcome = presentProblem();
  offerKeys({});  // the score and the fireworks take none
  if (outcome == ProblemOutcome::TestOver) showFinalScore();
  disarmIntervalKeys();
  showProblem(0);
  clearScreen();
  Pools = PoolVariables{};  // the pools live only as long as the test
}

// The wait comes last, so the finished problem stays on the board until presentProblem clears it.
void finishProblem() {
  drawCompletionCircles();
  tone(1400, 5);
  tone(1115, 10);
  waitSeconds(static_cast<float>(Timing.SpeedOffset + 5));
}
