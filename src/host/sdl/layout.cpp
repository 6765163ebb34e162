/*
 * Works out, from sizes alone, where the picture and the strip go in a window. pictureIn finds the
 * largest picture for a space and centred places it there; layoutFor does this once without a
 * strip, or for both strip positions to keep the better one. Nothing is stored between calls.
 */
#include "host/sdl/layout.h"

#include <algorithm>
#include <cmath>

#include "machine/screen.h"

using namespace machine;

namespace {

// A whole factor "fits well" when it gives at least this share of the largest size.
constexpr double WholeScaleShare = 0.9;
// Room left on the display for the window's frame and title bar.
constexpr int DecorationAllowance = 48;

struct Picture {
  int width = 0, height = 0, wholeScale = 0;
};

// Gives an empty picture when no space is left, as when the strip takes it all. 1300 x 820 allows
// 2.03, and 2 is over nine tenths of that, so the picture is 1280 x 800. 1229 x 768 allows 1.92,
// of which 1 is too little, so wholeScale stays 0 and the picture fills the space.
Picture pictureIn(int width, int height) {
  Picture p;
  if (width <= 0 || height <= 0) return p;
  const double largest = std::min(static_cast<double>(width) / ScreenWidth, static_cast<double>(height) / ScreenHeight);
  const int whole = static_cast<int>(std::floor(largest));
  if (whole >= 1 && whole >= largest * WholeScaleShare) {
    p.wholeScale = whole;
    p.width = ScreenWidth * whole;
    p.height = ScreenHeight * whole;
    return p;
  }
  p.width = std::min(width, static_cast<int>(std::lround(ScreenWidth * largest)));
  p.height = std::min(height, static_cast<int>(std::lround(ScreenHeight * largest)));
  return p;
}

Area centred(const Picture& p, int x, int y, int width, int height) {
  return {x + (width - p.width) / 2, y + (height - p.height) / 2, p.width, p.height};
}

}  // namespace

int stripRowHeight(int zoom) { return (16 + 4) * zoom; }
int stripColumnWidth(int zoom) { return (16 * 8 + 4) * zoom; }

Layout layoutFor(int windowWidth, int windowHeight, bool withStrip) {
  Layout layout;
  if (!withStrip) {
    const Picture p = pictureIn(windowWidth, windowHeight);
    layout.picture = centred(p, 0, 0, windowWidth, windowHeight);
    layout.wholeScale = p.wholeScale;
    return layout;
  }
  // Large text only where the window is large enough to spare it.
  layout.stripZoom = windowWidth >= 2 * 1400 && windowHeight >= 2 * 900 ? 2 : 1;
  const int row = stripRowHeight(layout.stripZoom);
  const int column = stripColumnWidth(layout.stripZoom);
  const Picture below = pictureIn(windowWidth, windowHeight - row);
  const Picture beside = pictureIn(windowWidth - column, windowHeight);
  // On equal widths the strip goes below.
  layout.stripBeside = beside.width > below.width;
  if (layout.stripBeside) {
    layout.picture = centred(beside, 0, 0, windowWidth - column, windowHeight);
    layout.wholeScale = beside.wholeScale;
    layout.strip = {windowWidth - column, 0, column, windowHeight};
  } else {
    layout.picture = centred(below, 0, 0, windowWidth, windowHeight - row);
    layout.wholeScale = below.wholeScale;
    layout.strip = {0, windowHeight - row, windowWidth, row};
  }
  return layout;
}

void firstWindowSize(int usableWidth, int usableHeight, int& width, int& height) {
  const int row = stripRowHeight(1);
  // Integer division rounds down: 1920 x 1040 allows 3 across but (1040 - 48 - 20) / 400 = 2 down,
  // giving 1280 x 820. A display too small for factor 1 still gets 640 x 420.
  const int scale =
      std::max(1, std::min(usableWidth / ScreenWidth, (usableHeight - DecorationAllowance - row) / ScreenHeight));
  width = ScreenWidth * scale;
  height = ScreenHeight * scale + row;
}
