// One decoder for every reader of UTF-8: the edges of each length, and every
// way bytes can fail to be a character.
#include "machine/utf8.h"

#include <gtest/gtest.h>

#include <string>

using namespace machine;

namespace {

// Each case goes through the decoder alone, then through isValidUtf8 both bare and inside other
// text. Since code point 0 marks a refusal, a real NUL cannot be a row of this table.
TEST(Utf8, DecodesEachCharacterAndRefusesWhatIsNone) {
  struct Case {
    const char* what;
    std::string bytes;
    char32_t codePoint;  // 0: no character
  };
  const Case cases[] = {
      {"U+007F", "\x7F", 0x7F},
      {"U+0080", "\xC2\x80", 0x80},
      {"U+07FF", "\xDF\xBF", 0x7FF},
      {"U+0800", "\xE0\xA0\x80", 0x800},
      {"U+FFFF", "\xEF\xBF\xBF", 0xFFFF},
      {"U+10000", "\xF0\x90\x80\x80", 0x10000},
      {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0x10FFFF},
      {"a stray continuation byte", "\x80", 0},
      {"NUL in two bytes", "\xC0\x80", 0},
      {"U+07FF in three bytes", "\xE0\x9F\xBF", 0},
      {"U+FFFF in four bytes", "\xF0\x8F\xBF\xBF", 0},
      {"the first surrogate", "\xED\xA0\x80", 0},
      {"the last surrogate", "\xED\xBF\xBF", 0},
      {"just past U+10FFFF", "\xF4\x90\x80\x80", 0},
      {"a lead byte of nothing", "\xF5\x80\x80\x80", 0},
      {"a character cut short", "\xE3\x81", 0},
      {"a continuation byte missing", "\xE3\x41\x82", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Utf8Sequence sequence = utf8SequenceAt(c.bytes, 0);
    // A good case must use up all its bytes; a refused one must report length 0.
    EXPECT_EQ(sequence.length, c.codePoint ? c.bytes.size() : 0u);
    if (c.codePoint) EXPECT_EQ(sequence.codePoint, c.codePoint);
    EXPECT_EQ(isValidUtf8(c.bytes), c.codePoint != 0);
    // The prefix makes decoding start past byte 0, and the z puts a byte after a cut-short
    // character, so E3 81 now fails on a wrong continuation byte, not at the end of the text.
    EXPECT_EQ(isValidUtf8("名前" + c.bytes + "z"), c.codePoint != 0);
  }
  EXPECT_TRUE(isValidUtf8(""));
}

}  // namespace
