// The tile geometry of the current problem and the shapes drawn at it, shared
// by the tile diagram and its animations.
#pragma once

#include <cstdint>

struct TileVariables {
  float TileOriginX = 0;
  float TileOriginY = 0;
  float TileUnit = 0;
  int16_t HundredsCursor = 0;
};
extern TileVariables& Tiles;  // in the program's state (shell/program.h)

// The tile geometry of the current problem, read from Tiles at the call.
struct TileGeometry {
  float ox, oy, u;
  static TileGeometry current() { return {Tiles.TileOriginX, Tiles.TileOriginY, Tiles.TileUnit}; }
};

// A filled box in `fill` with its outline in colour 7.
void drawTile(float x1, float y1, float x2, float y2, int fill = 9);
void drawHundredsSquare(int k, int fill = 9);
void drawTensBar(int k);
void drawOnesTile(int k);
void filledBox(float x1, float y1, float x2, float y2, int colour);
void plainLine(float x1, float y1, float x2, float y2, int colour);
