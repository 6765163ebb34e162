#include "machine/forms.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "host/headless/headless_host.h"
#include "machine/keyboard.h"
#include "machine/machine.h"
#include "machine/screen.h"

using namespace machine;

namespace {

// Handlers are plain functions, so what they see goes through this one record.
struct Seen {
  int loads = 0;
  bool drawnAtLoad = false;
  std::vector<std::string> clicks;
  Text keyForActivity;
};
Seen Log;

void loadMenu();
void clickEnd() { Log.clicks.push_back("ComEND"); }
void clickTest() { Log.clicks.push_back("comK_SIN"); }
void clickFile() { Log.clicks.push_back("ComK_GF"); }
void clickAgain() { Log.clicks.push_back("ComK_SAI"); }
void clickSpeed() { Log.clicks.push_back("ComSP"); }
void clickName() { Log.clicks.push_back("NONAME"); }

// Laid out like the program's main menu.
const FormDescription Menu{
    "Menu",
    "Velkora Ver2.0",
    3,
    12,
    17,
    47,
    {
        {"ComEND", ControlKind::CommandButton, 10, 4, 3, 13, 3, "&E) 終了"},
        {"comK_SIN", ControlKind::CommandButton, 1, 4, 3, 18, 0, "&1) 診断テスト"},
        {"ComK_GF", ControlKind::CommandButton, 4, 4, 3, 17, 1, "&2) 誤答ﾌｧｲﾙ"},
        {"ComK_SAI", ControlKind::CommandButton, 7, 4, 3, 18, 2, "&3) 誤答再出題"},
        {"Label3", ControlKind::Label, 6, 26, 1, 12, 4, "選　択"},
        {"Label4", ControlKind::Label, 7, 27, 1, 12, 5, "・ﾏｳｽ"},
        {"Label5", ControlKind::Label, 8, 27, 1, 12, 6, "・矢印ｷｰ"},
        {"Label6", ControlKind::Label, 9, 27, 1, 12, 7, "・[GRPH]+Nｷｰ"},
        {"ComSP", ControlKind::CommandButton, 1, 27, 3, 10, 8, "&S)ｽﾋﾟｰﾄﾞ"},
        {"NONAME", ControlKind::MenuTitle, 0, 0, 0, 0, 9, "&N/名前,番号"},
    },
    loadMenu,
    {{1, clickEnd}, {2, clickTest}, {3, clickFile}, {4, clickAgain}, {9, clickSpeed}, {10, clickName}},
};

// Where the menu's parts stand on the screen: the inner area starts below the
// top border and the menu bar.
constexpr int MenuInnerTop = 5;
constexpr int MenuInnerLeft = 13;

void loadMenu() {
  ++Log.loads;
  Log.drawnAtLoad = textCell(3, 12).byte == 0x0d;
  setScreenSetting(5, 2);
  setScreenSetting(6, 3);
  setScreenSetting(7, 32);
}

void hideNote();
void clickOk() { Log.clicks.push_back("Ok"); }

// A small note beside the menu, with a text box.
const FormDescription Note{
    "Note",
    "Note",
    3,
    62,
    9,
    17,
    {
        {"Text1", ControlKind::TextBox, 1, 2, 3, 13, 0, "初期値"},
        {"ComOK", ControlKind::CommandButton, 4, 2, 3, 8, 1, "&1)OK"},
        {"ComBACK", ControlKind::CommandButton, 4, 10, 3, 6, 2, "&3)x"},
    },
    nullptr,
    {{2, clickOk}, {3, hideNote}},
};

void hideNote() { hideForm(Note); }

// An activity as the menu runs one: it takes the screen and reads a key itself.
void runActivity() {
  Log.clicks.push_back("activity");
  hideFormsLayer();
  setDisplayMode(1);
  while ((Log.keyForActivity = readKey()).empty()) pass();
  setDisplayMode(82);
  showFormsLayer();
}

const FormDescription ActivityMenu{
    "ActivityMenu", "Activity",         2, 2, 7, 20, {{"Go", ControlKind::CommandButton, 1, 2, 3, 10, 0, "&1)Go"}},
    nullptr,        {{1, runActivity}},
};

class FormsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startMachine(host);
    Log = Seen{};
  }

  // Runs the event loop on `form` until the program waits for input with
  // nothing left to deliver.
  void runUntilIdle(const FormDescription& form) {
    host.onRest = [](bool waiting) {
      if (waiting) throw ProgramEnd{};
    };
    EXPECT_THROW(runForms(form), ProgramEnd);
    host.onRest = nullptr;
  }

  // Runs the event loop on `form`, typing each round of input when the program
  // waits for input again, so that rounds keep their order.
  void runRounds(const FormDescription& form, std::vector<std::function<void(HeadlessHost&)>> rounds) {
    size_t next = 0;
    host.onRest = [&](bool waiting) {
      if (!waiting) return;
      if (next == rounds.size()) throw ProgramEnd{};
      rounds[next++](host);
    };
    EXPECT_THROW(runForms(form), ProgramEnd);
    host.onRest = nullptr;
  }

  // The row's cells from `column` on, as UTF-8.
  static std::string rowText(int row, int column, int cells) {
    return sjisToUtf8(textRow(row).substr(static_cast<size_t>(column - 1), static_cast<size_t>(cells)));
  }

  HeadlessHost host;
};

TEST_F(FormsTest, LoadRunsOnceBeforeTheFormIsFirstDrawn) {
  showForm(Menu);
  hideForm(Menu);
  showForm(Menu);
  EXPECT_EQ(Log.loads, 1);
  EXPECT_FALSE(Log.drawnAtLoad);
  EXPECT_TRUE(formVisible(Menu));
  // The settings made by the Load handler are in force at the first drawing.
  EXPECT_EQ(textCell(1, 1).byte, ' ');
  EXPECT_EQ(textCell(1, 1).background, 2);
}

TEST_F(FormsTest, TheBackdropIsFilledBySettingsFiveToSeven) {
  showForm(Note);
  EXPECT_EQ(textCell(25, 1).byte, 0xB0);
  EXPECT_EQ(textCell(25, 1).colour, 7);
  EXPECT_EQ(textCell(25, 1).background, 0);

  setScreenSetting(5, 4);
  setScreenSetting(6, 1);
  setScreenSetting(7, '*');
  // A setting takes effect at the next drawing of the screen.
  EXPECT_EQ(textCell(25, 1).byte, 0xB0);
  hideFormsLayer();
  showFormsLayer();
  for (const auto& [row, column] : {std::pair{1, 1}, {25, 80}, {2, 61}, {12, 70}}) {
    EXPECT_EQ(textCell(row, column).byte, '*') << row << "," << column;
    EXPECT_EQ(textCell(row, column).colour, 1);
    EXPECT_EQ(textCell(row, column).background, 4);
  }
  // The form itself keeps its own colours.
  EXPECT_EQ(textCell(4, 63).background, 0);
}

TEST_F(FormsTest, CaptionsShowWithoutTheAmpersandAndTheirAccessKeyStandsOut) {
  showForm(Menu);
  EXPECT_EQ(rowText(3, 12, 47).find("Velkora Ver2.0"), 16u);
  // The caption is centred in its button's face, one row below the button's top.
  const int endRow = MenuInnerTop + 10;
  const std::string endFace = rowText(endRow, MenuInnerLeft + 4, 11);
  EXPECT_EQ(endFace, "  E) 終了  ");
  EXPECT_EQ(textRow(endRow).find(Text("&")), Text::npos);
  const TextCell& key = textCell(endRow, MenuInnerLeft + 6);
  const TextCell& rest = textCell(endRow, MenuInnerLeft + 7);
  EXPECT_EQ(key.byte, 'E');
  EXPECT_NE(key.colour, rest.colour);

  EXPECT_NE(rowText(MenuInnerTop + 1, MenuInnerLeft, 45).find("1) 診断テスト"), std::string::npos);
  EXPECT_NE(rowText(MenuInnerTop + 1, MenuInnerLeft, 45).find("S)ｽﾋﾟｰﾄﾞ"), std::string::npos);
  // A full-width blank is a character like any other.
  EXPECT_EQ(rowText(MenuInnerTop + 5, MenuInnerLeft + 25, 6), "選　択");
  EXPECT_EQ(rowText(MenuInnerTop + 8, MenuInnerLeft + 26, 12), "・[GRPH]+Nｷｰ");
  // The menu bar, under the top border.
  EXPECT_EQ(rowText(4, 14, 11), "N/名前,番号");
}

TEST_F(FormsTest, TheFocusedButtonIsShownReversed) {
  showForm(Menu);
  EXPECT_EQ(focusedControl(Menu), 2);
  const int testRow = MenuInnerTop + 1;
  const int endRow = MenuInnerTop + 10;
  EXPECT_EQ(textCell(testRow, MenuInnerLeft + 4).background, 7);
  EXPECT_EQ(textCell(endRow, MenuInnerLeft + 4).background, 0);
}

struct ChoiceCase {
  const char* name;
  std::function<void(HeadlessHost&)> input;
  const char* chosen;
};

class FormsChoiceTest : public FormsTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Every way of choosing a control gives the same one Click.
TEST_P(FormsChoiceTest, GivesTheSameClick) {
  GetParam().input(host);
  runUntilIdle(Menu);
  EXPECT_EQ(Log.clicks, std::vector<std::string>{GetParam().chosen});
}

void keys(HeadlessHost& host, std::vector<HostKey> presses) {
  for (HostKey key : presses) host.typeKey(key);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, FormsChoiceTest,
    ::testing::Values(
        ChoiceCase{"MouseOnEnd", [](HeadlessHost& h) { h.click(MenuInnerTop + 10, MenuInnerLeft + 6); }, "ComEND"},
        ChoiceCase{"MouseOnEndFrame", [](HeadlessHost& h) { h.click(MenuInnerTop + 9, MenuInnerLeft + 3); }, "ComEND"},
        ChoiceCase{"DownThenReturn",
                   [](HeadlessHost& h) {
                     keys(h, {HostKey::Down, HostKey::Down, HostKey::Down, HostKey::Return});
                   },
                   "ComEND"},
        ChoiceCase{"TabThenReturn",
                   [](HeadlessHost& h) {
                     keys(h, {HostKey::Tab, HostKey::Tab, HostKey::Tab, HostKey::Return});
                   },
                   "ComEND"},
        ChoiceCase{"RightThenReturn",
                   [](HeadlessHost& h) {
                     keys(h, {HostKey::Right, HostKey::Right, HostKey::Right, HostKey::Return});
                   },
                   "ComEND"},
        ChoiceCase{"UpWrapsThenReturn",
                   [](HeadlessHost& h) {
                     keys(h, {HostKey::Up, HostKey::Left, HostKey::Return});
                   },
                   "ComEND"},
        ChoiceCase{
            "DownWrapsPastTheLast",
            [](HeadlessHost& h) {
              keys(h, {HostKey::Down, HostKey::Down, HostKey::Down, HostKey::Down, HostKey::Down, HostKey::Return});
            },
            "comK_SIN"},
        ChoiceCase{"GraphLowerE", [](HeadlessHost& h) { h.typeKey(HostKey::Character, 'e', true); }, "ComEND"},
        ChoiceCase{"GraphUpperE", [](HeadlessHost& h) { h.typeKey(HostKey::Character, 'E', true); }, "ComEND"},
        ChoiceCase{"GraphDigit", [](HeadlessHost& h) { h.typeKey(HostKey::Character, '3', true); }, "ComK_SAI"},
        ChoiceCase{"GraphS", [](HeadlessHost& h) { h.typeKey(HostKey::Character, 's', true); }, "ComSP"},
        ChoiceCase{"ReturnOnFirstFocus", [](HeadlessHost& h) { h.typeKey(HostKey::Return); }, "comK_SIN"},
        ChoiceCase{"MouseOnSpeed", [](HeadlessHost& h) { h.click(MenuInnerTop + 1, MenuInnerLeft + 30); }, "ComSP"},
        ChoiceCase{"GraphN", [](HeadlessHost& h) { h.typeKey(HostKey::Character, 'n', true); }, "NONAME"},
        ChoiceCase{"MouseOnMenuTitle", [](HeadlessHost& h) { h.click(4, 16); }, "NONAME"}),
    [](const ::testing::TestParamInfo<ChoiceCase>& param) { return std::string(param.param.name); });

TEST_F(FormsTest, KeysAndClicksThatChooseNothingAreIgnored) {
  host.typeKey(HostKey::Character, 'e');        // without GRPH
  host.typeKey(HostKey::Character, 'x', true);  // no such access key
  host.typeKey(HostKey::Escape);
  host.typeFunction(5);
  host.click(MenuInnerTop + 6, MenuInnerLeft + 28);  // a label
  host.click(20, 70);                                // the backdrop
  runUntilIdle(Menu);
  EXPECT_TRUE(Log.clicks.empty());
  // A click on a button moves the focus there as well.
  host.click(MenuInnerTop + 4, MenuInnerLeft + 6);
  runUntilIdle(Menu);
  EXPECT_EQ(focusedControl(Menu), 3);
}

TEST_F(FormsTest, AHiddenFormShownAgainKeepsItsText) {
  showForm(Note);
  EXPECT_EQ(controlText(Note, 1), "初期値"_sj);
  host.typeKey(HostKey::Backspace);
  host.typeKey(HostKey::Character, 'a');
  host.typeText("あｱ");
  host.typeKey(HostKey::Backspace);
  host.typeKey(HostKey::Character, '7');
  runUntilIdle(Note);
  EXPECT_EQ(controlText(Note, 1), "初期a"_sj + "あ7"_sj);

  hideForm(Note);
  EXPECT_FALSE(formVisible(Note));
  EXPECT_EQ(textCell(5, 64).byte, 0xB0);
  showForm(Note);
  EXPECT_EQ(controlText(Note, 1), "初期aあ7"_sj);
  EXPECT_EQ(rowText(5, 65, 8), "初期aあ7");
}

TEST_F(FormsTest, ATextBoxTakesNoMoreThanItsFieldHolds) {
  showForm(Note);
  setControlText(Note, 1, Text());
  for (int i = 0; i < 15; ++i) {
    host.typeKey(HostKey::Character, static_cast<char>('a' + i));
    if (i == 0) host.typeKey(HostKey::Return);
  }
  runUntilIdle(Note);
  // Return in the text box types nothing and clicks nothing.
  EXPECT_EQ(controlText(Note, 1), Text("abcdefghijk"));
  EXPECT_TRUE(Log.clicks.empty());
}

TEST_F(FormsTest, SetControlTextShowsAtOnceAndABadControlIsAnError) {
  showForm(Note);
  setControlText(Note, 1, " 6秒間隔"_sj);
  EXPECT_EQ(rowText(5, 65, 8), " 6秒間隔");
  EXPECT_THROW(setControlText(Note, 4, Text("x")), RuntimeError);
  EXPECT_THROW(controlText(Note, 0), RuntimeError);
}

TEST_F(FormsTest, TheLastShownFormIsActiveAndAClickMakesAnotherActive) {
  showForm(Menu);
  showForm(Note);
  host.typeKey(HostKey::Character, '1', true);
  runUntilIdle(Note);
  EXPECT_EQ(Log.clicks, std::vector<std::string>{"Ok"});

  // A click on the menu's button works although the note is active, and
  // makes the menu active: GRPH+1 is then the menu's.
  Log.clicks.clear();
  runRounds(Note, {[](HeadlessHost& h) { h.click(MenuInnerTop + 4, MenuInnerLeft + 6); },
                   [](HeadlessHost& h) { h.typeKey(HostKey::Character, '1', true); }});
  EXPECT_EQ(Log.clicks, (std::vector<std::string>{"ComK_GF", "comK_SIN"}));
  EXPECT_TRUE(formVisible(Note));
}

TEST_F(FormsTest, AnAccessKeyTheActiveFormLacksChoosesOnTheFormBehindIt) {
  showForm(Menu);
  showForm(Note);
  runRounds(Note, {[](HeadlessHost& h) { h.typeKey(HostKey::Character, '1', true); },  // the note's own
                   [](HeadlessHost& h) { h.typeKey(HostKey::Character, 'x', true); },  // no form's
                   [](HeadlessHost& h) { h.typeKey(HostKey::Character, 'e', true); },  // the menu's only
                   [](HeadlessHost& h) { h.typeKey(HostKey::Character, '1', true); }});
  // GRPH+E made the menu active, as a click on it does: GRPH+1 is then the menu's.
  EXPECT_EQ(Log.clicks, (std::vector<std::string>{"Ok", "ComEND", "comK_SIN"}));
  EXPECT_EQ(focusedControl(Menu), 2);
  EXPECT_TRUE(formVisible(Note));
}

TEST_F(FormsTest, AFormHiddenByItsOwnButtonLeavesTheOtherActive) {
  showForm(Menu);
  showForm(Note);
  host.typeKey(HostKey::Character, '3', true);  // the note hides itself
  host.typeKey(HostKey::Character, '3', true);  // now the menu's ComK_SAI
  runUntilIdle(Note);
  EXPECT_FALSE(formVisible(Note));
  EXPECT_EQ(Log.clicks, std::vector<std::string>{"ComK_SAI"});
}

TEST_F(FormsTest, AnActivityGetsTheKeysWhileTheLayerIsHidden) {
  host.typeKey(HostKey::Character, '1', true);
  host.typeKey(HostKey::Return);
  host.click(2, 4);  // aimed at the activity's screen
  host.typeKey(HostKey::Character, '1', true);
  host.typeKey(HostKey::Character, 'q');
  runUntilIdle(ActivityMenu);
  // The first activity took the Return, the second the 'q'; the click made
  // while the layer was hidden chose nothing.
  EXPECT_EQ(Log.clicks, (std::vector<std::string>{"activity", "activity"}));
  EXPECT_EQ(Log.keyForActivity, Text("q"));
  EXPECT_TRUE(formsLayerShown());
  EXPECT_EQ(displayKind(), ScreenKind::Forms);
  EXPECT_EQ(textCell(2, 2).byte, 0x0d);  // the form is drawn anew
}

TEST_F(FormsTest, HidingTheLayerClearsTheScreenAndShowingItNeedsTheFormsScreen) {
  showForm(Menu);
  hideFormsLayer();
  EXPECT_FALSE(formsLayerShown());
  EXPECT_EQ(textRow(MenuInnerTop + 1).bytes().find_first_not_of(' '), std::string::npos);
  // While hidden, a form shown is drawn only when the layer comes back.
  showForm(Note);
  EXPECT_EQ(textCell(3, 62).byte, ' ');
  setDisplayMode(1);
  try {
    showFormsLayer();
    FAIL() << "showFormsLayer outside mode 82";
  } catch (const RuntimeError& error) {
    EXPECT_STREQ(error.what(), RuntimeMessage::IllegalArgument);
  }
  EXPECT_FALSE(formsLayerShown());
  setDisplayMode(82);
  showFormsLayer();
  EXPECT_EQ(textCell(3, 62).byte, 0x0d);
  EXPECT_EQ(textCell(3, 12).byte, 0x0d);
}

struct SettingCase {
  int index;
  int value;
  bool accepted;
};

TEST_F(FormsTest, ScreenSettingsTakeColoursCharactersAndSwitches) {
  const SettingCase cases[] = {
      {5, 0, true},    {5, 15, true},  {5, 16, false},  {6, -1, false},  {0, 15, true},
      {17, 16, false}, {7, 255, true}, {7, 0, true},    {7, 256, false}, {3, 1, true},
      {3, 2, false},   {15, 0, true},  {15, -1, false}, {-1, 0, false},  {18, 0, false},
  };
  for (const SettingCase& c : cases) {
    SCOPED_TRACE(::testing::Message() << "setting " << c.index << " = " << c.value);
    if (c.accepted) {
      setScreenSetting(c.index, c.value);
      EXPECT_EQ(screenSetting(c.index), c.value);
    } else {
      EXPECT_THROW(setScreenSetting(c.index, c.value), RuntimeError);
    }
  }
  EXPECT_EQ(screenSetting(5), 15);  // the refused value left the setting alone
  startMachine(host);
  EXPECT_EQ(screenSetting(7), 0xB0);
  EXPECT_EQ(screenSetting(6), 7);
}

TEST_F(FormsTest, ResetForgetsEveryForm) {
  showForm(Note);
  setControlText(Note, 1, Text("x"));
  startMachine(host);
  EXPECT_FALSE(formVisible(Note));
  EXPECT_EQ(controlText(Note, 1), "初期値"_sj);
}

}  // namespace
