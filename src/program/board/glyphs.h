// The large drawn digits of the board: a table of arcs, lines, boxes and fills.
#pragma once

#include <array>

struct GlyphStep {
  float kind = 0;
  float p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0;
};

struct GlyphVariables {
  std::array<std::array<GlyphStep, 9>, 10> DigitGlyphTable{};
  float GlyphScale = 0;
  int GlyphColour = 10;
};
extern GlyphVariables& Glyphs;  // in the program's state (shell/program.h)

// Fills DigitGlyphTable from its 90 stored records.
void loadDigitGlyphTable();
// Draws one digit with GlyphScale and GlyphColour, its frame's top-left at (x, y).
void drawDigitGlyph(int digit, float originX, float originY);
