/*
 * Turns an item's index into screen corners, using the origin and unit in Tiles, and draws an
 * outlined box there.
 */
#include "program/board/tile_shapes.h"

#include "machine/screen.h"

using namespace machine;

void filledBox(float x1, float y1, float x2, float y2, int colour) {
  line(x1, y1, x2, y2, colour, LineKind::FilledBox);
}

void plainLine(float x1, float y1, float x2, float y2, int colour) { line(x1, y1, x2, y2, colour, LineKind::Plain); }

void drawTile(float x1, float y1, float x2, float y2, int fill) {
  filledBox(x1, y1, x2, y2, fill);
  // Drawn after the fill, which covers the same border.
  line(x1, y1, x2, y2, 7, LineKind::Box);
}

void drawHundredsSquare(int k, int fill) {
  const auto [ox, oy, u] = TileGeometry::current();
  // Each square overlaps the one before, so callers draw in rising k.
  const auto shift = static_cast<float>(5 * k);
  drawTile(ox - shift, oy + shift, ox - shift + 10 * u, oy + shift + 10 * u, fill);
}

void drawTensBar(int k) {
  const auto [ox, oy, u] = TileGeometry::current();
  drawTile(ox + static_cast<float>(13 + k) * u, oy, ox + static_cast<float>(14 + k) * u, oy + 10 * u);
}

void drawOnesTile(int k) {
  const auto [ox, oy, u] = TileGeometry::current();
  // Tiles stack upwards: k = 0 spans units 9 to 10 below the origin, k = 4 units 5 to 6.
  drawTile(ox + 28 * u, oy + static_cast<float>(10 - k) * u, ox + 29 * u, oy + static_cast<float>(9 - k) * u);
}
