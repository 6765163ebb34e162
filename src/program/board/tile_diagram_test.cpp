// The tile diagram drawn for a minuend: the squares with their colours, the
// five-blocks, the subtrahend row under the table and the hundreds counter.
#include "program/board/tile_diagram.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "machine/screen.h"
#include "program/problem/problem.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

constexpr int OriginX = 50, OriginY = 200, Unit = 6;

class TileDiagram : public TestMachine {
 protected:
  TileDiagram() {
    setDisplayMode(2);
    Tiles = TileVariables{OriginX, OriginY, Unit, 0};
  }
  static void pose(int16_t minuend, int16_t subtrahend) {
    Problem.Minuend = minuend;
    Problem.Subtrahend = subtrahend;
    splitProblemDigits();
  }
};

// One character per item: the colour at a spot, 0 to 9 (10 and more do not occur here).
std::string colours(int count, int (*spot)(int k, int& y)) {
  std::string seen;
  for (int k = 0; k < count; ++k) {
    int y = 0;
    const int x = spot(k, y);
    seen += static_cast<char>('0' + pixel(x, y));
  }
  return seen;
}

// The top strip of square k, which no square in front of it covers.
int squareFill(int k, int& y) {
  y = OriginY + 5 * k + 2;
  return OriginX - 5 * k + 30;
}
// Outline crossings down x = ox + 5, which passes through every square and
// along none of their sides: the top edge of each, and the bottom of the front one.
int squareEdges() {
  int edges = 0;
  for (int y = OriginY - 10; y < ScreenHeight; ++y)
    edges += pixel(OriginX + 5, y) == 7 && pixel(OriginX + 5, y - 1) != 7;
  return edges;
}
// The edge between tens bars k and k + 1, half-way down.
int tensEdge(int k, int& y) {
  y = OriginY + 5 * Unit;
  return OriginX + (14 + k) * Unit;
}
// The edge on top of ones tile k, at its middle.
int onesEdge(int k, int& y) {
  y = OriginY + (9 - k) * Unit;
  return OriginX + 28 * Unit + Unit / 2;
}

TEST_F(TileDiagram, DrawsTheMinuendWithItsColoursAndFiveBlocks) {
  struct Case {
    int16_t minuend;
    const char* squares;  // fill of each square, from the back
    const char* tens;     // edges right of bars 0 to 9: 7 an outline, 9 inside a five-block, 0 none
    const char* ones;     // edges on top of tiles 0 to 9
  };
  const Case cases[] = {
      {100, "9", "0000000000", "0000000000"},          // one square, nothing else
      {999, "999992222", "9999777770", "9999777770"},  // five filled 9, four filled 2
      {155, "9", "9999700000", "9999700000"},          // the five-block alone
      {144, "9", "7777000000", "7777000000"},          // four single items, no block
      {560, "99999", "9999770000", "0000000000"},     {607, "999992", "0000000000", "9999777000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.minuend);
    clearScreen();
    pose(c.minuend, 1);
    drawTileTable();
    drawMinuendTiles();
    const std::string squares = c.squares;
    EXPECT_EQ(colours(static_cast<int>(squares.size()), squareFill), squares);
    EXPECT_EQ(squareEdges(), static_cast<int>(squares.size()) + 1) << "one top edge for each square, one bottom edge";
    EXPECT_EQ(colours(10, tensEdge), c.tens);
    EXPECT_EQ(colours(10, onesEdge), c.ones);
    EXPECT_EQ(Tiles.HundredsCursor, c.minuend / 100);
  }
}

TEST_F(TileDiagram, TheFrontSquareShowsItsColourWhole) {
  for (const int16_t minuend : {int16_t{500}, int16_t{600}, int16_t{999}}) {
    SCOPED_TRACE(minuend);
    clearScreen();
    pose(minuend, 1);
    drawMinuendTiles();
    const int front = minuend / 100 - 1;
    const int x = OriginX - 5 * front, y = OriginY + 5 * front;
    EXPECT_EQ(pixel(x + 30, y + 30), front < 5 ? 9 : 2);
    EXPECT_EQ(pixel(x, y + 30), 7);
    EXPECT_EQ(pixel(x + 30, y + 10 * Unit), 7);
  }
}

TEST_F(TileDiagram, SplittingTheTensFiveLeavesSingleBars) {
  pose(375, 1);
  drawTileTable();
  drawMinuendTiles();
  splitTensFive();
  EXPECT_EQ(colours(10, tensEdge), "7777777000");
}

TEST_F(TileDiagram, TheTableHasItsHeadingRowAndFourLines) {
  drawTileTable();
  for (const int x : {1, 120, 200, 240})
    for (const int y : {155, 183, 300, 380}) EXPECT_EQ(pixel(x, y), 14) << x << "," << y;
  EXPECT_EQ(pixel(60, 155), 14);
  EXPECT_EQ(pixel(60, 183), 14);
  EXPECT_EQ(pixel(60, 380), 0) << "the table has no bottom line";
  EXPECT_EQ(pixel(1, 381), 0);
  printPlaceHeadings();
  // Over the hundreds, tens and ones columns: at text columns 8, 20 and 28.
  const Text headings = textRow(11);
  EXPECT_EQ(headings.substr(7, 2), "百"_sj);
  EXPECT_EQ(headings.substr(19, 2), "十"_sj);
  EXPECT_EQ(headings.substr(27, 2), "一"_sj);
}

TEST_F(TileDiagram, WritesTheSubtrahendFullWidthUnderEachColumn) {
  struct Case {
    int16_t subtrahend;
    const char *hundreds, *tens, *ones;  // at columns 9, 20 and 29
  };
  const Case cases[] = {
      {7, "   ", "   ", "７"},
      {50, "   ", "５", "０"},
      {205, "２", "０", "５"},  // a tens zero inside the number is written
      {999, "９", "９", "９"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.subtrahend);
    clearScreen();
    pose(999, c.subtrahend);
    printSubtrahendRow();
    const Text row = textRow(24);
    EXPECT_EQ(row.substr(2, 2), "－"_sj);
    for (const auto& [column, text] : {std::pair{9, c.hundreds}, {20, c.tens}, {29, c.ones}}) {
      const Text expected = utf8ToSjis(text);
      EXPECT_EQ(row.substr(static_cast<size_t>(column - 1), expected.size()), expected) << "column " << column;
    }
  }
}

TEST(FullWidthDigit, TurnsEachDigitAndTheEmptyText) {
  const char* const wide[] = {"０", "１", "２", "３", "４", "５", "６", "７", "８", "９"};
  for (int d = 0; d <= 9; ++d)
    EXPECT_EQ(toFullWidthDigit(Text::fromBytes(std::string(1, static_cast<char>('0' + d)))), utf8ToSjis(wide[d]));
  EXPECT_EQ(toFullWidthDigit(Text()), Text("   "));
}

}  // namespace
