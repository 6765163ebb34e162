/*
 * Reads the digit shapes from text records into the table in Glyphs and draws a digit by running
 * its steps through the screen's circle, line and paint calls. The table must be loaded first: in
 * an empty one the first step has kind 0, which ends the digit before anything is drawn. Scale and
 * colour are read at each drawing, so callers set them beforehand. In the records the outlines
 * come before the fills, because a fill needs a closed border.
 */
#include "program/board/glyphs.h"

#include <string_view>

#include "machine/numbers.h"
#include "machine/screen.h"
#include "machine/sjis.h"

using namespace machine;

namespace {

// The stored records, one step each: kind, p1 to p5. Kind 0 ends a digit,
// 1 is an arc (centre, radius, start and end angle), 2 a line or, with p5 = 1,
// a filled box (two corners), 3 a flood fill (seed). Glyph units, y downwards.
// clang-format off
constexpr std::string_view GlyphRecords[90] = {
    " 1 , 17 , 15 , 15 , 0    , 3.14 '0",
    " 1 , 17 , 15 ,  7 , 0    , 3.14",
    " 1 , 17 , 35 , 15 , 3.14 , 0",
    " 1 , 17 , 35 ,  7 , 3.14 , 0",
    " 2 ,  2 , 15 ,  2 , 35   , 0",
    " 2 , 10 , 15 , 10 , 35   , 0",
    " 2 , 24 , 14 , 24 , 36   , 0",
    " 2 , 32 , 15 , 32 , 35   , 0",
    " 3 , 17 ,  5 ,  0 , 0    , 0",

    " 2 , 14 ,  0 , 21 , 50   , 1 '1",
    " 2 , 14 ,  0 , 10 ,  6   , 0",
    " 2 , 10 ,  6 , 14 ,  6   , 0",
    " 2 , 10 , 50 , 25 , 50   , 0 'ｲﾁﾊﾞﾝｼﾀﾉ ｾﾝ",
    " 2 , 10 , 50 , 14 , 48   , 0",
    " 2 , 25 , 50 , 21 , 48   , 0",
    " 3 , 13 ,  5 ,  0 ,  0   , 0",
    " 3 , 13 , 49 ,  0 ,  0   , 0",
    " 3 , 22 , 49 ,  0 ,  0   , 0",

    " 1 , 17 , 15 , 15 , 5.44 , 3.14 '2",
    " 1 , 17 , 15 ,  7 , 5.44 , 3.14",
    " 2 ,  2 , 15 , 10 , 15   , 0",
    " 2 , 22 , 20 ,  2 , 50   , 0",
    " 2 , 30 , 22 , 16 , 42   , 0",
    " 2 ,  2 , 50 , 32 , 50   , 0",
    " 2 , 32 , 42 , 32 , 50   , 0",
    " 2 , 16 , 42 , 32 , 42   , 0",
    " 3 , 30 , 15 ,  0 ,  0   , 0",

    " 1 , 17 , 15 , 15 , 5.41 , 3.14 '3",
    " 1 , 17 , 15 ,  7 , 4.71 , 3.14",
    " 1 , 17 , 35 , 15 , 3.14 , 0.87",
    " 1 , 17 , 35 ,  7 , 3.14 , 1.57",
    " 2 ,  2 , 15 , 10 , 15   , 0",
    " 2 ,  2 , 35 , 10 , 35   , 0",
    " 2 , 17 , 22 , 17 , 28   , 0",
    " 3 , 27 , 25 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",

    " 2 , 22 ,  0 , 30 , 50   , 1 '4",
    " 2 ,  2 , 35 , 35 , 42   , 1",
    " 2 ,  2 , 35 , 22 ,  0   , 0",
    " 2 , 22 , 15 , 11 , 35   , 0",
    " 3 , 15 , 20 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",

    " 1 , 17 , 35 , 15 , 3.14 , 1.53 '5",
    " 1 , 17 , 35 ,  7 , 3.14 , 1.53",
    " 2 ,  2 ,  0 , 28 ,  7   , 1",
    " 2 ,  2 ,  0 , 10 , 28   , 1",
    " 2 , 10 , 20 , 18 , 28   , 1",
    " 2 ,  2 , 35 , 10 , 35   , 0",
    " 3 , 27 , 37 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",

    " 1 , 17 , 35 ,  7 , 0    , 6.28 '6",
    " 1 , 17 , 35 , 15 , 3.14 , 2.1",
    " 2 , 10 ,  0 ,  2 , 35   , 0",
    " 2 , 18 ,  0 , 12 , 23   , 0",
    " 2 , 10 ,  0 , 18 ,  0   , 0",
    " 3 , 11 ,  1 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",

    " 2 ,  2 ,  0 , 32 ,  7   , 1",
    " 2 , 25 ,  7 , 15 , 50   , 0",
    " 2 , 32 ,  7 , 22 , 50   , 0",
    " 2 , 15 , 50 , 22 , 50   , 0",
    " 2 ,  2 ,  0 ,  9 , 13   , 1",
    " 3 , 25 , 25 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",

    " 1 , 17 , 15 , 15 , 5.44 , 3.93",
    " 1 , 17 , 15 ,  7 , 0    , 6.28",
    " 1 , 17 , 35 , 15 , 2.355, 0.79",
    " 1 , 17 , 35 ,  7 , 0    , 6.28",
    " 3 , 17 , 25 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",

    " 1 , 17 , 15 , 15 , 0    , 5.44",
    " 1 , 17 , 15 ,  7 , 0    , 6.28",
    " 2 , 32 , 15 , 25 , 50   , 0",
    " 2 , 22 , 26 , 17 , 50   , 0",
    " 2 , 17 , 50 , 25 , 50   , 0",
    " 3 , 25 , 25 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
    " 0 ,  0 ,  0 ,  0 ,  0   , 0",
};
// clang-format on

// The six fields of a record as text, split at the commas; a trailing comment
// stays in the last field, where the number conversion stops before it.
void readFields(const Text& record, float (&values)[6]) {
  // For " 1 , 17 , 15 , 15 , 0    , 3.14 '0" the sixth field is " 3.14 '0", which reads as 3.14.
  size_t start = 0;
  for (float& value : values) {
    const size_t comma = record.find(Text(","), start);
    // The last field has no comma after it and runs to the end of the record. From then on start
    // equals the size, where substr is still valid and gives an empty text.
    const size_t end = comma == Text::npos ? record.size() : comma;
    value = static_cast<float>(textValue(record.substr(start, end - start)));
    start = comma == Text::npos ? record.size() : comma + 1;
  }
}

}  // namespace

void loadDigitGlyphTable() {
  // Runs on across the digits: step s of digit d is record 9 * d + s, so digit 4, step 5 is record
  // 41. A digit with fewer steps must therefore be padded to nine with zero records, or the digits
  // after it would shift.
  size_t next = 0;
  for (auto& digit : Glyphs.DigitGlyphTable) {
    for (GlyphStep& step : digit) {
      float values[6];
      // Splitting at commas still works after the conversion, since the second byte of a Shift JIS
      // character is 0x40 or higher and a comma is 0x2C.
      readFields(utf8ToSjis(GlyphRecords[next++]), values);
      step = GlyphStep{values[0], values[1], values[2], values[3], values[4], values[5]};
    }
  }
}

void drawDigitGlyph(int digit, float originX, float originY) {
  // A digit comes from a problem or from a key judged right; anything else draws nothing.
  if (digit < 0 || digit > 9) return;
  const float s = Glyphs.GlyphScale;
  const int colour = Glyphs.GlyphColour;
  // The order of the steps matters: a fill drawn before its outline was closed would spread beyond
  // the glyph.
  for (const GlyphStep& step : Glyphs.DigitGlyphTable[static_cast<size_t>(digit)]) {
    // Ends the whole digit, so steps stored after it are not drawn. Digits 0 to 2 use all nine
    // steps and have no end step.
    if (step.kind == 0) return;
    // Glyph units to screen: with origin (300, 150) and scale 1.5 the point (17, 15) lands on
    // (325.5, 172.5).
    const float x1 = originX + step.p1 * s;
    const float y1 = originY + step.p2 * s;
    // The radius is a length, so it is scaled without the origin; the angles are radians and stay
    // as stored. From 0 to 3.14 the arc passes over the top, from 3.14 to 0 through the bottom.
    if (step.kind == 1) circle(x1, y1, step.p3 * s, colour, step.p4, step.p5);
    if (step.kind == 2) {
      // Here p3 and p4 are a second point, so unlike an arc's radius they take the origin too.
      const float x2 = originX + step.p3 * s;
      const float y2 = originY + step.p4 * s;
      // Comparing floats exactly works because 0 and 1 are held exactly; with another p5 nothing
      // is drawn.
      if (step.p5 == 0) line(x1, y1, x2, y2, colour, LineKind::Plain);
      if (step.p5 == 1) line(x1, y1, x2, y2, colour, LineKind::FilledBox);
    }
    // Fill and border share the glyph's colour, so the background's colours do not stop the fill.
    // The seed must lie between the outlines: for 0 it is at y 5, between the outer arc's top at
    // 15 - 15 = 0 and the inner one's at 15 - 7 = 8.
    if (step.kind == 3) paint(x1, y1, colour, colour);
  }
}
