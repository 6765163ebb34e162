/*
 * Checks what the board routines leave on the screen by reading back dots, text cells and the
 * host's sound log. The fixture starts a machine on a headless host and resets the shared Glyphs
 * and Problem variables. A test then poses a problem where the routine needs one, calls the
 * routine and inspects the result. Digits are recognised by drawing candidate glyphs again and
 * comparing dots, so the board must be copied with graphics() before glyphAt() clears the screen.
 */
#include "program/board/problem_board.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/sound.h"
#include "program/board/glyphs.h"
#include "program/problem/problem.h"

using namespace machine;

namespace {

// Stands for a frame with no ink, kept apart from the digit 0, which does have a glyph.
constexpr int Blank = -1;

class ProblemBoardTest : public ::testing::Test {
 protected:
  // Glyphs and Problem are globals that outlive a test, so both start afresh here. The scale has
  // to be set after Glyphs is reset, or the reset would wipe it.
  void SetUp() override {
    startMachine(host);
    setDisplayMode(2);
    Glyphs = GlyphVariables{};
    loadDigitGlyphTable();
    Glyphs.GlyphScale = 1.5f;
    Problem = ProblemVariables{};
  }

  // Fills the digits by division: 357 gives 357 / 100 = 3, 357 / 10 % 10 = 5 and 357 % 10 = 7.
  // Numbers must lie between 0 and 999, since the hundreds are not reduced modulo 10.
  static void setProblem(int minuend, int subtrahend) {
    Problem.Minuend = static_cast<int16_t>(minuend);
    Problem.Subtrahend = static_cast<int16_t>(subtrahend);
    Problem.MinuendHundreds = static_cast<int16_t>(minuend / 100);
    Problem.MinuendTens = static_cast<int16_t>(minuend / 10 % 10);
    Problem.MinuendOnes = static_cast<int16_t>(minuend % 10);
    Problem.SubtrahendHundreds = static_cast<int16_t>(subtrahend / 100);
    Problem.SubtrahendTens = static_cast<int16_t>(subtrahend / 10 % 10);
    Problem.SubtrahendOnes = static_cast<int16_t>(subtrahend % 10);
  }

  // Copies the dots row by row, so dot (x, y) stands at index y * ScreenWidth + x.
  static std::vector<int> graphics() {
    std::vector<int> dots(ScreenWidth * ScreenHeight);
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x) dots[static_cast<size_t>(y * ScreenWidth + x)] = pixel(x, y);
    return dots;
  }

  // The digit whose glyph alone at (x, y) gives what the board shows in its frame,
  // Blank for an empty frame; the screen is cleared on the way.
  static int glyphAt(const std::vector<int>& board, int x, int y) {
    // Cuts out 60 by 80 dots from the glyph's origin. Nothing is clipped, so the whole frame must
    // lie on the screen. Board columns are 120 dots apart and rows at least 100, so neighbouring
    // frames do not overlap.
    auto frameOf = [x, y](const std::vector<int>& dots) {
      std::vector<int> frame;
      for (int v = y; v < y + 80; ++v)
        for (int u = x; u < x + 60; ++u) frame.push_back(dots[static_cast<size_t>(v * ScreenWidth + u)]);
      return frame;
    };
    const std::vector<int> shown = frameOf(board);
    if (shown == std::vector<int>(shown.size(), 0)) return Blank;
    // Draws each digit at the same origin as on the board, so that a match means equal dots and
    // not just a similar shape.
    for (int digit = 0; digit < 10; ++digit) {
      clearScreen();
      drawDigitGlyph(digit, static_cast<float>(x), static_cast<float>(y));
      if (frameOf(graphics()) == shown) return digit;
    }
    return -2;  // ink that is no single digit
  }

  // Columns count from 1, and cells are bytes of the Shift JIS row: a kana or kanji takes two, so
  // the four characters of "一の位の" need 8. The cut comes before the conversion to UTF-8 and must
  // not split a character.
  static std::string rowText(int row, int column, int cells) {
    return sjisToUtf8(textRow(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(cells)));
  }

  // GoogleTest builds a new fixture for each test, so every test has its own host and sound log.
  HeadlessHost host;
};

// Expected digits run from hundreds to ones, with Blank where no glyph may stand.
struct BoardCase {
  int minuend, subtrahend;
  int minuendDigits[3];
  int subtrahendDigits[3];
};

// 764 - 50 must leave the hundreds empty yet show the final 0, while 357 - 105 must keep the 0
// between two digits.
TEST_F(ProblemBoardTest, ProblemShowsEveryMinuendDigitAndNoLeadingZeroOfTheSubtrahend) {
  const BoardCase cases[] = {
      {100, 7, {1, 0, 0}, {Blank, Blank, 7}},
      {764, 50, {7, 6, 4}, {Blank, 5, 0}},
      {357, 105, {3, 5, 7}, {1, 0, 5}},
      {909, 647, {9, 0, 9}, {6, 4, 7}},
  };
  const int columns[] = {300, 420, 540};
  for (const BoardCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.minuend) + " - " + std::to_string(c.subtrahend));
    clearScreen();
    setProblem(c.minuend, c.subtrahend);
    drawProblem();
    const std::vector<int> board = graphics();
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(glyphAt(board, columns[i], 50), c.minuendDigits[i]) << "minuend column " << i;
      EXPECT_EQ(glyphAt(board, columns[i], 150), c.subtrahendDigits[i]) << "subtrahend column " << i;
    }
  }
}

TEST_F(ProblemBoardTest, MinusAndBarAreGreenBoxes) {
  drawMinusAndBar();
  // Both corners of a box belong to it, so the corner dots must be green and the dots one step
  // outside must still be 0.
  const struct {
    int x, y, colour;
  } dots[] = {
      {250, 180, 2}, {280, 185, 2}, {265, 183, 2}, {249, 182, 0}, {281, 182, 0}, {265, 186, 0},
      {270, 250, 2}, {600, 260, 2}, {435, 255, 2}, {269, 255, 0}, {601, 255, 0}, {435, 261, 0},
  };
  for (const auto& d : dots) EXPECT_EQ(pixel(d.x, d.y), d.colour) << d.x << "," << d.y;
}

TEST_F(ProblemBoardTest, AnswerDigitsStandInTheirPlacesUnderTheBar) {
  const struct {
    AnswerPlace place;
    int x;
  } places[] = {{AnswerPlace::Ones, 540}, {AnswerPlace::Tens, 420}, {AnswerPlace::Hundreds, 300}};
  for (const auto& p : places) {
    clearScreen();
    drawAnswerDigit(p.place, 8);
    // One copy serves all three columns, because the first glyphAt() call already clears the digit
    // from the screen.
    const std::vector<int> board = graphics();
    for (const int x : {300, 420, 540}) EXPECT_EQ(glyphAt(board, x, 280), x == p.x ? 8 : Blank) << p.x;
  }
}

struct PromptCase {
  void (*show)();
  int panelColour;
  const char* firstLine;
};

// The screen is deliberately not cleared between cases, so that each panel has to cover the one
// before it.
TEST_F(ProblemBoardTest, PromptPanelNamesTheColumnInBlackAndCoversThePanelBefore) {
  const PromptCase cases[] = {
      {showOnesPrompt, 14, "一の位の"},
      {showTensPrompt, 11, "十の位の"},
      {showHundredsPrompt, 7, "百の位の"},
  };
  // No panel comes before the first, so -1 skips the search for leftover dots there.
  int previousColour = -1;
  for (const PromptCase& c : cases) {
    SCOPED_TRACE(c.firstLine);
    c.show();
    EXPECT_EQ(pixel(40, 10), c.panelColour);
    EXPECT_EQ(pixel(150, 110), c.panelColour);
    EXPECT_EQ(pixel(39, 60), 0);
    EXPECT_EQ(pixel(151, 60), 0);
    EXPECT_EQ(pixel(95, 111), 0);
    if (previousColour >= 0) {
      int left = 0;
      for (int y = 10; y <= 110; ++y)
        for (int x = 40; x <= 150; ++x) left += pixel(x, y) == previousColour;
      EXPECT_EQ(left, 0);
    }
    EXPECT_EQ(rowText(2, 8, 8), c.firstLine);
    EXPECT_EQ(rowText(4, 8, 8), "ひき算を");
    EXPECT_EQ(rowText(6, 8, 10), "しましょう");
    for (const int row : {2, 4, 6}) EXPECT_EQ(textCell(row, 8).colour, 0) << row;
    EXPECT_EQ(textColour(), 7);
    previousColour = c.panelColour;
  }
}

TEST_F(ProblemBoardTest, PromptTextIsShownInFrontOfThePanel) {
  showOnesPrompt();
  std::vector<uint32_t> frame(ScreenWidth * ScreenHeight);
  // pixel() is not enough here: the composed frame shows which of text and panel ends up in front.
  composeFrame(frame.data());
  // The cells of "一の位の": row 2, columns 8 to 15.
  int text = 0, panel = 0;
  for (int y = 16; y < 32; ++y)
    for (int x = 56; x < 120; ++x) {
      const uint32_t dot = frame[static_cast<size_t>(y * ScreenWidth + x)];
      text += dot == Palette[0];
      panel += dot == Palette[14];
    }
  // Both colours must occur in the cells: black for the characters, the panel colour for the
  // ground around them.
  EXPECT_GT(text, 40);
  EXPECT_GT(panel, 40);
}

// Checks both ends of the three strokes and the middle of the first: from (x, 40) to (x + 50, 130)
// the midpoint is (x + 25, 85). The dots just above and below the starts must be free of colour 14
// whether the digit is crossed out or not.
void expectStrokes(int x, bool crossed) {
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(pixel(x, 40 + i) == 14, crossed) << x << " start " << i;
    EXPECT_EQ(pixel(x + 50, 130 + i) == 14, crossed) << x << " end " << i;
  }
  EXPECT_EQ(pixel(x + 25, 85) == 14, crossed) << x << " middle";
  EXPECT_NE(pixel(x, 43), 14);
  EXPECT_NE(pixel(x, 39), 14);
}

TEST_F(ProblemBoardTest, TensBorrowMarkShowsTheReducedTensAndTheTenReceived) {
  // A number is printed with a sign position first, so 735 shows its 2 in column 56. For 705 the
  // "9" is printed as plain text and stands in column 55.
  const struct {
    int minuend;
    int column;
    char digit;
  } cases[] = {{735, 56, '2'}, {705, 55, '9'}, {715, 56, '0'}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.minuend);
    clearScreen();
    // Starts from a colour other than 7, so the check for 7 below proves that the mark sets it.
    setTextColour(3);
    setProblem(c.minuend, 108);
    markTensBorrow();
    EXPECT_EQ(textCell(2, c.column).byte, c.digit);
    EXPECT_EQ(textCell(2, c.column).colour, 6);
    // Nothing else of the mark stands in the row: the sign position, or the blank after "9".
    EXPECT_EQ(textCell(2, c.column == 56 ? 55 : 56).byte, ' ');
    EXPECT_EQ(textCell(8, 66).byte, '1');
    EXPECT_EQ(textCell(8, 66).colour, 4);
    EXPECT_EQ(textCell(8, 50).byte, ' ');
    EXPECT_EQ(textColour(), 7);
    expectStrokes(420, true);
    expectStrokes(300, false);
  }
}

TEST_F(ProblemBoardTest, HundredsBorrowMarkShowsTheReducedHundredsAndTheTenReceived) {
  setProblem(735, 482);
  markHundredsBorrow();
  // The 7 hundreds less the one lent make 6, with the blank sign position in front.
  EXPECT_EQ(rowText(2, 40, 3), " 6 ");
  EXPECT_EQ(textCell(2, 41).colour, 6);
  EXPECT_EQ(textCell(8, 50).byte, '1');
  EXPECT_EQ(textCell(8, 50).colour, 4);
  EXPECT_EQ(textCell(8, 66).byte, ' ');
  EXPECT_EQ(textColour(), 7);
  expectStrokes(300, true);
  expectStrokes(420, false);
}

TEST_F(ProblemBoardTest, DoubleBorrowMarksBothDigitsWithoutATenBeforeTheTens) {
  setProblem(503, 108);
  markDoubleBorrow();
  // In 503 - 108 the zero tens digit receives ten and lends one of them, which leaves 9.
  EXPECT_EQ(textCell(2, 55).byte, '9');
  EXPECT_EQ(textCell(2, 55).colour, 6);
  EXPECT_EQ(rowText(2, 40, 3), " 4 ");
  EXPECT_EQ(textCell(2, 41).colour, 6);
  EXPECT_EQ(textCell(8, 66).byte, '1');
  // The hundreds borrow alone would print a "1" here; the double borrow must not.
  EXPECT_EQ(textCell(8, 50).byte, ' ');
  EXPECT_EQ(textColour(), 7);
  expectStrokes(420, true);
  expectStrokes(300, true);
}

TEST_F(ProblemBoardTest, CompletionCirclesFormOneRedRingOfEightDots) {
  drawCompletionCircles();
  for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
    // Radii 90 to 97 are sampled where the circles cross the axes. A gap between two circles would
    // fail here, and the dots at 89 and 98 bound the ring.
    for (int r = 90; r <= 97; ++r) EXPECT_EQ(pixel(120 + dx * r, 120 + dy * r), 12) << dx << "," << dy << " r " << r;
    EXPECT_EQ(pixel(120 + dx * 89, 120 + dy * 89), 0);
    EXPECT_EQ(pixel(120 + dx * 98, 120 + dy * 98), 0);
  }
}

TEST_F(ProblemBoardTest, StartToneIsTwoTicksAt2000Hz) {
  startTone();
  // Stops the test on an empty log, on which back() would be undefined.
  ASSERT_FALSE(host.soundLog().empty());
  EXPECT_EQ(host.soundLog().back().frequency, 2000);
  EXPECT_NEAR(host.soundLog().back().lengthSeconds, 2 / ClockTicksPerSecond, 1e-9);
}

}  // namespace
