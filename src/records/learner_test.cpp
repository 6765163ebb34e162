#include "records/learner.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/screen.h"
#include "test_support/test_machine.h"

namespace {

std::string fieldText(const std::array<char, LearnerNameLength>& field) {
  return std::string(field.begin(), field.end());
}

TEST(LearnerField, KeepsTwelveBytesBlankPadded) {
  struct Case {
    Text item, field;
  };
  const Case cases[] = {
      {"12", "12          "},
      {"", "            "},
      {"TARO YAMADA", "TARO YAMADA "},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
      // Seven kanji are fourteen bytes: six remain.
      {"一二三四五六七"_sj, "一二三四五六"_sj},
      // The twelfth byte cuts a kanji in two: its first half stays.
      {"A一二三四五六"_sj, "A一二三四五"_sj + "六"_sj.substr(0, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(fieldText(learnerField(c.item)), c.field) << sjisToUtf8(c.item);
}

TEST(LearnerField, RefusesWhatCannotNameAFile) {
  const Text accepted[] = {"TARO", "12", "taro yamada", "            ", "ﾀﾛｳ"_sj, "山田太郎"_sj,
                           // Their second bytes are "\" and "|" and "[", which inside a kanji are no signs.
                           "ソ"_sj, "表"_sj, "能"_sj, "ポ"_sj, "A-B_C.D!", "A一二三四五六"_sj.substr(0, 12)};
  for (const Text& item : accepted) EXPECT_TRUE(canNameFile(learnerField(item))) << sjisToUtf8(item);

  for (const char sign : std::string("\"+,:;<=>[]|*?/\\")) {
    EXPECT_FALSE(canNameFile(learnerField(Text("A") + sign + "B"))) << sign;
  }
  for (const Text item : {Text("A\tB"), Text("\x1b"), Text("A\x7f"), Text(1, '\0')})
    EXPECT_FALSE(canNameFile(learnerField(item)));
}

class LearnerEntry : public TestMachine {
 protected:
  LearnerEntry() { setDisplayMode(1); }
  void enter(const std::string& utf8) {
    host.typeText(utf8);
    host.typeKey(HostKey::Return);
  }
};

TEST_F(LearnerEntry, NameEntryExplainsThenStoresTheLine) {
  enter("  12");
  enterLearnerName();
  EXPECT_EQ(fieldText(Learner.LearnerName), "12          ");
  EXPECT_EQ(sjisToUtf8(textRow(3)).substr(0, 6), "説明");
  EXPECT_EQ(sjisToUtf8(textRow(5)).rfind("学習者の名前か出席番号を入力してください。", 0), 0u);
  EXPECT_EQ(textRow(8).substr(0, 2), "? ");
}

TEST_F(LearnerEntry, ReturnAloneReplacesTheLearnerByBlanks) {
  enter("TARO");
  enterLearner();
  host.typeKey(HostKey::Return);
  enterLearner();
  EXPECT_EQ(fieldText(Learner.LearnerName), std::string(12, ' '));
}

TEST_F(LearnerEntry, AFieldThatCannotNameAFileIsAskedForAgain) {
  enter("TARO");
  enterLearner();
  enter("a/b");
  enter("HANAKO");
  enterLearner();
  EXPECT_EQ(fieldText(Learner.LearnerName), "HANAKO      ");
  const std::string screen = textLayerUtf8();
  EXPECT_NE(screen.find("? a/b"), std::string::npos);
  EXPECT_NE(screen.find("使えない文字があります"), std::string::npos);
  EXPECT_NE(screen.find("? HANAKO"), std::string::npos);
}

TEST_F(LearnerEntry, ARefusedFieldLeavesThePreviousLearner) {
  enter("TARO");
  enterLearner();
  enter("a:b");
  EXPECT_THROW(enterLearner(), OutOfInput);
  EXPECT_EQ(fieldText(Learner.LearnerName), "TARO        ");
}

}  // namespace
