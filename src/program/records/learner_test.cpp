#include "program/records/learner.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/sjis.h"

using namespace machine;

namespace {

std::string fieldText(const std::array<char, LearnerNameLength>& field) {
  return std::string(field.begin(), field.end());
}

TEST(LearnerField, KeepsTwelveBytesBlankPadded) {
  struct Case {
    Text item, field;
  };
  const Case cases[] = {
      {Text("12"), Text("12          ")},
      {Text(), Text("            ")},
      {Text("TARO YAMADA"), Text("TARO YAMADA ")},
      {Text("ABCDEFGHIJKLMNOP"), Text("ABCDEFGHIJKL")},
      // Seven kanji are fourteen bytes: six remain.
      {"一二三四五六七"_sj, "一二三四五六"_sj},
      // A kanji that the twelfth byte would cut in two is left out whole.
      {"A一二三四五六"_sj, "A一二三四五 "_sj},
      {"ABCDEFGHIJK一"_sj, Text("ABCDEFGHIJK ")},
      {"ABCDEFGHIJｶ一"_sj, "ABCDEFGHIJｶ "_sj},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Text::fromBytes(fieldText(learnerField(c.item))), c.field) << sjisToUtf8(c.item);
}

TEST(LearnerField, FindsWhatCannotNameAFile) {
  const Text accepted[] = {Text("TARO"), Text("12"), Text("taro yamada"), Text("            "), "ﾀﾛｳ"_sj, "山田太郎"_sj,
                           // Their second bytes are "\" and "|" and "[", which inside a kanji are no signs.
                           "ソ"_sj, "表"_sj, "能"_sj, "ポ"_sj, Text("A-B_C.D!")};
  for (const Text& item : accepted)
    EXPECT_EQ(characterNoFileNameHolds(learnerField(item)), std::nullopt) << sjisToUtf8(item);

  for (const char sign : std::string("\"+,:;<=>[]|*?/\\")) {
    EXPECT_EQ(characterNoFileNameHolds(learnerField(Text::fromBytes(std::string{'A', sign, 'B'}))), sign) << sign;
  }
  for (const Text& item : {Text("A\tB"), Text("\x1b"), Text("A\x7f"), Text::fromBytes(std::string(1, '\0'))})
    EXPECT_NE(characterNoFileNameHolds(learnerField(item)), std::nullopt);
}

}  // namespace
