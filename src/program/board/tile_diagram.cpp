/*
 * Draws a place-value table with the minuend as tiles and the subtrahend as a text row beneath.
 * Digits come from Problem and tile positions from Tiles, whose HundredsCursor also counts the
 * squares as they are drawn. Splitting the five-block paints over existing tiles, so the minuend
 * must already be on the screen.
 */
#include "program/board/tile_diagram.h"

#include <utility>

#include "machine/numbers.h"
#include "machine/screen.h"
#include "program/board/tile_shapes.h"
#include "program/problem/problem.h"
#include "program/timing/pace.h"

using namespace machine;

void drawTileTable() {
  line(1, 155, 240, 183, 14, LineKind::Box);
  for (const float x : {1.0F, 120.0F, 200.0F, 240.0F}) plainLine(x, 155, x, 380, 14);
}

void printPlaceHeadings() {
  locate(11, 8);
  printText("百"_sj + "          十"_sj + "      一"_sj, End::LineEnd);
}

Text toFullWidthDigit(const Text& digit) {
  if (digit.empty()) return Text("   ");
  // Each full-width digit takes 3 bytes in UTF-8, so "7" starts at byte 21.
  return utf8ToSjis(std::string("０１２３４５６７８９").substr(static_cast<size_t>(digit[0] - '0') * 3, 3));
}

void printSubtrahendRow() {
  locate(24, 3);
  printText("－"_sj, End::LineEnd);
  const Text text = numberText(Problem.Subtrahend);
  Text hundreds, tens, ones;
  // The text has a sign position in front: 205 gives size 4, with digits from index 1. Places left
  // empty print as blanks.
  if (text.size() == 4) {
    hundreds = text.substr(1, 1);
    tens = text.substr(2, 1);
    ones = text.substr(3, 1);
  } else if (text.size() == 3) {
    tens = text.substr(1, 1);
    ones = text.substr(2, 1);
  } else {
    ones = text.substr(1, 1);
  }
  locate(24, 9);
  printText(toFullWidthDigit(hundreds), End::LineEnd);
  locate(24, 20);
  printText(toFullWidthDigit(tens), End::LineEnd);
  locate(24, 29);
  printText(toFullWidthDigit(ones), End::LineEnd);
}

namespace {

// Below the heading row, inside the table's lines.
void clearTableBody() {
  for (const auto& [left, right] : {std::pair{2.0F, 119.0F}, {121.0F, 199.0F}, {201.0F, 239.0F}})
    filledBox(left, 184, right, ScreenHeight - 1, 0);
}

}  // namespace

void drawMinuendTiles() {
  const auto [ox, oy, u] = TileGeometry::current();
  // A second request in the same problem finds the tiles that the animations
  // brought in still standing; the minuend alone must show.
  clearTableBody();
  Tiles.HundredsCursor = 0;
  do {
    drawHundredsSquare(Tiles.HundredsCursor);
    if (Tiles.HundredsCursor > 4) drawHundredsSquare(Tiles.HundredsCursor, 2);
    Tiles.HundredsCursor = static_cast<int16_t>(Tiles.HundredsCursor + 1);
  } while (Tiles.HundredsCursor < Problem.MinuendHundreds);
  for (int k = 0; k < Problem.MinuendTens; ++k) {
    drawTensBar(k);
    // From the fifth bar on, one tile over units 13 to 18 hides the edges between bars 0 to 4.
    if (k >= 4) drawTile(ox + 13 * u, oy, ox + 18 * u, oy + 10 * u);
  }
  for (int k = 0; k < Problem.MinuendOnes; ++k) {
    drawOnesTile(k);
    if (k == 4) drawTile(ox + 28 * u, oy + 5 * u, ox + 29 * u, oy + 10 * u);
  }
}

void splitTensFive() {
  // Four bars suffice: the strip of the five-block still visible on their right is the fifth.
  for (int k = 0; k <= 3; ++k) {
    drawTensBar(k);
    drawTileTable();
  }
  animationPause();
}
