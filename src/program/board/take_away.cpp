/*
 * Animates the removal of ones, tens and hundreds from the tile diagram. Slides advance one dot a
 * step: tile colour is painted on ahead, a line in colour 0 wipes the trailing edge, and
 * animationStep() sets the pace, so the loop counts fix the duration. Digits come from Problem,
 * origin and unit from TileGeometry. The column's tiles must already stand, with any borrow done,
 * and the hundreds also count down Tiles.HundredsCursor.
 */
#include "program/board/take_away.h"

#include "machine/sound.h"
#include "program/board/problem_board.h"
#include "program/board/tile_diagram.h"
#include "program/board/tile_shapes.h"
#include "program/problem/problem.h"
#include "program/timing/pace.h"

using namespace machine;

namespace {

float f(int value) { return static_cast<float>(value); }
int whole(float value) { return static_cast<int>(value); }

void splitOnesFive() {
  for (int k = 0; k <= 3; ++k) drawOnesTile(k);
  animationPause();
}

// The tens of the subtrahend slide down out of a tens column holding t bars.
void takeAwayTensFrom(int t, bool afterBorrow) {
  const auto [ox, oy, u] = TileGeometry::current();
  const int mT = Problem.MinuendTens;
  const int n = Problem.SubtrahendTens;
  if (n != 0) {
    // 362 - 45 splits twice: 6 tens have lent one, and 6 - 4 is under 5. For 881 - 36, 8 - 3 is
    // still 5, so only the third test notices that the lent bar leaves 7 - 3 = 4.
    if (Problem.SubtrahendOnes > Problem.MinuendOnes && mT == 6) splitTensFive();
    if (mT >= 5 && n < 5 && mT - n < 5) splitTensFive();
    if (afterBorrow && mT >= 7 && n < 5 && t - n == 4) splitTensFive();
    const bool lastBars = mT > 5 && n < 5 && t - n >= 5;  // the five-block stays
    // While bars remain, the box ends a dot early to spare the outline of the first one that
    // stays.
    const float e = t - n > 0 ? 1 : 0;
    // 891 - 36 has t = 8 and n = 3, so units 18 to 21 move, right of the five-block. Otherwise the
    // leftmost n bars go.
    const float left = lastBars ? ox + f(13 + t - n) * u + 1 : ox + 13 * u - e;
    const float right = lastBars ? ox + f(13 + t) * u + 1 : ox + f(13 + n) * u - e;
    for (int s = 0; s <= 199; ++s) {
      filledBox(left, oy + f(s), right, oy + 10 * u + f(s), 9);
      plainLine(left, oy + f(s), right, oy + f(s), 0);
      animationStep();
    }
  }
  // Outside the test of n, so the bells ring even when there are no tens to take.
  beep();
  beep();
}

}  // namespace

void takeAwayOnes() {
  const auto [ox, oy, u] = TileGeometry::current();
  const int mO = Problem.MinuendOnes;
  const int sO = Problem.SubtrahendOnes;
  if (sO == 0) return;
  // 386 - 2 leaves 4 ones, too few for a whole five-block, so it is split first. 389 - 3 leaves 6
  // and needs no split.
  if (sO < 5 && mO > 5 && mO - sO < 5) splitOnesFive();
  if (mO == 5 && sO > 0) splitOnesFive();
  const float e = sO != mO ? 1 : 0;
  if (sO < 5 && mO > 5 && mO - sO >= 5) {
    // The top tiles go up; the five-block stays.
    for (int s = 0; s <= 399; ++s) {
      const float bottom = oy + f(10 - mO + sO) * u - f(s) - e;
      filledBox(ox + 28 * u, oy + f(10 - mO) * u - f(s) - e, ox + 29 * u, bottom, 9);
      plainLine(ox + 28 * u, bottom, ox + 29 * u, bottom, 0);
      // The table and then the minus sign and bar are drawn again while the tiles rise, to restore
      // what the slide wipes.
      if (s < 70) drawTileTable();
      if (s > 70 && s < 100) drawMinusAndBar();
      animationStep();
    }
    return;
  }
  // The bottom tiles go down together.
  for (int s = 0; s <= 199; ++s) {
    filledBox(ox + 28 * u, oy + f(11 - sO) * u + f(s) + e, ox + 29 * u, oy + 10 * u + f(s) + e, 9);
    const float top = oy + f(10 - sO) * u + f(s) + e;
    plainLine(ox + 28 * u, top, ox + 29 * u, top, 0);
    animationStep();
  }
}

void takeAwayTens() { takeAwayTensFrom(Problem.MinuendTens, false); }

void takeAwayTensAfterBorrow() { takeAwayTensFrom(Problem.MinuendTens - 1, true); }

void takeAwayTensAfterDoubleBorrow() {
  const auto [ox, oy, u] = TileGeometry::current();
  const int n = Problem.SubtrahendTens;
  // Offset of the new tens row below oy: for 305 with u = 6 it is 5 * 2 + 60 + 5 = 75.
  const float r = f(5 * (Problem.MinuendHundreds - 1)) + 10 * u + 5;
  const float e = n == 9 ? 0 : 1;
  for (int s = 0; s <= 399; ++s) {
    const float top = oy + r + f(s);
    // The row's nine bars span units 13 to 22. Fewer than five leave from the right end, five or
    // more from the left.
    if (n < 5) {
      filledBox(ox + f(22 - n) * u + 1, top, ox + 22 * u + 1, top + 10 * u, 9);
      plainLine(ox + f(22 - n) * u + 1, top, ox + 22 * u + 1, top, 0);
    } else {
      filledBox(ox + 13 * u - e, top, ox + f(13 + n) * u - e, top + 10 * u, 9);
      plainLine(ox + 13 * u - 2, top, ox + f(13 + n) * u - e, top, 0);
    }
    drawTileTable();
    animationStep();
  }
}

void takeAwayHundreds() {
  const auto [ox, oy, u] = TileGeometry::current();
  const int mH = Problem.MinuendHundreds;
  // One hundred is already gone if the lower two digits needed a borrow, as in 235 - 150, where 35
  // < 50.
  const int lent =
      10 * Problem.MinuendTens + Problem.MinuendOnes < 10 * Problem.SubtrahendTens + Problem.SubtrahendOnes ? 1 : 0;
  const int difference = Problem.Minuend - Problem.Subtrahend;
  if (mH > 5) {
    for (int k = 4; k <= mH - lent - 1; ++k) drawHundredsSquare(k);
    animationPause();
  }
  // Moves the cursor to the front square. For 735 - 200 it goes from 7 to 6, and the loop then
  // makes it 5 and 4.
  Tiles.HundredsCursor = static_cast<int16_t>(Tiles.HundredsCursor - (lent + 1));
  for (int taken = 0; taken < Problem.SubtrahendHundreds; ++taken) {
    Tiles.HundredsCursor = static_cast<int16_t>(Tiles.HundredsCursor - 1);
    const float K = Tiles.HundredsCursor;  // the square behind the moving one
    // The front square slides down in front of the ones behind it, restoring them...
    const int restore = difference < 100 && Tiles.HundredsCursor == -1 ? 0 : 9;
    // Cursor -1 means no square stands behind, so the uncovered rows are cleared and not repainted
    // as tile.
    for (int s = 0; s < whole(10 * u); ++s) {
      plainLine(ox - 5 * K - 11, oy + 5 * K + 2 + f(s), ox - 5 * K + 10 * u - 1, oy + 5 * K + 2 + f(s), 0);
      plainLine(ox - 5 * K, oy + 5 * K + 1 + f(s), ox - 5 * K + 10 * u - 1, oy + 5 * K + 1 + f(s), restore);
      plainLine(ox - 5 * K - 5, oy + 5 * K + 10 * u + 1 + f(s), ox - 5 * K + 9 * u - 1, oy + 5 * K + 10 * u + 1 + f(s),
                9);
      animationStep();
    }
    // ...and on below the bottom of the screen.
    for (int t = 0; t <= whole(26 * u) + 7; ++t) {
      filledBox(ox - 5 * K - 5, oy + 5 * K + 20 * u + f(t), ox - 5 * K + 9 * u - 1, oy + 5 * K + 20 * u + 2 + f(t), 9);
      plainLine(ox - 5 * K - 8, oy + 5 * K + 10 * u + 2 + f(t), ox - 5 * K + 10 * u, oy + 5 * K + 10 * u + 2 + f(t), 0);
      animationStep();
    }
  }
  // Repaints the squares that stay, rising k last in front: a difference of 735 gives five in
  // colour 9 and two in colour 2.
  if (difference >= 100)
    for (int k = 0; k < difference / 100; ++k) drawHundredsSquare(k, k < 5 ? 9 : 2);
}
