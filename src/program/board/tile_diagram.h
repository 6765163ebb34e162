// The tile diagram: the place-value table with the minuend as hundreds squares,
// tens bars and ones tiles.
#pragma once

#include <cstdint>

#include "machine/sjis.h"
#include "program/board/tile_shapes.h"

void drawTileTable();
void printPlaceHeadings();
void printSubtrahendRow();
// "0" to "9" become full-width; the empty text becomes three blanks.
machine::Text toFullWidthDigit(const machine::Text& digit);
void drawMinuendTiles();
void splitTensFive();
