/*
 * Draws lines, boxes, arcs and fills on the shared graphics plane and checks the dots they leave.
 * The plane, the text colour and the changed flag are global state, so the fixture resets them
 * before a test, and loops reset them again between cases that must start clean. Expected dots
 * come from separate arithmetic in the tests: the true line equation, rounded sines and cosines,
 * dot counts worked out by hand, and a plain breadth-first fill. Results are read back through
 * pixel or from the whole plane.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <utility>
#include <vector>

#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/screen_state_inside.h"

using namespace machine;

namespace {

using Plane = std::array<uint8_t, ScreenWidth * ScreenHeight>;

class GraphicsTest : public ::testing::Test {
 protected:
  void SetUp() override { blank(); }

  // Colour 0 stands for an untouched dot, so shapes are drawn in other colours and counted by
  // them. Clearing the changed flag lets a later check show that the drawing call itself set it,
  // and restoring text colour 7 undoes what a test may have set.
  static void blank() {
    screenState().plane.fill(0);
    screenState().textColour = 7;
    screenState().changed = false;
  }
  // This refers to the live plane, which the next blank() wipes. A test that compares two drawings
  // has to copy it into a Plane of its own.
  static const Plane& plane() { return screenState().plane; }
  static int count(int colour) {
    return static_cast<int>(std::count(plane().begin(), plane().end(), static_cast<uint8_t>(colour)));
  }
  // The dots of `colour` as (x, y).
  static std::vector<std::pair<int, int>> dotsOf(int colour) {
    std::vector<std::pair<int, int>> dots;
    for (int y = 0; y < ScreenHeight; ++y)
      for (int x = 0; x < ScreenWidth; ++x)
        if (pixel(x, y) == colour) dots.emplace_back(x, y);
    return dots;
  }
};

// --- lines and boxes ---------------------------------------------------------

TEST_F(GraphicsTest, FilledBoxBeyondTheBottomStopsAtTheLastRow) {
  line(400, 280, 600, 500, 5, LineKind::FilledBox);
  // Both edges belong to the box: columns 400 to 600 are 201 dots. The rows would run from 280 to
  // 500 but stop at 399, which leaves 120.
  EXPECT_EQ(count(5), 201 * 120);
  EXPECT_EQ(pixel(400, 280), 5);
  EXPECT_EQ(pixel(600, 399), 5);
  EXPECT_EQ(pixel(399, 280), 0);
  EXPECT_EQ(pixel(601, 399), 0);
  EXPECT_EQ(pixel(500, 279), 0);
  EXPECT_TRUE(screenState().changed);
}

TEST_F(GraphicsTest, BoxCornersInEitherOrderDrawTheSame) {
  struct Corners {
    float x1, y1, x2, y2;
  };
  const Corners orders[] = {{10, 20, 50, 40}, {50, 40, 10, 20}, {50, 20, 10, 40}, {10, 40, 50, 20}};
  for (const LineKind kind : {LineKind::Box, LineKind::FilledBox}) {
    Plane first{};
    for (const Corners& c : orders) {
      blank();
      line(c.x1, c.y1, c.x2, c.y2, 3, kind);
      // The first order drawn becomes the pattern for the other three. It is stored as a copy
      // because blank() clears the plane before each order.
      if (&c == &orders[0]) first = plane();
      EXPECT_EQ(plane(), first) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2;
    }
    const bool filled = kind == LineKind::FilledBox;
    // The filled box is 41 columns by 21 rows. The outline has two rows of 41 and two columns of
    // 19, since the corners are already counted in the rows: 120 dots.
    EXPECT_EQ(count(3), filled ? 41 * 21 : 2 * 41 + 2 * 19);
    EXPECT_EQ(pixel(10, 20), 3);
    EXPECT_EQ(pixel(50, 40), 3);
    EXPECT_EQ(pixel(30, 30), filled ? 3 : 0);
  }
}

TEST_F(GraphicsTest, LinesCoverTheSameDotsEitherWayWithBothEndsAndNoGaps) {
  struct Segment {
    int x1, y1, x2, y2;
  };
  // The segments cover flat, steep, rising and falling slopes, and a single point whose ends
  // coincide. That point has zero steps and must still give one dot.
  const Segment segments[] = {{0, 0, 4, 1},        {0, 0, 1, 4},     {3, 7, 3, 7},     {100, 100, 200, 100},
                              {100, 100, 100, 50}, {10, 10, 20, 15}, {10, 15, 20, 10}, {50, 50, 47, 80},
                              {300, 200, 0, 0},    {639, 0, 0, 399}, {17, 22, 17, 28}, {22, 20, 2, 50},
                              {30, 22, 16, 42},    {5, 5, 12, 5},    {20, 30, 24, 31}};
  for (const Segment& s : segments) {
    blank();
    line(static_cast<float>(s.x1), static_cast<float>(s.y1), static_cast<float>(s.x2), static_cast<float>(s.y2), 9,
         LineKind::Plain);
    const Plane forwards = plane();
    blank();
    line(static_cast<float>(s.x2), static_cast<float>(s.y2), static_cast<float>(s.x1), static_cast<float>(s.y1), 9,
         LineKind::Plain);
    EXPECT_EQ(plane(), forwards) << s.x1 << "," << s.y1 << " " << s.x2 << "," << s.y2;

    EXPECT_EQ(pixel(s.x1, s.y1), 9);
    EXPECT_EQ(pixel(s.x2, s.y2), 9);
    // One dot per step of the longer axis, each within half a dot of the true line.
    const int dx = s.x2 - s.x1, dy = s.y2 - s.y1;
    const int steps = std::max(std::abs(dx), std::abs(dy));
    EXPECT_EQ(count(9), steps + 1);
    for (const auto& [x, y] : dotsOf(9)) {
      // The cross product divided by the longer axis is the offset measured along the shorter
      // axis. For 0,0 to 4,1 the dot (2,0) gives |1*2 - 4*0| / 4 = 0.5, just within the limit. The
      // single point divides by 1 instead of 0.
      const double distance = std::abs(static_cast<double>(dy) * (x - s.x1) - static_cast<double>(dx) * (y - s.y1)) /
                              static_cast<double>(steps == 0 ? 1 : steps);
      EXPECT_LE(distance, 0.5) << x << "," << y;
    }
  }
}

TEST_F(GraphicsTest, LineDotsHalfwayBetweenTwoRowsTakeTheEvenOne) {
  // So a point on the line, rounded like any coordinate, lands on the line: the
  // first two are a serif of the digit 1 drawn at a half-dot origin, whose
  // fill is seeded at such a point and would leak past the edge otherwise.
  struct Halfway {
    int x1, y1, x2, y2, x, y;
  };
  // Each case names a step where the true line falls midway. From 152,152 to 156,150 the line is
  // at 151.5 when x is 153 and takes row 152; at x = 155 it is at 150.5 and takes row 150. The
  // last case is steep, so there x is halved: 10.5 goes to column 10.
  const Halfway cases[] = {{152, 152, 156, 150, 153, 152},
                           {152, 152, 156, 150, 155, 150},
                           {0, 0, 4, 1, 2, 0},
                           {0, 1, 4, 0, 2, 0},
                           {0, 1, 4, 2, 2, 2},
                           {10, 3, 11, 5, 10, 4}};
  for (const Halfway& c : cases) {
    // The tie must not depend on the direction of drawing, so a rule such as always rounding up
    // along the walk would fail one of the two passes.
    for (const bool reversed : {false, true}) {
      blank();
      if (reversed)
        line(static_cast<float>(c.x2), static_cast<float>(c.y2), static_cast<float>(c.x1), static_cast<float>(c.y1), 1,
             LineKind::Plain);
      else
        line(static_cast<float>(c.x1), static_cast<float>(c.y1), static_cast<float>(c.x2), static_cast<float>(c.y2), 1,
             LineKind::Plain);
      EXPECT_EQ(pixel(c.x, c.y), 1) << c.x1 << "," << c.y1 << " " << c.x2 << "," << c.y2 << " reversed " << reversed;
    }
  }
}

TEST_F(GraphicsTest, LinesFromFarOffTheScreenAreClippedToTheirTrueDots) {
  struct Clipped {
    float x1, y1, x2, y2;
  };
  // These ends stay inside the bound of 1 << 20 to which coordinates are pulled in, so the
  // expected line can be worked out from the coordinates as given.
  const Clipped lines[] = {
      {-10000, 50, 300, 80},       // starts far beyond the left edge
      {-1e6f, -1e6f, 1e6f, 1e6f},  // crosses the whole screen, both ends off it
      {320, -5000, 330, 5000},     // steep, through top and bottom
      {-200, 390, 800, 420},       // leaves through the bottom edge
      {-50, 200, 100, 150},        // a fireworks stem reaching in from the left
  };
  for (const Clipped& l : lines) {
    blank();
    line(l.x1, l.y1, l.x2, l.y2, 14, LineKind::Plain);
    const double dx = static_cast<double>(l.x2) - l.x1, dy = static_cast<double>(l.y2) - l.y1;
    const bool steep = std::abs(dy) > std::abs(dx);
    // Every on-screen step of the major axis whose true dot lies on the screen has one dot.
    int expected = 0;
    const int majorSize = steep ? ScreenHeight : ScreenWidth;
    for (int a = 0; a < majorSize; ++a) {
      // t is how far along the line this step lies, from 0 at the first end to 1 at the second.
      // For the steep line, row 0 gives t = 5000 / 10000 = 0.5, so x is 320 + 0.5 * 10 = 325.
      const double t = steep ? (a - static_cast<double>(l.y1)) / dy : (a - static_cast<double>(l.x1)) / dx;
      if (t < 0 || t > 1) continue;
      const double b = steep ? l.x1 + t * dx : l.y1 + t * dy;
      const int rounded = static_cast<int>(std::nearbyint(b));  // halves to even
      // A step whose rounded dot is off the screen must draw nothing. The line from -200,390 is at
      // 399.48 when x is 116 and at 399.51 when x is 117, so it ends at column 116 with 117 dots.
      if (rounded < 0 || rounded >= (steep ? ScreenWidth : ScreenHeight)) continue;
      ++expected;
      const int x = steep ? rounded : a, y = steep ? a : rounded;
      EXPECT_EQ(pixel(x, y), 14) << "line " << l.x1 << "," << l.y1 << ": dot " << x << "," << y;
    }
    EXPECT_GT(expected, 0);
    // The loop shows that the expected dots are there; the count shows that there are no others.
    EXPECT_EQ(count(14), expected) << l.x1 << "," << l.y1;
  }
}

TEST_F(GraphicsTest, ShapesWhollyOffTheScreenDrawNothing) {
  line(-500, -10, -1, 300, 4, LineKind::Plain);
  line(640, 0, 900, 399, 4, LineKind::Box);
  // The far corner is pulled in to the coordinate bound, and the top row 400 is already below the
  // last row 399, so no rows are left to fill.
  line(0, 400, 639, 1e30f, 4, LineKind::FilledBox);
  circle(-30, 200, 29, 4);
  circle(320, -100, 99, 4);
  circle(320, 200, 1000, 4);  // the screen lies wholly inside it
  EXPECT_EQ(count(4), 0);
}

TEST_F(GraphicsTest, CoordinatesRoundToTheNearestDotHalvesToEven) {
  struct Rounding {
    float coordinate;
    int dot;
  };
  const Rounding cases[] = {{0.5f, 0}, {1.5f, 2}, {2.5f, 2}, {25.5f, 26}, {22.5f, 22}, {3.49f, 3}, {3.51f, 4}};
  for (const Rounding& c : cases) {
    blank();
    // A line with equal ends draws one dot, which shows directly where the coordinate was rounded.
    line(c.coordinate, 10, c.coordinate, 10, 2, LineKind::Plain);
    EXPECT_EQ(pixel(c.dot, 10), 2) << c.coordinate;
    EXPECT_EQ(count(2), 1) << c.coordinate;
  }
}

TEST_F(GraphicsTest, ColourMinusOneIsTheTextColour) {
  screenState().textColour = 6;
  line(0, 0, 10, 0, -1, LineKind::Plain);
  circle(100, 100, 10, -1);
  // A border of -1 means the fill colour, here text colour 6. The ring just drawn in 6 therefore
  // holds the fill in, and (200, 200) stays 0.
  paint(100, 100, -1, -1);
  EXPECT_EQ(pixel(5, 0), 6);
  EXPECT_EQ(pixel(110, 100), 6);
  EXPECT_EQ(pixel(100, 100), 6);
  EXPECT_EQ(pixel(200, 200), 0);
}

TEST_F(GraphicsTest, ColourOutsideTheSixteenIsAnIllegalArgument) {
  for (const int colour : {16, -2, 255}) {
    EXPECT_THROW(line(0, 0, 1, 1, colour, LineKind::Plain), RuntimeError) << colour;
    EXPECT_THROW(circle(50, 50, 5, colour), RuntimeError) << colour;
    EXPECT_THROW(paint(50, 50, colour, 1), RuntimeError) << colour;
  }
  // The colour is checked before any dot is drawn, so a refused call leaves the plane untouched.
  EXPECT_EQ(count(0), ScreenWidth * ScreenHeight);
}

// --- circles and arcs --------------------------------------------------------

// True when the dots of `colour` are one 8-connected set.
bool connected(const std::vector<std::pair<int, int>>& dots) {
  if (dots.empty()) return true;
  std::vector<bool> seen(dots.size());
  std::deque<size_t> queue{0};
  // Dots are marked when queued, not when taken out, so a dot with several neighbours is counted
  // once and reached can be compared with the total.
  seen[0] = true;
  size_t reached = 1;
  while (!queue.empty()) {
    const auto [x, y] = dots[queue.front()];
    queue.pop_front();
    for (size_t j = 0; j < dots.size(); ++j)
      if (!seen[j] && std::abs(dots[j].first - x) <= 1 && std::abs(dots[j].second - y) <= 1) {
        seen[j] = true;
        ++reached;
        queue.push_back(j);
      }
  }
  return reached == dots.size();
}

TEST_F(GraphicsTest, FullCirclesAreClosedRingsOfTheRoundedRadius) {
  for (const float radius : {1.0f, 2.0f, 3.0f, 7.0f, 10.5f, 15.0f, 22.5f, 40.0f, 97.0f}) {
    blank();
    circle(320, 200, radius, 12);
    // Halves go to even here as in the drawing: 10.5 becomes 10 and 22.5 becomes 22.
    const int r = static_cast<int>(std::nearbyint(radius));
    const auto ring = dotsOf(12);
    EXPECT_TRUE(connected(ring)) << radius;
    // One dot thin: every dot has exactly two neighbours on the ring.
    for (const auto& [x, y] : ring) {
      int neighbours = 0;
      for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) neighbours += (dx != 0 || dy != 0) && pixel(x + dx, y + dy) == 12;
      // One neighbour would be a loose end and three a doubled corner. At radius 1 the walk passes
      // (321, 199) but drops it, because the dots before and after it already touch.
      EXPECT_EQ(neighbours, 2) << "radius " << radius << " at " << x << "," << y;
    }
    // Rounding moves a dot by up to half a dot on each axis, at most about 0.71 in all, so 0.75
    // leaves a little room.
    for (const auto& [x, y] : ring) EXPECT_LE(std::abs(std::hypot(x - 320, y - 200) - r), 0.75) << radius;
    for (const auto& [x, y] : {std::pair{320 + r, 200}, {320 - r, 200}, {320, 200 + r}, {320, 200 - r}})
      EXPECT_EQ(pixel(x, y), 12) << radius;
    // The ring is closed: a fill from the centre stays inside it.
    paint(320, 200, 12, 12);
    // A gap in the ring would let the fill run out over the screen and leave dots far beyond the
    // radius.
    for (const auto& [x, y] : dotsOf(12)) EXPECT_LE(std::hypot(x - 320, y - 200), r + 0.75) << radius;
    EXPECT_EQ(pixel(320, 200), 12);
  }
}

TEST_F(GraphicsTest, TinyRadiiDrawOneDot) {
  // All three radii round to 0, 0.5 because halves go to even, and a radius of 0 draws just the
  // centre dot.
  for (const float radius : {0.0f, 0.333f, 0.5f}) {
    blank();
    circle(100.4f, 50.6f, radius, 5);
    EXPECT_EQ(count(5), 1) << radius;
    EXPECT_EQ(pixel(100, 51), 5) << radius;
  }
  blank();
  circle(100, 50, 1.5f, 5);  // rounds to 2
  EXPECT_EQ(pixel(102, 50), 5);
  EXPECT_EQ(pixel(100, 48), 5);
}

TEST_F(GraphicsTest, ArcsRunCounterClockwiseOnTheScreenFromStartToEnd) {
  struct Arc {
    float start, end;
    bool right, top, left, bottom;  // which of the four compass points the arc passes
  };
  // An end below its start gains a full turn: 3.14 to 0 sweeps about 3.143 radians through the
  // bottom. The short decimals still hit the compass points, as 20 * cos(1.57) is about 0.016 and
  // rounds to 0.
  const Arc arcs[] = {
      {0, 3.14f, true, true, true, false},      // upper half
      {3.14f, 0, true, false, true, true},      // lower half, ending at angle 0
      {5.44f, 3.14f, true, true, true, false},  // end below start: through 0 and over the top
      {2.355f, 0.79f, true, false, true, true}, {1.57f, 3.14f, false, true, true, false},
      {0, 6.28f, true, true, true, true},
  };
  for (const Arc& arc : arcs) {
    blank();
    circle(200, 200, 20, 11, arc.start, arc.end);
    const auto dots = dotsOf(11);
    EXPECT_TRUE(connected(dots)) << arc.start << " " << arc.end;
    EXPECT_EQ(pixel(220, 200) == 11, arc.right) << arc.start << " " << arc.end;
    EXPECT_EQ(pixel(200, 180) == 11, arc.top) << arc.start << " " << arc.end;
    EXPECT_EQ(pixel(180, 200) == 11, arc.left) << arc.start << " " << arc.end;
    EXPECT_EQ(pixel(200, 220) == 11, arc.bottom) << arc.start << " " << arc.end;
    // Both ends lie exactly at the start and end angles.
    for (const float angle : {arc.start, arc.end}) {
      const int x = 200 + static_cast<int>(std::nearbyint(20 * std::cos(angle)));
      // The sine is subtracted because y grows downwards. The drawing takes its end dot from the
      // end angle itself and not from the accumulated rotation, so exact equality can be asked
      // for.
      const int y = 200 - static_cast<int>(std::nearbyint(20 * std::sin(angle)));
      EXPECT_EQ(pixel(x, y), 11) << arc.start << " " << arc.end << " at " << angle;
    }
  }
}

TEST_F(GraphicsTest, TheLowerHalfArcLiesBelowItsCentre) {
  circle(300, 100, 30, 10, 3.14f, 0);
  // 3.14 is slightly less than half a turn, but 30 * sin(3.14) is about 0.05 and rounds to 0, so
  // the start lies on row 100 itself.
  for (const auto& [x, y] : dotsOf(10)) EXPECT_GE(y, 100) << x;
}

// --- flood fill ----------------------------------------------------------------

TEST_F(GraphicsTest, PaintFillsUpToTheBorderAndNoFurther) {
  line(100, 100, 200, 150, 4, LineKind::Box);
  line(120, 110, 140, 130, 2, LineKind::FilledBox);  // another colour inside is filled over
  line(160, 110, 170, 120, 7, LineKind::FilledBox);  // and so is the fill colour itself
  paint(150, 140, 7, 4);
  // The inside runs from column 101 to 199 and row 101 to 149. Dots that already had colour 7 must
  // not stop the fill, as only colour 4 is its border.
  EXPECT_EQ(count(7), 99 * 49);
  EXPECT_EQ(count(4), 2 * 101 + 2 * 49);
  EXPECT_EQ(pixel(99, 125), 0);
  EXPECT_EQ(pixel(150, 151), 0);
  EXPECT_TRUE(screenState().changed);
}

TEST_F(GraphicsTest, PaintOnABorderDotOrOffTheScreenChangesNothing) {
  line(0, 0, 639, 399, 4, LineKind::Box);
  line(10, 10, 30, 30, 9, LineKind::FilledBox);
  const Plane before = plane();
  // Drawing the two boxes set the flag, so it is cleared here for the check at the end to speak of
  // the paint calls alone.
  screenState().changed = false;
  paint(0, 200, 5, 4);    // on the border
  paint(20, 20, 9, -1);   // on a dot of its own colour, the border
  paint(-1, 200, 5, 4);   // left of the screen
  paint(320, 400, 5, 4);  // below it
  paint(700, 1e9f, 5, 4);
  EXPECT_EQ(plane(), before);
  EXPECT_FALSE(screenState().changed);
}

TEST_F(GraphicsTest, PaintOfTheEmptyScreenFillsEveryDot) {
  paint(639, 399, 3, 3);
  EXPECT_EQ(count(3), ScreenWidth * ScreenHeight);
  blank();
  // With a border colour that differs from the fill, dots are first painted with a mark and
  // recoloured at the end; the fill above, with equal colours, paints directly.
  paint(320.4f, 0, 8, 15);
  EXPECT_EQ(count(8), ScreenWidth * ScreenHeight);
}

// A 4-connected breadth-first fill, the plain definition the scanline fill must agree with.
void referenceFill(Plane& plane, int x, int y, uint8_t fill, uint8_t border) {
  if (plane[y * ScreenWidth + x] == border) return;
  std::vector<bool> seen(plane.size());
  std::deque<int> queue{y * ScreenWidth + x};
  // Filled dots may still look open when fill and border differ, so the search needs its own
  // record to come to an end.
  seen[queue.front()] = true;
  while (!queue.empty()) {
    const int i = queue.front();
    queue.pop_front();
    plane[i] = fill;
    const int cx = i % ScreenWidth, cy = i / ScreenWidth;
    const std::pair<int, int> next[] = {{cx - 1, cy}, {cx + 1, cy}, {cx, cy - 1}, {cx, cy + 1}};
    for (const auto& [nx, ny] : next) {
      // The test is on x and y, not on the index: one step right of (639, y) has the index of (0,
      // y + 1), and the fill would wrap round to the next row.
      if (nx < 0 || nx >= ScreenWidth || ny < 0 || ny >= ScreenHeight) continue;
      const int j = ny * ScreenWidth + nx;
      if (!seen[j] && plane[j] != border) {
        seen[j] = true;
        queue.push_back(j);
      }
    }
  }
}

TEST_F(GraphicsTest, PaintReachesEveryNookOfATangledFigure) {
  // Combs, spirals and crossing strokes, so the fill must turn back up and down many times.
  for (int i = 0; i < 30; ++i) {
    const auto x = static_cast<float>(20 + 20 * i);
    // The strokes end at rows 300, 210 and 120 in turn, so neighbouring gaps open at different
    // depths.
    line(x, 20, x, static_cast<float>(300 - (i % 3) * 90), 4, LineKind::Plain);
  }
  for (int i = 0; i < 12; ++i) {
    const auto f = static_cast<float>(i);
    // The radii grow from 5 to 170. A sweep of 5.5 radians leaves a gap of about 0.78 in each
    // ring, and each ring's gap is turned 0.3 further than the last.
    circle(320, 200, 15 * f + 5, 4, 0.3f * f, 0.3f * f + 5.5f);
  }
  line(0, 399, 639, 0, 4, LineKind::Plain);
  line(5, 5, 630, 390, 2, LineKind::Box);
  for (int i = 0; i < 40; ++i) {
    const auto x = static_cast<float>(37 * i);
    // The strokes reach past the right edge; from i = 18 on, where x is 666, they lie wholly off
    // the screen and add nothing.
    line(x, 310, x + 20, 380, 7, LineKind::Plain);
  }
  struct Fill {
    int x, y, fill, border;
  };
  const Fill fills[] = {{30, 250, 4, 4}, {330, 205, 7, 4}, {600, 10, 12, 2}, {30, 30, 6, 4}};
  for (const Fill& f : fills) {
    // The fills follow one another without a blank, so each starts from what the earlier ones
    // left. The reference works on a copy taken just before the paint.
    Plane expected = plane();
    referenceFill(expected, f.x, f.y, static_cast<uint8_t>(f.fill), static_cast<uint8_t>(f.border));
    paint(static_cast<float>(f.x), static_cast<float>(f.y), f.fill, f.border);
    // The test stops at the first mismatch, since later fills would start from a plane that is
    // already wrong.
    ASSERT_EQ(plane(), expected) << "fill from " << f.x << "," << f.y;
  }
}

}  // namespace
