// The drawing of the graphics plane: lines, boxes, circles and arcs, and the
// flood fill. Everything is clipped to the screen.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "machine/numbers.h"
#include "machine/run_time.h"
#include "machine/screen.h"
#include "machine/screen_state_inside.h"

namespace machine {

namespace {

// The old machine took 16-bit coordinates. Anything far beyond that is pulled
// in to this bound, which keeps the clipping arithmetic inside 64 bits and a
// circle's walk short; no figure the program draws comes near it.
constexpr double FarDot = 1 << 20;
constexpr double FullTurn = 6.283185307179586;

struct Dot {
  int64_t x = 0;
  int64_t y = 0;
};

// A single-precision coordinate to its dot, halves to even.
int64_t toDot(float value) {
  if (std::isnan(value)) runtimeError(RuntimeMessage::IllegalArgument);
  return roundHalfEven(std::clamp(static_cast<double>(value), -FarDot, FarDot));
}

uint8_t drawingColour(int colour) {
  if (colour == -1) colour = screenState().textColour;
  if (colour < 0 || colour > 15) runtimeError(RuntimeMessage::IllegalArgument);
  return static_cast<uint8_t>(colour);
}

bool onScreen(int64_t x, int64_t y) { return x >= 0 && x < ScreenWidth && y >= 0 && y < ScreenHeight; }

// The plane's index of a dot on the screen: it is below 640 x 400, so it fits
// a 32-bit size as well.
size_t planeIndex(int64_t x, int64_t y) { return static_cast<size_t>(y) * ScreenWidth + static_cast<size_t>(x); }

void plot(ScreenState& screen, Dot dot, uint8_t colour) {
  if (onScreen(dot.x, dot.y)) screen.plane[planeIndex(dot.x, dot.y)] = colour;
}

int64_t floorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// Both ends drawn. At each step of the major axis the dot is the true
// position rounded like any coordinate, halves to even, so a point on the line
// rounds to a dot of the line and a line drawn either way covers the same dots.
// Only the stretch of the major axis that lies on the screen is walked, at most
// one screen width or height of steps.
void drawLine(ScreenState& screen, Dot from, Dot to, uint8_t colour) {
  const bool steep = std::llabs(to.y - from.y) > std::llabs(to.x - from.x);
  int64_t a1 = steep ? from.y : from.x, b1 = steep ? from.x : from.y;
  int64_t a2 = steep ? to.y : to.x, b2 = steep ? to.x : to.y;
  if (a1 > a2) {
    std::swap(a1, a2);
    std::swap(b1, b2);
  }
  const int64_t majorSize = steep ? ScreenHeight : ScreenWidth;
  const int64_t minorSize = steep ? ScreenWidth : ScreenHeight;
  const int64_t first = std::max<int64_t>(a1, 0);
  const int64_t last = std::min<int64_t>(a2, majorSize - 1);
  if (first > last) return;
  const int64_t da = a2 - a1;
  const int64_t db = b2 - b1;
  if (da == 0) {
    plot(screen, from, colour);
    return;
  }
  // The true minor coordinate at a is b1 + whole + remainder / da, with
  // 0 <= remainder < da carried from step to step; |db| <= da, so one
  // correction a step keeps it in range.
  int64_t whole = floorDiv((first - a1) * db, da);
  int64_t remainder = (first - a1) * db - whole * da;
  for (int64_t a = first; a <= last; ++a) {
    const int64_t below = b1 + whole;
    const bool up = 2 * remainder > da || (2 * remainder == da && (below & 1) != 0);
    const int64_t b = below + (up ? 1 : 0);
    if (b >= 0 && b < minorSize) {
      const int64_t x = steep ? b : a, y = steep ? a : b;
      screen.plane[planeIndex(x, y)] = colour;
    } else if ((db >= 0 && b >= minorSize) || (db <= 0 && b < 0)) {
      break;  // off the screen and moving away from it
    }
    remainder += db;
    if (remainder >= da) {
      remainder -= da;
      ++whole;
    } else if (remainder < 0) {
      remainder += da;
      --whole;
    }
  }
}

void fillBox(ScreenState& screen, Dot corner1, Dot corner2, uint8_t colour) {
  const int64_t left = std::max<int64_t>(std::min(corner1.x, corner2.x), 0);
  const int64_t right = std::min<int64_t>(std::max(corner1.x, corner2.x), ScreenWidth - 1);
  const int64_t top = std::max<int64_t>(std::min(corner1.y, corner2.y), 0);
  const int64_t bottom = std::min<int64_t>(std::max(corner1.y, corner2.y), ScreenHeight - 1);
  if (left > right || top > bottom) return;
  for (int64_t y = top; y <= bottom; ++y) {
    uint8_t* row = screen.plane.data() + y * ScreenWidth;
    std::fill(row + left, row + right + 1, colour);
  }
}

bool adjacent(Dot a, Dot b) { return std::llabs(a.x - b.x) <= 1 && std::llabs(a.y - b.y) <= 1; }
bool operator==(Dot a, Dot b) { return a.x == b.x && a.y == b.y; }

// Draws a curve given dot by dot, each next to the one before, as one
// 8-connected chain, so it has no gap a fill could leak through. A dot made
// needless by its successor (the corner of three dots) is dropped, so the chain
// stays one dot thin. Its first and last dots are always drawn.
class Chain {
 public:
  Chain(ScreenState& screen, Dot first, uint8_t colour) : screen_(screen), colour_(colour), last_(first) {
    plot(screen_, first, colour_);
  }
  void add(Dot dot) {
    if (dot == last_ || (hasPending_ && dot == pending_)) return;
    if (hasPending_ && !adjacent(dot, last_)) {
      plot(screen_, pending_, colour_);
      last_ = pending_;
    }
    pending_ = dot;
    hasPending_ = true;
  }
  void finish() {
    if (hasPending_) plot(screen_, pending_, colour_);
  }

 private:
  ScreenState& screen_;
  uint8_t colour_;
  Dot last_;
  Dot pending_;
  bool hasPending_ = false;
};

// Nearest whole number, halves to even, for |value| below 2^51: adding and
// taking away 1.5 * 2^52 leaves no fraction bits. Inline, where the library's
// rounding is a call; arcs round two values a step.
int64_t nearestWhole(double value) {
  constexpr double Shift = 6755399441055744.0;
  const double shifted = value + Shift;
  return static_cast<int64_t>(shifted - Shift);
}

Dot arcDot(Dot centre, int64_t radius, double cosine, double sine) {
  return {centre.x + nearestWhole(static_cast<double>(radius) * cosine),
          centre.y - nearestWhole(static_cast<double>(radius) * sine)};
}

// The arc from angle start through `sweep` radians counter-clockwise (y grows
// downwards, so angle a lies at x + r cos a, y - r sin a). It steps by less
// than one dot of arc length, so the rounded dots of two steps are always
// neighbours, turning a unit vector by a fixed rotation, and lands exactly on
// the end angle.
void drawArc(ScreenState& screen, Dot centre, int64_t radius, double start, double sweep, uint8_t colour) {
  if (radius == 0) {
    plot(screen, centre, colour);
    return;
  }
  if (centre.x + radius < 0 || centre.x - radius >= ScreenWidth || centre.y + radius < 0 ||
      centre.y - radius >= ScreenHeight)
    return;
  const double r = static_cast<double>(radius);
  const auto steps = static_cast<int64_t>(std::ceil(sweep * r / 0.9));
  Chain chain(screen, arcDot(centre, radius, std::cos(start), std::sin(start)), colour);
  if (steps > 0) {
    const double turn = sweep / static_cast<double>(steps);
    const double turnCos = std::cos(turn), turnSin = std::sin(turn);
    double c = std::cos(start), s = std::sin(start);
    for (int64_t i = 1; i < steps; ++i) {
      const double nextC = c * turnCos - s * turnSin;
      s = s * turnCos + c * turnSin;
      c = nextC;
      chain.add(arcDot(centre, radius, c, s));
    }
    const double end = start + sweep;
    chain.add(arcDot(centre, radius, std::cos(end), std::sin(end)));
  }
  chain.finish();
}

int64_t toRadius(float radius) {
  const int64_t dots = toDot(radius);
  if (dots < 0) runtimeError(RuntimeMessage::IllegalArgument);
  return dots;
}

// Not one of the sixteen colours: a fill whose colour differs from its border
// paints with it first, so the dots it has filled are closed to it like the
// border, and puts in the fill colour at the end.
constexpr uint8_t FilledMark = 16;

struct FillSeed {
  int index;        // y * ScreenWidth + x
  int parentLeft;   // the filled run of the row it was found from, as indices
  int parentRight;  // of the seed's own row (none for the first seed)
  int parentStep;   // +ScreenWidth or -ScreenWidth: where that row lies
};

// A scanline fill: each seed grows to its whole open run of the row, filled at
// once; the rows above and below get one seed per open run beside it. The row
// a seed came from needs looking at only beyond the run it came from.
void floodFill(ScreenState& screen, int seed, uint8_t fill, uint8_t border) {
  static std::vector<FillSeed> seeds;
  uint8_t* plane = screen.plane.data();
  const uint8_t paintWith = fill == border ? fill : FilledMark;
  const auto open = [plane, border](int i) { return plane[i] != border && plane[i] != FilledMark; };
  const auto seedRuns = [&](int from, int to, int rowStep) {
    for (int i = from; i <= to;) {
      while (i <= to && !open(i)) ++i;
      if (i > to) break;
      seeds.push_back({i, from, to, -rowStep});
      while (i <= to && open(i)) ++i;
    }
  };
  int top = seed / ScreenWidth, bottom = top;

  seeds.clear();
  seeds.push_back({seed, 1, 0, ScreenWidth});
  while (!seeds.empty()) {
    const FillSeed s = seeds.back();
    seeds.pop_back();
    if (!open(s.index)) continue;
    const int row = s.index / ScreenWidth;
    const int rowStart = row * ScreenWidth;
    int left = s.index, right = s.index;
    while (left > rowStart && open(left - 1)) --left;
    while (right < rowStart + ScreenWidth - 1 && open(right + 1)) ++right;
    std::fill(plane + left, plane + right + 1, paintWith);
    top = std::min(top, row);
    bottom = std::max(bottom, row);
    const bool firstSeed = s.parentLeft > s.parentRight;
    for (const int step : {-ScreenWidth, ScreenWidth}) {
      const int next = rowStart + step;
      if (next < 0 || next >= ScreenWidth * ScreenHeight) continue;
      if (firstSeed || step != s.parentStep) {
        seedRuns(left + step, right + step, step);
      } else {
        seedRuns(left + step, std::min(right, s.parentLeft - 1) + step, step);
        seedRuns(std::max(left, s.parentRight + 1) + step, right + step, step);
      }
    }
  }
  if (paintWith == FilledMark)
    std::replace(plane + top * ScreenWidth, plane + (bottom + 1) * ScreenWidth, FilledMark, fill);
}

}  // namespace

void line(float x1, float y1, float x2, float y2, int colour, LineKind kind) {
  const uint8_t c = drawingColour(colour);
  const Dot a{toDot(x1), toDot(y1)}, b{toDot(x2), toDot(y2)};
  ScreenState& screen = screenState();
  switch (kind) {
    case LineKind::Plain: drawLine(screen, a, b, c); break;
    case LineKind::Box:
      drawLine(screen, {a.x, a.y}, {b.x, a.y}, c);
      drawLine(screen, {b.x, a.y}, {b.x, b.y}, c);
      drawLine(screen, {b.x, b.y}, {a.x, b.y}, c);
      drawLine(screen, {a.x, b.y}, {a.x, a.y}, c);
      break;
    case LineKind::FilledBox: fillBox(screen, a, b, c); break;
  }
  screen.changed = true;
}

void circle(float x, float y, float radius, int colour) {
  const uint8_t c = drawingColour(colour);
  ScreenState& screen = screenState();
  drawArc(screen, {toDot(x), toDot(y)}, toRadius(radius), 0.0, FullTurn, c);
  screen.changed = true;
}

void circle(float x, float y, float radius, int colour, float start, float end) {
  const uint8_t c = drawingColour(colour);
  if (!std::isfinite(start) || !std::isfinite(end)) runtimeError(RuntimeMessage::IllegalArgument);
  double sweep = static_cast<double>(end) - static_cast<double>(start);
  if (sweep < 0) sweep += FullTurn;  // passes through angle 0
  ScreenState& screen = screenState();
  drawArc(screen, {toDot(x), toDot(y)}, toRadius(radius), start, std::min(sweep, FullTurn), c);
  screen.changed = true;
}

void paint(float x, float y, int fillColour, int borderColour) {
  const uint8_t fill = drawingColour(fillColour);
  const uint8_t border = borderColour == -1 ? fill : drawingColour(borderColour);
  const int64_t seedX = toDot(x), seedY = toDot(y);
  if (!onScreen(seedX, seedY)) return;
  ScreenState& screen = screenState();
  const auto seed = static_cast<int>(seedY * ScreenWidth + seedX);
  if (screen.plane[seed] == border) return;
  floodFill(screen, seed, fill, border);
  screen.changed = true;
}

int pixel(int x, int y) {
  if (!onScreen(x, y)) return 0;
  return screenState().plane[planeIndex(x, y)];
}

}  // namespace machine
