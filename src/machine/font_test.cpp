/*
 * Tests the font through its lookup functions: the arithmetic from code to table index, the joined
 * full-width glyphs against a reference table, and whether real texts can be drawn. The text tests
 * convert UTF-8 to Shift-JIS and hand it to undrawable, which returns the characters without a
 * visible glyph, so success is an empty string and a failure names the culprits. The last test
 * scans the source tree at run time, so the sources must be present under VELKORA_SOURCE_DIR.
 */
#include "machine/font.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "machine/sjis.h"

using namespace machine;

namespace machine {
// The reference rows, one whole 16-bit mask per row, indexed as jisIndex counts. The declaration
// must stay in namespace machine: inside the unnamed namespace below it would name a different,
// internal table.
extern const uint16_t FullWidthGlyphsAsDrawn[JisRows * JisCells][GlyphHeight];
}

namespace {

TEST(FontTest, ShiftJisReachesJisRowAndCellByArithmetic) {
  // The cases sit on the seams of the code: trail 0x7F is skipped (0x7E is cell 63, 0x80 cell 64),
  // trail 0x9F starts the second row of a lead byte, and lead 0x9F is followed by 0xE0.
  const struct {
    unsigned lead, trail;
    int row, cell;  // 0 for a code outside JIS X 0208's rows
  } cases[] = {
      {0x81, 0x40, 1, 1},  {0x81, 0x7E, 1, 63}, {0x81, 0x80, 1, 64},  {0x81, 0x9E, 1, 94},
      {0x81, 0x9F, 2, 1},  {0x81, 0xFC, 2, 94}, {0x88, 0x9F, 16, 1},  {0x9F, 0xFC, 62, 94},
      {0xE0, 0x40, 63, 1}, {0xEA, 0xA4, 84, 6}, {0xEF, 0xFC, 94, 94}, {0x81, 0x7F, 0, 0},
      {0x81, 0x3F, 0, 0},  {0x81, 0xFD, 0, 0},  {0xF0, 0x40, 0, 0},   {0x41, 0x41, 0, 0},
  };
  for (const auto& c : cases) {
    // Row 16, cell 1 gives 15 * 94 + 0 = 1410; row 0 marks a code that must give -1.
    const int expected = c.row ? (c.row - 1) * JisCells + c.cell - 1 : -1;
    EXPECT_EQ(jisIndex(static_cast<unsigned char>(c.lead), static_cast<unsigned char>(c.trail)), expected)
        << std::hex << c.lead << ' ' << c.trail;
  }
}

// The glyphs are stored in planes: joined, each is the one the font drew.
TEST(FontTest, EveryFullWidthGlyphIsTheOneTheFontDrew) {
  int glyphs = 0;
  for (unsigned lead = 0x81; lead <= 0xEF; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFC; ++trail) {
      const int index = jisIndex(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      if (index < 0) continue;
      ++glyphs;
      const uint16_t* glyph = fullWidthGlyph(static_cast<unsigned char>(lead), static_cast<unsigned char>(trail));
      // ASSERT leaves the test at the first differing row, so one bad table does not print
      // thousands of failures.
      for (int y = 0; y < GlyphHeight; ++y)
        ASSERT_EQ(glyph[y], FullWidthGlyphsAsDrawn[index][y]) << std::hex << lead << ' ' << trail << " row " << y;
    }
  }
  // The loop skips rejected codes silently, so the total is what catches a jisIndex that refuses
  // valid ones: 94 * 94 = 8836 must be accepted.
  EXPECT_EQ(glyphs, JisRows * JisCells);
}

bool blank(const uint16_t* glyph) {
  for (int y = 0; y < GlyphHeight; ++y)
    if (glyph[y]) return false;
  return true;
}

bool blank(const uint8_t* glyph) {
  for (int y = 0; y < GlyphHeight; ++y)
    if (glyph[y]) return false;
  return true;
}

// The characters of a Shift-JIS text that the font cannot draw.
std::string undrawable(const Text& sjis) {
  std::string missing;
  for (size_t i = 0; i < sjis.size();) {
    const auto lead = static_cast<unsigned char>(sjis[i]);
    // A lead byte at the very end has no trail byte and is checked as a half-width character
    // instead.
    if (isSjisLeadByte(lead) && i + 1 < sjis.size()) {
      const auto trail = static_cast<unsigned char>(sjis[i + 1]);
      // The full-width space is rightly blank, so it only has to be present in the font.
      const bool ideographicSpace = lead == 0x81 && trail == 0x40;
      // Presence alone is not enough, since a blank glyph counts as present.
      if (!hasFullWidthGlyph(lead, trail) || (!ideographicSpace && blank(fullWidthGlyph(lead, trail))))
        missing += sjisToUtf8(sjis.substr(i, 2));
      i += 2;
    } else {
      if (lead != ' ' && blank(halfWidthGlyph(lead))) missing += sjisToUtf8(sjis.substr(i, 1));
      i += 1;
    }
  }
  return missing;
}

size_t codePoints(const std::string& utf8) {
  size_t count = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx and are not counted, so the three bytes E5 9B
  // B3 of 図 count once.
  for (char c : utf8) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

TEST(FontTest, DrawsTheSignsAndKanaOfTheScreens) {
  const char* texts[] = {
      "問題作成中!",
      "ﾘﾀｰﾝｷｰを押すと",
      "タイル図が出ます。",
      "終了→［ESC］ｷｰ",
      "の　誤答ﾃﾞｰﾀです。",
      "＊･・０１２５７９（）＋，－※",
      "ｧｯｰｱｲｳｷｼｽｾﾀﾁﾃﾄﾉﾊﾋﾌﾏﾘﾙﾝﾞﾟ",
      "百十一",
      // Box drawing for the forms, thin and thick.
      "─│┌┐┘└├┬┤┴┼━┃┏┓┛┗┣┳┫┻╋",
  };
  for (const char* text : texts) EXPECT_EQ(undrawable(utf8ToSjis(text)), "") << text;
}

TEST(FontTest, BoxDrawingLinesJoinAcrossCells) {
  // The forms' borders are rows and columns of these: the strokes must reach
  // the cell's edges, or a border shows gaps.
  const uint16_t* horizontal = fullWidthGlyph(0x84, 0x9F);  // ─
  const uint16_t* vertical = fullWidthGlyph(0x84, 0xA0);    // │
  bool fullRow = false;
  // A row of 0xFFFF has all 16 dots set, so the stroke touches both the left and the right edge.
  for (int y = 0; y < GlyphHeight; ++y) fullRow = fullRow || horizontal[y] == 0xFFFF;
  EXPECT_TRUE(fullRow);
  uint16_t everyRow = 0xFFFF;
  // A bit survives the AND only if it is set in all 16 rows, which means an unbroken stroke from
  // top to bottom.
  for (int y = 0; y < GlyphHeight; ++y) everyRow &= vertical[y];
  EXPECT_NE(everyRow, 0);
}

TEST(FontTest, UnknownCodesDrawBlank) {
  EXPECT_TRUE(blank(fullWidthGlyph(0xF0, 0x40)));  // user-defined area
  EXPECT_FALSE(hasFullWidthGlyph(0x81, 0x7F));
}

// Every string literal of the program and the machine, comments skipped.
std::vector<std::string> stringLiterals(const std::string& source) {
  std::vector<std::string> literals;
  // Comments and character constants need states of their own, because a quote mark inside them
  // must not open a string.
  enum { Code, Line, Block, String, Character } state = Code;
  std::string current;
  for (size_t i = 0; i < source.size(); ++i) {
    const char c = source[i];
    const char next = i + 1 < source.size() ? source[i + 1] : '\0';
    switch (state) {
      case Code:
        if (c == '/' && next == '/') state = Line;
        else if (c == '/' && next == '*') state = Block;
        else if (c == '"') state = String, current.clear();
        else if (c == '\'') state = Character;
        break;
      case Line:
        if (c == '\n') state = Code;
        break;
      case Block:
        // The slash is stepped over as well; read again as code, it could open a new comment
        // together with the character after it.
        if (c == '*' && next == '/') state = Code, ++i;
        break;
      case String:
        // The backslash and the character after it are kept together, so an escaped quote does not
        // end the literal.
        if (c == '\\') current += c, current += next, ++i;
        else if (c == '"') state = Code, literals.push_back(current);
        else current += c;
        break;
      case Character:
        if (c == '\\') ++i;
        else if (c == '\'') state = Code;
        break;
    }
  }
  return literals;
}

TEST(FontTest, EveryJapaneseTextOfTheProgramConvertsAndDraws) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(VELKORA_SOURCE_DIR) / "src";
  int checked = 0;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const fs::path& path = entry.path();
    const std::string name = path.filename().string();
    const bool source = path.extension() == ".cpp" || path.extension() == ".h";
    if (!entry.is_regular_file() || !source || name.find("_test.cpp") != std::string::npos) continue;
    // The hosts draw nothing of the program's; the teacher's report is a UTF-8 page, never on the old screen.
    if (path.string().find((root / "host").string()) == 0 || path.string().find((root / "teacher").string()) == 0)
      continue;
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    for (const std::string& literal : stringLiterals(content.str())) {
      bool japanese = false;
      // A byte from 0x80 up can only come from a non-ASCII character; literals of ASCII and
      // escapes alone are passed over.
      for (char c : literal) japanese = japanese || static_cast<unsigned char>(c) >= 0x80;
      if (!japanese) continue;
      ++checked;
      const Text sjis = utf8ToSjis(literal);
      size_t characters = 0;
      for (size_t i = 0; i < sjis.size(); i += sjisCharacterLength(sjis, i)) ++characters;
      // Escapes stay as they are written: ASCII, one character each way.
      EXPECT_EQ(characters, codePoints(literal)) << name << ": a character CP932 cannot hold in \"" << literal << '"';
      EXPECT_EQ(undrawable(sjis), "") << name << ": \"" << literal << '"';
    }
  }
  // Without this the test would also pass when the scan found no Japanese text at all.
  EXPECT_GT(checked, 0);
}

}  // namespace
