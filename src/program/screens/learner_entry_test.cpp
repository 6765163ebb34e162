/*
 * Drives the learner entry with keys queued on the test host and checks the stored field and the
 * text on the screen. Because the entry call blocks on input, each test queues its lines before
 * calling it, and a line expected to be refused needs another behind it unless running dry is the
 * point.
 */
#include "program/screens/learner_entry.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/screen.h"
#include "program/records/learner.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

std::string fieldText(const std::array<char, LearnerNameLength>& field) {
  return std::string(field.begin(), field.end());
}

class LearnerEntry : public TestMachine {
 protected:
  LearnerEntry() { setDisplayMode(1); }
  // Queues one line and its Return; nothing is read until an entry function runs.
  void enter(const std::string& utf8) {
    host.typeText(utf8);
    host.typeKey(HostKey::Return);
  }
};

TEST_F(LearnerEntry, NameEntryExplainsThenStoresTheLine) {
  // The leading blanks are dropped and the field is filled to 12 characters: "  12" becomes "12"
  // and ten blanks.
  enter("  12");
  enterLearnerName();
  EXPECT_EQ(fieldText(Learner.LearnerName), "12          ");
  // Two blank lines come first, so the heading is on row 3; its two characters take three UTF-8
  // bytes each.
  EXPECT_EQ(sjisToUtf8(textRow(3)).substr(0, 6), "説明");
  EXPECT_EQ(sjisToUtf8(textRow(5)).rfind("学習者の名前か出席番号を入力してください。", 0), 0u);
  // Seven lines are printed before the prompt, which puts it on row 8.
  EXPECT_EQ(textRow(8).substr(0, 2), Text("? "));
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
  // One call consumes both lines: the slash gets the first refused, and the loop then reads the
  // second.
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
    // Without this, a message left by the previous case could satisfy the searches below.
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
  // The asterisk can be typed, so it passes the first check and is caught by the file name check,
  // which quotes the sign itself instead of its number.
  enter("a*b");
  enter("ok");
  enterLearner();
  EXPECT_NE(textLayerUtf8().find("その名前には使えない文字があります：「*」"), std::string::npos);
}

TEST_F(LearnerEntry, ARefusedFieldLeavesThePreviousLearner) {
  enter("TARO");
  enterLearner();
  enter("a:b");
  // No second line is queued, so asking again after the refusal runs out of input and throws.
  EXPECT_THROW(enterLearner(), OutOfInput);
  EXPECT_EQ(fieldText(Learner.LearnerName), "TARO        ");
}

}  // namespace
