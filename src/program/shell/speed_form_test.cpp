// The speed form: the interval text after the speed buttons, its floor, and a
// text box that keeps its text while the form is hidden.
#include <gtest/gtest.h>

#include <string>

#include "machine/forms.h"
#include "program/shell/main_menu.h"
#include "program/shell/speed_form.h"
#include "program/timing/interval.h"
#include "test_support/scenario.h"

using namespace machine;

namespace {

// Repeats the control number of the text box, because speed_form.cpp keeps its enum in an unnamed
// namespace; the two must agree.
constexpr int Text1 = 3;

// One row of the table: the keys pressed on a newly opened form, and the text and offset they must
// leave. After a button the text is the offset plus 5, so -1 gives 4 seconds; before any button it
// is the fixed text of the form's description.
struct SpeedCase {
  const char* name;
  const char* keys;  // after the form has opened; empty for none
  const char* text;  // of Text1, UTF-8
  int speedOffset;
};

// Eight presses of speed up go from 0 to -5, and each further press computes -6 and is set back to
// -5. The last row shows that the offset itself is held, not just the text: six up and one down
// give -5 + 1 = -4, or 1 second, where an offset left at -6 would give 0 seconds.
const SpeedCase SpeedCases[] = {
    {"FirstShowing", "", "初期値は５秒", 0},
    {"OneUp", "GRPH+2", " 4秒間隔", -1},
    {"OneDown", "GRPH+1", " 6秒間隔", 1},
    {"FiveUpReachNothing", "GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2", " 0秒間隔", -5},
    {"UpStopsAtTheFloor", "GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2", " 0秒間隔", -5},
    {"TenDownHasNoCeiling", "GRPH+1 GRPH+1 GRPH+1 GRPH+1 GRPH+1 GRPH+1 GRPH+1 GRPH+1 GRPH+1 GRPH+1", " 15秒間隔", 10},
    {"UpFromTheFloorCountsAgain", "GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+2 GRPH+1", " 1秒間隔", -4},
};

class SpeedButtons : public testing::TestWithParam<SpeedCase> {};

// Text1 stands at rows 12 to 14, columns 31 to 45 of the screen.
void expectText1Shows(const std::string& utf8) {
  // The text is checked twice, as the control holds it and as the screen shows it, so a text that
  // was set but not drawn fails.
  EXPECT_EQ(sjisToUtf8(controlText(Sp_s, Text1)), utf8);
  // Row 13 is the middle one of the box's three rows.
  const int column = columnOf(13, utf8);
  EXPECT_GE(column, 31) << rowUtf8(13);
  // The width is counted in Shift_JIS bytes because a full-width character takes two bytes and two
  // columns. The initial text is 12 bytes wide, so it may start no later than column 34; its 18
  // UTF-8 bytes would give a wrong end.
  EXPECT_LE(column + static_cast<int>(utf8ToSjis(utf8).size()) - 1, 45) << rowUtf8(13);
}

TEST_P(SpeedButtons, ShowTheInterval) {
  const SpeedCase& c = GetParam();
  Scenario scenario;
  Script script;
  script.idle().key("GRPH+S").idle();
  // A case without keys checks the form just as it opened.
  if (*c.keys) script.key(c.keys).idle();
  // The check runs inside scenario.run, at its place in the script, while the form is still open.
  script.check([&c] {
    EXPECT_TRUE(formVisible(Sp_s));
    expectText1Shows(c.text);
    EXPECT_EQ(Timing.SpeedOffset, c.speedOffset);
  });
  const ScriptResult result = scenario.run(script);
  EXPECT_EQ(result.status, 0) << result.message;
}

// The name column becomes part of the test's name, so it must be unique and hold only letters,
// digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(SpeedForm, SpeedButtons, testing::ValuesIn(SpeedCases),
                         [](const testing::TestParamInfo<SpeedCase>& info) { return std::string(info.param.name); });

TEST(SpeedForm, ShowsItsCaptionAndLabels) {
  Scenario scenario;
  const ScriptResult result = scenario.run(Script().idle().key("GRPH+S").idle().check([] {
    // Sp_s stands at row 3, column 8; its inner area starts a row and a column in.
    const int caption = columnOf(3, "出題ｽﾋﾟｰﾄﾞ変更・設定");
    EXPECT_GE(caption, 8);
    // A control's place on the screen is the form's place plus its own: Label1 at 1, 3 comes to
    // row 4, column 11, and Label2 at 14, 16 to row 17, column 24. Moving the form or a label
    // changes these numbers.
    EXPECT_EQ(columnOf(4, "選択　　　・ﾏｳｽ　・[GRPH＋数字ｷｰ　・矢印ｷｰ"), 11);
    EXPECT_EQ(columnOf(17, "・タイルｽﾋﾟｰﾄﾞの調整はできません"), 24);
    EXPECT_EQ(columnOf(19, "途中でのｽﾋﾟｰﾄﾞ変更は"), 15);
    EXPECT_EQ(columnOf(20, "f・1ｷｰ　ﾀﾞｳﾝ、f・6ｷｰ　ｱｯﾌﾟ"), 23);
    // The captions are sought without the & that marks the access key in the form's description.
    for (const char* button :
         {"1)ｽﾋﾟｰﾄﾞダウン（問題と問題の間をあける）", "2)ｽﾋﾟｰﾄﾞアップ（問題と問題の間隔を縮める）"}) {
      bool found = false;
      // Rows 6 to 8 belong to ComDWN and 9 to 11 to ComUP; column 12 is the form's 8 plus the
      // buttons' 4. Either caption may be found in any of these rows.
      for (int row = 6; row <= 11; ++row) found = found || columnOf(row, button) >= 12;
      EXPECT_TRUE(found) << button;
    }
    EXPECT_TRUE(formVisible(Brelix));
  }));
  EXPECT_EQ(result.status, 0) << result.message;
}

// Only the two speed buttons write the text box. An offset changed elsewhere therefore stays
// unseen when the form is shown again, until the next click: 0 + 2 from outside and 1 from the
// button make 3, shown as 8 seconds.
TEST(SpeedForm, HiddenFormKeepsItsTextWhateverTheOffset) {
  Scenario scenario;
  const ScriptResult result = scenario.run(Script()
                                               .idle()
                                               .key("GRPH+S")
                                               .idle()
                                               .key("GRPH+3")
                                               .idle()
                                               .check([] {
                                                 EXPECT_FALSE(formVisible(Sp_s));
                                                 EXPECT_TRUE(formVisible(Brelix));
                                                 // f·1 pressed twice during a test.
                                                 Timing.SpeedOffset += 2;
                                               })
                                               .key("GRPH+S")
                                               .idle()
                                               .check([] { expectText1Shows("初期値は５秒"); })
                                               .key("GRPH+1")
                                               .idle()
                                               .check([] { expectText1Shows(" 8秒間隔"); })
                                               .key("GRPH+3")
                                               .idle()
                                               .key("GRPH+S")
                                               .idle()
                                               .check([] { expectText1Shows(" 8秒間隔"); }));
  EXPECT_EQ(result.status, 0) << result.message;
}

// The two BS take away the last two characters of the initial text and 99 takes their place. No
// handler reads the box back, so the typed text survives hiding, and speed up counts from the
// untouched offset 0 to -1, which overwrites it with 4 seconds.
TEST(SpeedForm, TypedTextChangesNothingUntilTheNextClick) {
  Scenario scenario;
  const ScriptResult result = scenario.run(Script()
                                               .idle()
                                               .key("GRPH+S")
                                               .idle()
                                               .click(13, 35)
                                               .idle()
                                               .key("BS BS 9 9")
                                               .idle()
                                               .check([] {
                                                 expectText1Shows("初期値は99");
                                                 EXPECT_EQ(Timing.SpeedOffset, 0);
                                               })
                                               .key("GRPH+3")
                                               .idle()
                                               .key("GRPH+S")
                                               .idle()
                                               .check([] { expectText1Shows("初期値は99"); })
                                               .key("GRPH+2")
                                               .idle()
                                               .check([] {
                                                 expectText1Shows(" 4秒間隔");
                                                 EXPECT_EQ(Timing.SpeedOffset, -1);
                                               }));
  EXPECT_EQ(result.status, 0) << result.message;
}

// The menu has a GRPH+1 of its own, which starts the test, so the 6 seconds prove that the form in
// front gets the key first.
TEST(SpeedForm, TheMenuBehindItTakesItsOwnAccessKeys) {
  Scenario scenario;
  // GRPH+1 is the speed form's own; GRPH+E only the menu has.
  const ScriptResult result = scenario.run(Script()
                                               .idle()
                                               .key("GRPH+S")
                                               .idle()
                                               .key("GRPH+1")
                                               .idle()
                                               .check([] {
                                                 EXPECT_TRUE(formVisible(Sp_s));
                                                 expectText1Shows(" 6秒間隔");
                                               })
                                               .key("GRPH+E")
                                               .idle());
  EXPECT_EQ(result.status, 0) << result.message;
  // The menu took GRPH+E while the speed form was still open before it, and ended the program.
  EXPECT_TRUE(result.programEnded);
}

// Each step moves the offset by one: RET on ComDWN gives 1, RET on ComUP brings it back to 0, and
// the click on ComUP gives -1. The text at offset 0 is then the computed 5 seconds, not the
// initial text.
TEST(SpeedForm, ButtonsAnswerReturnAndTheMouseAlike) {
  Scenario scenario;
  // The focus starts on ComDWN; ComUP is next in the tab order; ComUP stands at
  // rows 9 to 11 and ComMODORU at rows 13 to 15.
  const ScriptResult result = scenario.run(Script()
                                               .idle()
                                               .key("GRPH+S")
                                               .idle()
                                               .key("RET")
                                               .idle()
                                               .check([] { expectText1Shows(" 6秒間隔"); })
                                               .key("DOWN RET")
                                               .idle()
                                               .check([] { expectText1Shows(" 5秒間隔"); })
                                               .click(10, 20)
                                               .idle()
                                               .check([] { expectText1Shows(" 4秒間隔"); })
                                               .click(14, 16)
                                               .idle()
                                               .check([] { EXPECT_FALSE(formVisible(Sp_s)); }));
  EXPECT_EQ(result.status, 0) << result.message;
}

}  // namespace
