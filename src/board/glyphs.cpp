/*
 * Defines the Glyphs object, which neither loading nor drawing here changes.
 */
#include "board/glyphs.h"
GlyphVariables Glyphs;
void loadDigitGlyphTable() {}
void drawDigitGlyph(int, float, float) {}
