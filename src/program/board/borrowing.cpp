#include "program/board/borrowing.h"

#include "machine/screen.h"
#include "program/board/problem_board.h"
#include "program/board/tile_diagram.h"
#include "program/board/tile_shapes.h"
#include "program/problem/problem.h"
#include "program/timing/pace.h"

using namespace machine;

namespace {

float f(int value) { return static_cast<float>(value); }
int whole(float value) { return static_cast<int>(value); }

// The offset below the table of the ten bars made from one hundreds square.
float newTensRowOffset(float u) { return f(5 * (Problem.MinuendHundreds - 1)) + 10 * u + 5; }

// The borrowed ten as ten ones tiles in the new ones column, `shift` lower than the table.
void drawNewOnesColumn(float shift) {
  const auto [ox, oy, u] = TileGeometry::current();
  for (int k = 0; k <= 9; ++k) {
    drawTile(ox + 26 * u, oy + shift + f(10 - k) * u, ox + 27 * u, oy + shift + f(9 - k) * u);
    if (k == 4) drawTile(ox + 26 * u, oy + shift + 5 * u, ox + 27 * u, oy + shift + 10 * u);
  }
  animationPause();
}

// Takes the subtrahend's ones out of the new ones column: up when they are
// five or fewer (the five-block stays), down otherwise.
void takeOnesFromNewColumn(float shift, int tableRedrawsUntil, int barRedrawsFrom, int barRedrawsUntil) {
  const auto [ox, oy, u] = TileGeometry::current();
  const int sO = Problem.SubtrahendOnes;
  const float y = oy + shift;
  for (int s = 0; s <= 399; ++s) {
    if (sO <= 5) {
      const float bottom = y + f(sO) * u - f(s) - 1;
      filledBox(ox + 26 * u, y - f(s) - 1, ox + 27 * u, bottom, 9);
      plainLine(ox + 26 * u, bottom, ox + 27 * u, bottom, 0);
      if (s < tableRedrawsUntil) drawTileTable();
      if (s > barRedrawsFrom && s < barRedrawsUntil) drawMinusAndBar();
    } else {
      const float top = y + f(10 - sO) * u + f(s) + 1;
      filledBox(ox + 26 * u, top, ox + 27 * u, y + 10 * u + f(s) + 1, 9);
      plainLine(ox + 26 * u, top, ox + 27 * u, top, 0);
    }
    animationStep();
  }
}

}  // namespace

void borrowFromTens() {
  const auto [ox, oy, u] = TileGeometry::current();
  const int mT = Problem.MinuendTens;
  markTensBorrow();
  if (mT == 5) {
    for (int k = 0; k <= 3; ++k) drawTensBar(k);
    animationPause();
  }
  // The last bar travels right into the new ones column.
  const float e = mT > 1 ? 1 : 0;
  for (int s = 0; s < whole(f(14 - mT) * u); ++s) {
    const float left = ox + f(12 + mT) * u + f(s) + e;
    filledBox(left, oy, ox + f(13 + mT) * u + f(s) + e, oy + 10 * u, 9);
    plainLine(left, oy, left, oy + 10 * u, 0);
    drawTileTable();
    animationStep();
  }
  drawTileTable();
  drawNewOnesColumn(0);
  takeOnesFromNewColumn(0, 70, 70, 100);
}

void breakHundred() {
  const auto [ox, oy, u] = TileGeometry::current();
  const int mH = Problem.MinuendHundreds;
  const float L = ox - f(5 * (mH - 1));
  const float T = oy + f(5 * (mH - 1));
  const bool A =
      10 * Problem.MinuendTens + Problem.MinuendOnes < 10 * Problem.SubtrahendTens + Problem.SubtrahendOnes && mH == 1;
  if (mH > 5)
    for (int k = 4; k <= mH - 1; ++k) drawHundredsSquare(k);
  animationPause();
  // The front square slides down by its own height.
  for (int s = 0; s < whole(10 * u); ++s) {
    plainLine(ox - f(5 * mH) - 50, T + f(s), A ? L + 10 * u + 2 : L + 10 * u - 9, T + f(s), 0);
    if (!A) plainLine(L + 5, T + f(s) - 1, L + 10 * u + 4, T + f(s) - 1, 9);
    plainLine(L, T + 10 * u + f(s), L + 10 * u, T + 10 * u + f(s), 9);
    drawTileTable();
    animationStep();
  }
  filledBox(L, T + 10 * u - 5, L + 10 * u, T + 20 * u - 5, 9);
  for (int t = 0; t <= whole(u) + 4; ++t) {
    plainLine(L, T + 10 * u - 6 + f(t), L + 10 * u + 5, T + 10 * u - 6 + f(t), 0);
    plainLine(L, T + 20 * u - 5 + f(t), L + 10 * u, T + 20 * u - 5 + f(t), 9);
    drawTileTable();
    animationStep();
  }
  if (mH != 1) {
    drawTile(L, T + 11 * u, L + 10 * u, T + 21 * u);
    animationPause();
    for (int k = 0; k <= mH - 2; ++k) drawHundredsSquare(k);
  }
  animationPause();
  filledBox(L, T + 11 * u, L + 10 * u, T + 21 * u, 9);
  // Then right into the tens column, below the minuend's bars.
  for (int v = 0; L + f(v) < ox + 13 * u; ++v) {
    filledBox(L + f(v), T + 10 * u + 5, L + 10 * u + f(v), T + 20 * u + 5, 9);
    plainLine(L + f(v) - 1, T + 10 * u - 2, L + f(v) - 1, T + 20 * u + 7, 0);
    drawTileTable();
    animationStep();
  }
  const float r = newTensRowOffset(u);
  line(ox + 13 * u, oy + r, ox + 23 * u, oy + r + 10 * u, 7, LineKind::Box);
  animationPause();
  for (int k = 0; k <= 9; ++k) {
    line(ox + 13 * u + f(k) * u, oy + r, ox + 14 * u + f(k) * u, oy + r + 10 * u, 7, LineKind::Box);
    if (k > 4) drawTile(ox + 13 * u, oy + r, ox + 18 * u, oy + r + 10 * u);
  }
  animationPause();
}

void borrowThroughHundreds() {
  const auto [ox, oy, u] = TileGeometry::current();
  breakHundred();
  const float r = newTensRowOffset(u);
  // The last bar of the new row goes on into the new ones column.
  for (int s = 0; s < whole(4 * u); ++s) {
    const float left = ox + 22 * u + f(s) + 1;
    filledBox(left, oy + r, ox + 23 * u + f(s) + 1, oy + r + 10 * u, 9);
    plainLine(left, oy + r, left, oy + r + 10 * u, 0);
    drawTileTable();
    animationStep();
  }
  drawTileTable();
  markDoubleBorrow();
  line(ox + 26 * u, oy + r, ox + 27 * u, oy + r + 10 * u, 7, LineKind::Box);
  animationPause();
  line(ox + 26 * u, oy + r, ox + 27 * u, oy + r + 10 * u, 0, LineKind::Box);
  drawNewOnesColumn(r);
  takeOnesFromNewColumn(r, 150, 150, 250);
}

void borrowHundredForTens() {
  const auto [ox, oy, u] = TileGeometry::current();
  const int sT = Problem.SubtrahendTens;
  markHundredsBorrow();
  breakHundred();
  const float r = newTensRowOffset(u);
  // The subtrahend's tens leave the new row downwards: the first ones when
  // they take the five-block, else the last ones.
  for (int s = 0; s <= 199; ++s) {
    const float top = oy + r + f(s);
    if (sT >= 6) {
      filledBox(ox + 13 * u - 1, top, ox + f(13 + sT) * u - 1, top + 10 * u, 9);
      plainLine(ox + 13 * u - 1, top, ox + f(13 + sT) * u - 1, top, 0);
    } else {
      filledBox(ox + f(23 - sT) * u + 1, top, ox + 23 * u + 1, top + 10 * u, 9);
      plainLine(ox + f(23 - sT) * u + 1, top, ox + 23 * u + 1, top, 0);
    }
    animationStep();
  }
}
