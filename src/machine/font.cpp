#include "machine/font.h"

namespace machine {

namespace {

const uint16_t BlankGlyph[GlyphHeight] = {};

}  // namespace

int jisIndex(unsigned char lead, unsigned char trail) {
  int row = 0;
  if (lead >= 0x81 && lead <= 0x9F) row = (lead - 0x81) * 2 + 1;
  else if (lead >= 0xE0 && lead <= 0xEF) row = (lead - 0xC1) * 2 + 1;
  else return -1;
  int cell = 0;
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
  return index < 0 ? BlankGlyph : FullWidthGlyphs[index];
}

bool hasFullWidthGlyph(unsigned char lead, unsigned char trail) {
  const int index = jisIndex(lead, trail);
  return index >= 0 && FullWidthGlyphPresent[index];
}

}  // namespace machine
