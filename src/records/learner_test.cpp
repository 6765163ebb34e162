/*
 * Checks how typed text becomes the learner field and which text is refused. The first two tests
 * call the field functions directly; the LearnerEntry tests queue keys on the host first and then
 * run the entry, which reads lines until one is accepted. A refused line therefore needs a good
 * one queued behind it, or the entry runs out of input and throws.
 */
#include "records/learner.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/screen.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

std::string fieldText(const std::array<char, LearnerNameLength>& field) {
  return std::string(field.begin(), field.end());
}

TEST(LearnerField, KeepsTwelveBytesBlankPadded) {
  struct Case {
    Text item, field;
  };
  // "A" and six kanji make 13 bytes: with five kanji 11 are kept, the sixth would end at 13, past
  // 12, so one blank fills the field.
  const Case cases[] = {
      {"12", "12          "},
      {"", "            "},
      {"TARO YAMADA", "TARO YAMADA "},
      {"ABCDEFGHIJKLMNOP", "ABCDEFGHIJKL"},
      // Seven kanji are fourteen bytes: six remain.
      {"一二三四五六七"_sj, "一二三四五六"_sj},
      // A kanji that the twelfth byte would cut in two is left out whole.
      {"A一二三四五六"_sj, "A一二三四五 "_sj},
      {"ABCDEFGHIJK一"_sj, "ABCDEFGHIJK "},
      {"ABCDEFGHIJｶ一"_sj, "ABCDEFGHIJｶ "_sj},
  };
  for (const Case& c : cases) EXPECT_EQ(fieldText(learnerField(c.item)), c.field) << sjisToUtf8(c.item);
}

TEST(LearnerField, FindsWhatCannotNameAFile) {
  const Text accepted[] = {"TARO", "12", "taro yamada", "            ", "ﾀﾛｳ"_sj, "山田太郎"_sj,
                           // Their second bytes are "\" and "|" and "[", which inside a kanji are no signs.
                           "ソ"_sj, "表"_sj, "能"_sj, "ポ"_sj, "A-B_C.D!"};
  for (const Text& item : accepted)
    EXPECT_EQ(characterNoFileNameHolds(learnerField(item)), std::nullopt) << sjisToUtf8(item);

  for (const char sign : std::string("\"+,:;<=>[]|*?/\\")) {
    EXPECT_EQ(characterNoFileNameHolds(learnerField(Text("A") + sign + "B")), sign) << sign;
  }
  // A zero byte counts as a control character, so a field that is still all zero does not pass
  // either.
  for (const Text item : {Text("A\tB"), Text("\x1b"), Text("A\x7f"), Text(1, '\0')})
    EXPECT_NE(characterNoFileNameHolds(learnerField(item)), std::nullopt);
}

class LearnerEntry : public TestMachine {
 protected:
  LearnerEntry() { setDisplayMode(1); }
  // Only queues the keys; lines entered in a row answer successive prompts once an entry function
  // runs.
  void enter(const std::string& utf8) {
    host.typeText(utf8);
    host.typeKey(HostKey::Return);
  }
};

TEST_F(LearnerEntry, NameEntryExplainsThenStoresTheLine) {
  // learnerField alone would keep the two leading blanks, so they must be dropped before the line
  // reaches it.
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
  // An empty line is an answer, not a cancel: it becomes twelve blanks, and TARO does not stay.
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

// A character with no Shift-JIS code, or a control character, would be lost
// from the name: José and Jos would share one file. The name is refused with
// the character's number and asked for again.
TEST_F(LearnerEntry, ANameWithACharacterThatCannotBeHeldIsAskedForAgain) {
  struct Case {
    const char* typed;
    const char* named;
  };
  const Case cases[] = {
      {"José", "U+00E9"},
      {"Zoë", "U+00EB"},
      {"¥100", "U+00A5"},
      {"Jose\u0301", "U+0301"},
      {"\U0001F600", "U+1F600"},
      {"\uFFFD", "U+FFFD"},
      {"A\tB", "U+0009"},
      {"A\u0085", "U+0085"},
      {"A\x80"
       "B",
       "U+FFFD"},  // a byte that starts no character
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // Without this, the message left by the case before could satisfy the searches below.
    clearScreen();
    enter(c.typed);
    enter("HANAKO");
    enterLearner();
    EXPECT_EQ(fieldText(Learner.LearnerName), "HANAKO      ");
    const std::string screen = textLayerUtf8();
    EXPECT_NE(screen.find(std::string("その名前には使えない文字があります：") + c.named), std::string::npos) << screen;
    EXPECT_NE(screen.find("シフトJISにない文字と制御文字は使えません"), std::string::npos) << screen;
  }
}

TEST_F(LearnerEntry, TheRefusalNamesTheSignThatCannotNameAFile) {
  enter("a*b");
  enter("ok");
  enterLearner();
  EXPECT_NE(textLayerUtf8().find("その名前には使えない文字があります：「*」"), std::string::npos);
}

TEST_F(LearnerEntry, ARefusedFieldLeavesThePreviousLearner) {
  enter("TARO");
  enterLearner();
  enter("a:b");
  // No second line is queued, so the renewed prompt ends in OutOfInput. TARO survives only if the
  // field is stored after the check, not before it.
  EXPECT_THROW(enterLearner(), OutOfInput);
  EXPECT_EQ(fieldText(Learner.LearnerName), "TARO        ");
}

}  // namespace
