#include "machine/sjis.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "machine/cp932_table_inside.h"

using namespace machine;

namespace machine {
extern const size_t Cp932DecodeAsMadeCount;
extern const CodePair Cp932DecodeAsMade[];
extern const size_t Cp932EncodeAsMadeCount;
extern const CodePair Cp932EncodeAsMade[];
}  // namespace machine

namespace {

void expectSamePairs(const std::vector<CodePair>& unpacked, const CodePair* made, size_t count, const char* name) {
  ASSERT_EQ(unpacked.size(), count) << name;
  for (size_t i = 0; i < count; ++i) {
    ASSERT_EQ(unpacked[i].from, made[i].from) << name << ' ' << i;
    ASSERT_EQ(unpacked[i].to, made[i].to) << name << " from " << std::hex << made[i].from;
  }
}

// The table is stored small; unpacked, both directions are the codec's whole.
TEST(SjisTest, TheUnpackedTableIsTheOneMade) {
  expectSamePairs(cp932Table().decode, Cp932DecodeAsMade, Cp932DecodeAsMadeCount, "decode");
  expectSamePairs(cp932Table().encode, Cp932EncodeAsMade, Cp932EncodeAsMadeCount, "encode");
}

struct Conversion {
  const char* utf8;
  const char* sjis;
};

TEST(SjisTest, ConvertsBothWays) {
  const Conversion cases[] = {
      {"A1!", "A1!"},
      {"ｱｰﾝ", "\xB1\xB0\xDD"},                           // half-width katakana: one byte each
      {"あ漢", "\x82\xA0\x8A\xBF"},                      // kana and kanji: two bytes each
      {"　＊［］", "\x81\x40\x81\x96\x81\x6D\x81\x6E"},  // full-width blank and signs
      {"→･・", "\x81\xA8\xA5\x81\x45"},
      {"─┼", "\x84\x9F\x84\xA9"},  // box drawing
      {"①", "\x87\x40"},           // a special character of row 13
  };
  for (const Conversion& c : cases) {
    EXPECT_EQ(utf8ToSjis(c.utf8), Text::fromBytes(c.sjis)) << c.utf8;
    EXPECT_EQ(sjisToUtf8(Text::fromBytes(c.sjis)), c.utf8) << c.utf8;
  }
}

TEST(SjisTest, TakesTheJisFormsOfSignsThatCp932CodesDifferently) {
  // A modern input method may give these; CP932 has them under other code points.
  EXPECT_EQ(utf8ToSjis("〜"), Text::fromBytes("\x81\x60"));  // wave dash
  EXPECT_EQ(utf8ToSjis("−"), Text::fromBytes("\x81\x7C"));   // minus sign
  EXPECT_EQ(sjisToUtf8(Text::fromBytes("\x81\x60")), "～");
}

TEST(SjisTest, LeavesOutWhatCp932CannotHold) {
  const Conversion cases[] = {
      {"a😀b", "ab"},   // beyond the BMP
      {"a한b", "ab"},  // Hangul
      {"a\xFF"
       "b",
       "ab"},                      // a byte that starts no UTF-8 sequence
      {"a\xE3\x81", "a"},          // a sequence cut off at the end
      {"\xC0\xAF", ""},            // an overlong form
      {"a\xE0\x80\xAF", "a"},      // "/" in three bytes
      {"a\xF0\x80\x80\xAF", "a"},  // "/" in four bytes
      {"\xE0\x9F\xBFx", "x"},      // U+07FF in three bytes, the largest overlong one
      {"\xF0\x8F\xBF\xBFx", "x"},  // U+FFFF in four bytes
      {"\xED\xA0\x80x", "x"},      // a surrogate
  };
  for (const Conversion& c : cases) EXPECT_EQ(utf8ToSjis(c.utf8), Text::fromBytes(c.sjis)) << c.sjis;
}

// The characters of a typed name, as the name entry checks them: a malformed
// or overlong sequence, or one past U+10FFFF, is U+FFFD, never the character it
// would spell.
TEST(SjisTest, SplitsTextIntoCharactersAndRefusesOverlongForms) {
  const struct {
    const char* utf8;
    std::vector<char32_t> codePoints;
  } cases[] = {
      {"a/", {U'a', U'/'}},
      {"花", {U'花'}},
      {"\xC0\xAF", {0xFFFD, 0xFFFD}},
      {"\xE0\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xF0\x80\x80\xAF", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},
      {"\xE3\x81", {0xFFFD, 0xFFFD}},
      {"\xF4\x90\x80\x80", {0xFFFD, 0xFFFD, 0xFFFD, 0xFFFD}},  // past U+10FFFF
  };
  for (const auto& c : cases) {
    std::vector<char32_t> codePoints;
    for (const Utf8Character& character : utf8Characters(c.utf8)) codePoints.push_back(character.codePoint);
    EXPECT_EQ(codePoints, c.codePoints) << c.utf8;
  }
}

TEST(SjisTest, MarksBytesThatStartNoCharacter) {
  const Conversion cases[] = {
      {"A\xEF\xBF\xBD", "A\x82"},  // a lead byte at the end
      {"\xEF\xBF\xBD"
       "1",
       "\x82"
       "1"},  // a lead byte before a byte that cannot follow it
      {"\xEF\xBF\xBD"
       "B",
       "\x85\x40"
       "B"},                             // a pair that names no character
      {"\xEF\xBF\xBD\x7F", "\x81\x7F"},  // 0x7F follows no lead byte: DEL stands alone
  };
  for (const Conversion& c : cases) EXPECT_EQ(sjisToUtf8(Text::fromBytes(c.sjis)), c.utf8);
}

TEST(SjisTest, LeadBytesAndCellWidths) {
  const struct {
    unsigned char byte;
    bool lead;
  } bytes[] = {{0x7F, false}, {0x80, false}, {0x81, true}, {0x9F, true}, {0xA0, false},
               {0xDF, false}, {0xE0, true},  {0xFC, true}, {0xFD, false}};
  for (const auto& b : bytes) EXPECT_EQ(isSjisLeadByte(b.byte), b.lead) << int(b.byte);

  const struct {
    const char* sjis;
    size_t at;
    size_t length;
  } characters[] = {
      {"A", 0, 1},        {"\xB1", 0, 1},                        // half-width katakana
      {"\x82\xA0", 0, 2}, {"A\x82\xA0", 1, 2}, {"A\x82", 1, 1},  // a lead byte cut off at the end
      {"", 0, 1},
  };
  for (const auto& c : characters)
    EXPECT_EQ(sjisCharacterLength(Text::fromBytes(c.sjis), c.at), c.length) << c.sjis << " at " << c.at;
}

TEST(SjisTest, SuffixWritesShiftJis) {
  EXPECT_EQ("問題作成中!"_sj, Text::fromBytes("\x96\xE2\x91\xE8\x8D\xEC\x90\xAC\x92\x86!"));
}

// A UTF-8 string and a Shift-JIS text never pass for each other: only the
// named ways lead from one to the other.
static_assert(!std::is_convertible_v<std::string, Text>);
static_assert(!std::is_convertible_v<const char*, Text>);
static_assert(!std::is_convertible_v<const char (&)[2], Text>);
static_assert(!std::is_constructible_v<Text, std::string>);
static_assert(!std::is_constructible_v<Text, const char*>);
static_assert(!std::is_constructible_v<Text, std::string_view>);
static_assert(!std::is_convertible_v<Text, std::string>);
static_assert(!std::is_convertible_v<Text, std::string_view>);
static_assert(!std::is_constructible_v<std::string, Text>);

TEST(SjisTest, TextKeepsItsBytes) {
  const Text text = Text("A") + "問題"_sj + Text::fromBytes(std::string("\0B", 2));
  EXPECT_EQ(text.bytes(), std::string_view("A\x96\xE2\x91\xE8\0B", 7));
  EXPECT_EQ(text.size(), 7u);
  EXPECT_EQ(text[5], '\0');
  EXPECT_EQ(text.substr(1, 4), "問題"_sj);
  EXPECT_EQ(text.substr(5), Text::fromBytes(std::string("\0B", 2)));
  EXPECT_EQ(text.find("題"_sj), 3u);
  EXPECT_EQ(text.find(Text("A"), 1), Text::npos);
  EXPECT_TRUE(Text().empty());
  EXPECT_NE(Text("A"), Text("A "));
}

}  // namespace
