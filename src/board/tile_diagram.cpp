/*
 * Provides the one definition of Tiles, shared through the header's extern declaration.
 */
#include "board/tile_diagram.h"
TileVariables Tiles;
void drawTileTable() {}
void printPlaceHeadings() {}
void printSubtrahendRow() {}
Text toFullWidthDigit(const Text&) { return "   "; }
void drawMinuendTiles() {}
void splitTensFive() {}
