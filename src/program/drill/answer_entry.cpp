#include "program/drill/answer_entry.h"

#include <cstdint>
#include <string>
#include <utility>

#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/numbers.h"
#include "machine/screen.h"
#include "machine/sound.h"
#include "machine/status.h"
#include "program/board/borrowing.h"
#include "program/board/take_away.h"
#include "program/board/tile_diagram.h"
#include "program/drill/test_score.h"
#include "program/problem/problem.h"
#include "program/records/answer_log.h"
#include "program/records/wrong_answer_file.h"
#include "program/screens/file_failure.h"
#include "program/status/status.h"

using namespace machine;

namespace {

enum class AnswerMode { Normal, Tile };

void ringBell(int times) {
  for (int i = 0; i < times; ++i) beep();
}

void lowerScore() {
  // The score is 0 long before this bound; the bound only keeps it from wrapping.
  if (DiagnosticTest.ScoreAdjust > INT16_MIN) --DiagnosticTest.ScoreAdjust;
}

// Keys typed while the program was busy are taken in turn: nothing empties the buffer.
Text readAnswerKey() {
  Text key;
  while ((key = readKey()).empty()) idlePass();
  return key;
}

int difference() { return Problem.Minuend - Problem.Subtrahend; }

void eraseLeadingTensZero() {
  if (difference() < 10) line(400, 280, 500, 500, 0, LineKind::FilledBox);
}

// Return, once it is recorded: a point less, and the tile diagram replaces the hints.
void showTileDiagram() {
  lowerScore();
  const Text blanks = Text::fromBytes(std::string(22, ' '));
  for (const auto& [row, column] : {std::pair{15, 2}, {17, 2}, {19, 2}, {22, 3}}) {
    locate(row, column);
    printText(blanks, End::LineEnd);
  }
  line(400, 280, 600, 500, 0, LineKind::FilledBox);
  printPlaceHeadings();
  drawTileTable();
  printSubtrahendRow();
  drawMinuendTiles();
}

void onesAnimation() {
  switch (onesCase()) {
    case OnesCase::NoBorrow: takeAwayOnes(); break;
    case OnesCase::BorrowFromTens: borrowFromTens(); break;
    case OnesCase::BorrowAcrossZero: borrowThroughHundreds(); break;
  }
}

void tensAnimation() {
  switch (tensCase()) {
    case TensCase::NoBorrow: takeAwayTens(); break;
    case TensCase::LentToOnes: takeAwayTensAfterBorrow(); break;
    case TensCase::BorrowFromHundreds:
    case TensCase::LentThenBorrow: borrowHundredForTens(); break;
    case TensCase::ZeroPassedBorrowOn:
      if (Problem.SubtrahendTens > 0) takeAwayTensAfterDoubleBorrow();
      break;
  }
}

// The success step of a column: moves `place` on and returns true, or false once
// the hundreds are done.
bool succeed(AnswerPlace& place, AnswerMode mode, int digit) {
  if (mode == AnswerMode::Normal) {
    switch (place) {
      case AnswerPlace::Ones:
        ringBell(4);
        drawAnswerDigit(AnswerPlace::Ones, digit);
        showTensPrompt();
        place = AnswerPlace::Tens;
        return true;
      case AnswerPlace::Tens:
        ringBell(4);
        drawAnswerDigit(AnswerPlace::Tens, digit);
        showHundredsPrompt();
        place = AnswerPlace::Hundreds;
        return true;
      case AnswerPlace::Hundreds:
        ringBell(2);
        if (difference() >= 100) drawAnswerDigit(AnswerPlace::Hundreds, digit);
        eraseLeadingTensZero();
        return false;
    }
  }
  switch (place) {
    case AnswerPlace::Ones:
      ringBell(2);
      onesAnimation();
      drawTileTable();
      ringBell(2);
      drawAnswerDigit(AnswerPlace::Ones, digit);
      showTensPrompt();
      drawTileTable();
      place = AnswerPlace::Tens;
      return true;
    case AnswerPlace::Tens:
      ringBell(2);
      tensAnimation();
      ringBell(2);
      drawAnswerDigit(AnswerPlace::Tens, digit);
      showHundredsPrompt();
      drawTileTable();
      place = AnswerPlace::Hundreds;
      return true;
    case AnswerPlace::Hundreds:
      ringBell(2);
      // A hundreds digit of 1 that lent to the tens leaves no square to take away.
      if (!(Problem.MinuendHundreds == 1 && hundredsCase() == HundredsCase::LentToTens)) takeAwayHundreds();
      if (difference() >= 100) drawAnswerDigit(AnswerPlace::Hundreds, digit);
      drawTileTable();
      eraseLeadingTensZero();
      return false;
  }
  return false;
}

// The current problem into the wrong-answer file; false, after its message,
// when the file failed.
bool recordWrongAnswer() {
  const auto failure = appendWrongAnswer();
  if (failure) showRecordFailure(*failure);
  return !failure;
}

}  // namespace

int expectedDigit(AnswerPlace place) {
  const int m1 = Problem.MinuendOnes, s1 = Problem.SubtrahendOnes;
  const int m10 = Problem.MinuendTens, s10 = Problem.SubtrahendTens;
  const int m100 = Problem.MinuendHundreds, s100 = Problem.SubtrahendHundreds;
  switch (place) {
    case AnswerPlace::Ones: return onesCase() == OnesCase::NoBorrow ? m1 - s1 : m1 - s1 + 10;
    case AnswerPlace::Tens:
      switch (tensCase()) {
        case TensCase::NoBorrow: return m10 - s10;
        case TensCase::LentToOnes: return m10 - s10 - 1;
        case TensCase::BorrowFromHundreds: return m10 - s10 + 10;
        case TensCase::LentThenBorrow:
        case TensCase::ZeroPassedBorrowOn: return m10 - s10 + 9;
      }
      break;
    case AnswerPlace::Hundreds: return hundredsCase() == HundredsCase::NoBorrow ? m100 - s100 : m100 - s100 - 1;
  }
  return 0;
}

void signalWrongAnswer() {
  ringBell(37);
  lowerScore();
  tone(98, 12);
}

std::vector<OfferedKey> answerKeys() {
  std::vector<OfferedKey> keys;
  for (char digit = '0'; digit <= '9'; ++digit) keys.push_back({Text::fromBytes({&digit, 1}), false, ""});
  keys.push_back({KeyText::Return, false, "タイル図"});
  keys.push_back({KeyText::Escape, false, "やめる"});
  return keys;
}

AnswerResult answerProblem() {
  AnswerMode mode = AnswerMode::Normal;
  AnswerPlace place = AnswerPlace::Ones;
  for (;;) {
    // The ones panel is drawn again after every wrong ones digit; the others are
    // drawn by the success step before them.
    if (place == AnswerPlace::Ones) showOnesPrompt();
    const Text key = readAnswerKey();
    const bool tileMode = mode == AnswerMode::Tile;
    if (key == KeyText::Escape) {
      logLeft(place, tileMode);
      return AnswerResult::Left;
    }
    if (key == KeyText::Return) {
      // The problem counts as wrongly answered.
      if (!recordWrongAnswer()) return AnswerResult::Failed;
      logTileRequest(place, tileMode);
      showTileDiagram();
      mode = AnswerMode::Tile;
      place = AnswerPlace::Ones;
      continue;
    }
    const double value = textValue(key);
    const int expected = expectedDigit(place);
    const bool right = value == expected;
    // Both records are on the disk before the pupil hears the judgement.
    if (!right && !recordWrongAnswer()) return AnswerResult::Failed;
    logKeyJudged(place, key, expected, right, tileMode);
    if (!right) {
      showWrongDigit();
      signalWrongAnswer();
      continue;
    }
    if (!succeed(place, mode, static_cast<int>(value))) return AnswerResult::Completed;
  }
}
