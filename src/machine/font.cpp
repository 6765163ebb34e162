/*
 * Turns Shift-JIS bytes into glyph bitmaps: a single byte indexes its table directly, while a byte
 * pair goes through jisIndex, which both full-width lookups share.
 */
#include "machine/font.h"

#include <cstddef>
#include <vector>

namespace machine {

namespace {

const uint16_t BlankGlyph[GlyphHeight] = {};

// The full-width glyphs' rows, joined from their planes on first use.
const uint16_t* fullWidthGlyphs() {
  // Built once, even with several threads calling, and never resized, so pointers into it stay
  // valid.
  static const std::vector<uint16_t> rows = [] {
    constexpr size_t Count = static_cast<size_t>(JisRows) * JisCells * GlyphHeight;
    std::vector<uint16_t> joined(Count);
    // Plane 0 gives the high byte of each row, plane 1 the low byte.
    for (size_t i = 0; i < Count; ++i)
      joined[i] = static_cast<uint16_t>(FullWidthGlyphPlanes[0][i] << 8 | FullWidthGlyphPlanes[1][i]);
    return joined;
  }();
  return rows.data();
}

}  // namespace

// Zero-based, or -1 for an invalid pair; 0x88 0x9F gives row 15, moved to 16, cell 1.
int jisIndex(unsigned char lead, unsigned char trail) {
  int row = 0;
  if (lead >= 0x81 && lead <= 0x9F) row = (lead - 0x81) * 2 + 1;
  else if (lead >= 0xE0 && lead <= 0xEF) row = (lead - 0xC1) * 2 + 1;
  else return -1;
  int cell = 0;
  // Trail 0x7F is refused, so cells run on from 63 at 0x7E to 64 at 0x80.
  if (trail >= 0x40 && trail <= 0x7E) cell = trail - 0x3F;
  else if (trail >= 0x80 && trail <= 0x9E) cell = trail - 0x40;
  else if (trail >= 0x9F && trail <= 0xFC) {
    row += 1;
    cell = trail - 0x9E;
  } else return -1;
  return (row - 1) * JisCells + cell - 1;
}

const uint8_t* halfWidthGlyph(unsigned char byte) { return HalfWidthGlyphs[byte]; }

const uint16_t* fullWidthGlyph(unsigned char lead, unsigned char trail) {
  const int index = jisIndex(lead, trail);
  return index < 0 ? BlankGlyph : fullWidthGlyphs() + static_cast<size_t>(index) * GlyphHeight;
}

bool hasFullWidthGlyph(unsigned char lead, unsigned char trail) {
  const int index = jisIndex(lead, trail);
  // The sign test must come first, as -1 would index before the table.
  return index >= 0 && FullWidthGlyphPresent[index];
}

}  // namespace machine
