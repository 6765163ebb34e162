// The tile diagram: the place-value table with the minuend as hundreds squares,
// tens bars and ones tiles.
#pragma once

#include <cstdint>

#include "machine/sjis.h"

struct TileVariables {
  float TileOriginX = 0;
  float TileOriginY = 0;
  float TileUnit = 0;
  int16_t HundredsCursor = 0;
};
extern TileVariables Tiles;

void drawTileTable();
void printPlaceHeadings();
void printSubtrahendRow();
// "0" to "9" become full-width; the empty text becomes three blanks.
Text toFullWidthDigit(const Text& digit);
void drawMinuendTiles();
void splitTensFive();
