#include "program/board/problem_board.h"

#include "machine/screen.h"
#include "machine/sjis.h"
#include "machine/sound.h"
#include "program/board/glyphs.h"
#include "program/problem/problem.h"

using namespace machine;

namespace {

// Glyph origins of the three columns, hundreds to ones, and of the three rows.
constexpr float HundredsX = 300, TensX = 420, OnesX = 540;
constexpr float MinuendY = 50, SubtrahendY = 150, AnswerY = 280;

void showPrompt(int panelColour, const Text& place) {
  line(40, 10, 150, 110, panelColour, LineKind::FilledBox);
  setTextColour(0);
  locate(2, 8);
  printText(place, End::LineEnd);
  locate(4, 8);
  printText("ひき算を"_sj, End::LineEnd);
  locate(6, 8);
  printText("しましょう"_sj, End::LineEnd);
  setTextColour(7);
}

// Three strokes one dot apart, upper left to lower right, over a lending minuend digit.
void crossOut(float x) {
  for (int i = 0; i < 3; ++i) {
    const float offset = static_cast<float>(i);
    line(x, 40 + offset, x + 50, 130 + offset, 14, LineKind::Plain);
  }
}

// The hundreds digit less the one it lent, above the crossed-out hundreds glyph.
void printReducedHundreds() {
  setTextColour(6);
  locate(2, 40);
  printNumber(Problem.MinuendHundreds - 1, End::LineEnd);
}

// The "1" of the ten received, at the lower left of the receiving glyph.
void printReceivedTen(int column) {
  setTextColour(4);
  locate(8, column);
  printText(Text("1"), End::LineEnd);
}

}  // namespace

void drawProblem() {
  drawDigitGlyph(Problem.MinuendHundreds, HundredsX, MinuendY);
  drawDigitGlyph(Problem.MinuendTens, TensX, MinuendY);
  drawDigitGlyph(Problem.MinuendOnes, OnesX, MinuendY);
  // No leading zeros in the subtrahend; a zero between two digits stands.
  if (Problem.SubtrahendHundreds != 0) drawDigitGlyph(Problem.SubtrahendHundreds, HundredsX, SubtrahendY);
  if (Problem.SubtrahendHundreds != 0 || Problem.SubtrahendTens != 0)
    drawDigitGlyph(Problem.SubtrahendTens, TensX, SubtrahendY);
  drawDigitGlyph(Problem.SubtrahendOnes, OnesX, SubtrahendY);
}

void drawMinusAndBar() {
  line(250, 180, 280, 185, 2, LineKind::FilledBox);
  line(270, 250, 600, 260, 2, LineKind::FilledBox);
}

void showOnesPrompt() { showPrompt(14, "一の位の"_sj); }
void showTensPrompt() { showPrompt(11, "十の位の"_sj); }
void showHundredsPrompt() { showPrompt(7, "百の位の"_sj); }

void drawAnswerDigit(AnswerPlace place, int digit) {
  const float x = place == AnswerPlace::Ones ? OnesX : place == AnswerPlace::Tens ? TensX : HundredsX;
  drawDigitGlyph(digit, x, AnswerY);
}

void markTensBorrow() {
  setTextColour(6);
  locate(2, 55);
  // A zero tens digit has first borrowed from the hundreds and lends from its ten.
  if (Problem.MinuendTens == 0) printText(Text("9"), End::LineEnd);
  else printNumber(Problem.MinuendTens - 1, End::LineEnd);
  printReceivedTen(66);
  setTextColour(7);
  crossOut(TensX);
}

void markHundredsBorrow() {
  printReducedHundreds();
  printReceivedTen(50);
  setTextColour(7);
  crossOut(HundredsX);
}

void markDoubleBorrow() {
  markTensBorrow();
  printReducedHundreds();
  setTextColour(7);
  crossOut(HundredsX);
}

void drawCompletionCircles() {
  for (int r = 0; r < 8; ++r) circle(120, 120, static_cast<float>(90 + r), 12);
}

void startTone() { tone(2000, 2); }

void printInstructionLines(const Text& returnKeyLine) {
  setTextColour(7);
  locate(17, 2);
  printText(returnKeyLine, End::LineEnd);
  locate(19, 2);
  printText("タイル図が出ます。"_sj, End::LineEnd);
  locate(22, 3);
  printText("終了→［ESC］ｷｰ"_sj, End::LineEnd);
}
