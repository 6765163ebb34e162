// The 16-dot font of the character layer: 8 x 16 half-width glyphs (JIS X 0201)
// and 16 x 16 full-width glyphs (JIS X 0208), made at build time from the
// Shinonome fonts. Shift-JIS codes reach the full-width glyphs by arithmetic.
#pragma once

#include <cstdint>

namespace machine {

constexpr int GlyphHeight = 16;
constexpr int JisRows = 94;
constexpr int JisCells = 94;

// Row masks, the leftmost dot in the highest bit (bit 7, or bit 15 full-width).
extern const uint8_t HalfWidthGlyphs[256][GlyphHeight];
// The full-width row masks as stored: the high bytes of every glyph's rows, then
// the low bytes (they compress better so); fullWidthGlyph joins them.
extern const uint8_t FullWidthGlyphPlanes[2][JisRows * JisCells * GlyphHeight];
// Whether the font has a glyph for the JIS code (a blank glyph counts).
extern const bool FullWidthGlyphPresent[JisRows * JisCells];

// The index of a double-byte Shift-JIS code in the JIS X 0208 tables
// ((row - 1) * 94 + cell - 1), or -1 when the code lies outside rows 1 to 94.
int jisIndex(unsigned char lead, unsigned char trail);

const uint8_t* halfWidthGlyph(unsigned char byte);
// A blank glyph for a code the font does not have.
const uint16_t* fullWidthGlyph(unsigned char lead, unsigned char trail);
bool hasFullWidthGlyph(unsigned char lead, unsigned char trail);

}  // namespace machine
