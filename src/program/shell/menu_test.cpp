// The main menu as a user meets it: its cells, and every command chosen by
// the mouse, by the arrow keys and Return, and by GRPH with the access key.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "machine/forms.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/sound.h"
#include "program/records/learner.h"
#include "program/shell/main_menu.h"
#include "program/shell/speed_form.h"
#include "test_support/next_wrong_answer.h"
#include "test_support/scenario.h"
#include "test_support/sound_log.h"

using namespace machine;

namespace {

struct Placed {
  const char* caption;           // as shown, without the "&"
  int top, left, bottom, right;  // screen cells, from 1
};

// Brelix stands at row 3, column 12; its inner area starts below the menu bar.
const Placed MenuControls[] = {
    {"1) 診断テスト", 5, 16, 7, 33}, {"2) 誤答ﾌｧｲﾙ", 8, 16, 10, 32}, {"3) 誤答再出題", 11, 16, 13, 33},
    {"E) 終了", 14, 16, 16, 28},     {"S)ｽﾋﾟｰﾄﾞ", 5, 39, 7, 48},     {"選　択", 10, 38, 10, 49},
    {"・ﾏｳｽ", 11, 39, 11, 50},       {"・矢印ｷｰ", 12, 39, 12, 50},   {"・[GRPH]+Nｷｰ", 13, 39, 13, 50},
};

// Where the caption stands inside its place, or a failure saying where it is not.
testing::AssertionResult shownWithin(const Placed& control) {
  const int width = static_cast<int>(utf8ToSjis(control.caption).size());
  for (int row = control.top; row <= control.bottom; ++row) {
    const int column = columnOf(row, control.caption);
    if (column >= control.left && column + width - 1 <= control.right) return testing::AssertionSuccess();
  }
  return testing::AssertionFailure() << "\"" << control.caption << "\" is not inside rows " << control.top << "-"
                                     << control.bottom << ", columns " << control.left << "-" << control.right;
}

void expectMenuBackground(int row, int column) {
  const TextCell& cell = textCell(row, column);
  EXPECT_EQ(cell.byte, ' ') << row << "," << column;
  EXPECT_EQ(cell.colour, 3) << row << "," << column;
  EXPECT_EQ(cell.background, 2) << row << "," << column;
}

TEST(MainMenu, ShowsEveryControlAtItsCells) {
  Scenario scenario;
  const ScriptResult result = scenario.run(Script().idle().check([] {
    EXPECT_EQ(displayKind(), ScreenKind::Forms);
    EXPECT_TRUE(formsLayerShown());
    EXPECT_TRUE(formVisible(Brelix));
    EXPECT_FALSE(formVisible(Sp_s));
    const int title = columnOf(3, "Velkora Ver2.0");
    EXPECT_GE(title, 12);
    EXPECT_LE(title + 13, 58);
    const int menuTitle = columnOf(4, "N/名前,番号");
    EXPECT_GE(menuTitle, 13);
    EXPECT_LE(menuTitle + 10, 57);
    for (const Placed& control : MenuControls) EXPECT_TRUE(shownWithin(control));
    // The area around the form is plain colour 2, the Load handler's settings.
    for (int row : {1, 2, 20, 25}) expectMenuBackground(row, 40);
    for (int column : {1, 11, 59, 80}) expectMenuBackground(10, column);
  }));
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_FALSE(result.programEnded);
}

enum class Way { Mouse, Arrows, Grph };

struct Command {
  const char* name;
  const char* accessKey;
  int row, column;    // a cell of the control, for the mouse; row 0: the menu bar title
  int downs;          // Down presses from the first focus, comK_SIN; -1: the focus never stops on it
  const char* leave;  // keys that finish its activity, each group followed by an idle; "" for none
};

const Command Commands[] = {
    {"comK_SIN", "1", 6, 24, 0, "ESC"},
    {"ComK_GF", "2", 9, 24, 1, "RET|RET"},
    {"ComK_SAI", "3", 12, 24, 2, "1|RET|RET"},
    {"ComEND", "E", 15, 22, 3, ""},
    {"ComSP", "S", 6, 43, 4, ""},
    {"NONAME", "N", 0, 0, -1, "T A R O RET"},
};

bool framed(const Command& command) { return *command.leave != '\0'; }

std::string wayName(Way way) {
  switch (way) {
    case Way::Mouse: return "Mouse";
    case Way::Arrows: return "Arrows";
    case Way::Grph: return "Grph";
  }
  return "";
}

void choose(Script& script, HeadlessHost& host, const Command& command, Way way) {
  switch (way) {
    case Way::Mouse:
      if (command.row > 0) {
        script.click(command.row, command.column);
      } else {
        // The menu bar title is clicked where the forms layer put it.
        script.check([&host] {
          const int column = columnOf(4, "N/名前,番号");
          ASSERT_GT(column, 0);
          host.click(4, column + 1);
        });
      }
      break;
    case Way::Arrows: {
      std::string keys;
      for (int i = 0; i < command.downs; ++i) keys += "DOWN ";
      script.key(keys + "RET");
      break;
    }
    case Way::Grph: script.key(std::string("GRPH+") + command.accessKey); break;
  }
}

void expectMenuBack() {
  EXPECT_EQ(displayKind(), ScreenKind::Forms);
  EXPECT_TRUE(formsLayerShown());
  EXPECT_TRUE(formVisible(Brelix));
  EXPECT_EQ(screenSetting(5), 2);
  EXPECT_EQ(screenSetting(6), 3);
  EXPECT_EQ(screenSetting(7), 32);
  expectMenuBackground(25, 80);
}

class ChoosingCommand : public testing::TestWithParam<std::tuple<Command, Way>> {};

TEST_P(ChoosingCommand, HasTheSameEffectEveryWay) {
  const Command command = std::get<0>(GetParam());
  const Way way = std::get<1>(GetParam());
  const std::string name = command.name;
  Scenario scenario;
  size_t soundBefore = 0;
  Script script;
  script.idle().check([&] { soundBefore = scenario.host.soundLog().size(); });
  choose(script, scenario.host, command, way);
  script.idle();
  if (framed(command)) {
    script.check([] {
      // The activity has the whole screen, out of the forms text mode.
      EXPECT_FALSE(formsLayerShown());
      EXPECT_NE(displayKind(), ScreenKind::Forms);
    });
    std::istringstream groups(command.leave);
    for (std::string keys; std::getline(groups, keys, '|');) script.key(keys).idle();
  }
  script.check([&] {
    if (name == "ComEND") {
      EXPECT_EQ(displayKind(), ScreenKind::GraphicsInto);
      EXPECT_FALSE(formsLayerShown());
      EXPECT_GT(scenario.host.soundLog().size(), soundBefore);
      EXPECT_EQ(musicSettings().octave, 5);
      return;
    }
    expectMenuBack();
    EXPECT_EQ(formVisible(Sp_s), name == "ComSP");
    // The speed form stands over the whole menu; every other command leaves the menu drawn anew.
    if (name != "ComSP") EXPECT_TRUE(shownWithin(MenuControls[0]));
    if (name == "NONAME")
      EXPECT_EQ(std::string(Learner.LearnerName.begin(), Learner.LearnerName.end()), "TARO        ");
  });
  // An activity leaves no file channel open, also the re-presentation that found nothing.
  if (framed(command)) thenAWrongAnswerIsWritten(script, scenario.host);
  const ScriptResult result = scenario.run(script);
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_EQ(result.programEnded, name == "ComEND");
}

// Every command every way; the focus never stops on a menu-bar title.
std::vector<std::tuple<Command, Way>> everyChoice() {
  std::vector<std::tuple<Command, Way>> choices;
  for (const Command& command : Commands)
    for (Way way : {Way::Mouse, Way::Arrows, Way::Grph})
      if (way != Way::Arrows || command.downs >= 0) choices.emplace_back(command, way);
  return choices;
}

INSTANTIATE_TEST_SUITE_P(MainMenu, ChoosingCommand, testing::ValuesIn(everyChoice()),
                         [](const testing::TestParamInfo<std::tuple<Command, Way>>& info) {
                           return std::string(std::get<0>(info.param).name) + "By" + wayName(std::get<1>(info.param));
                         });

TEST(MainMenu, EndWaitsForTheExitTuneInModeOne) {
  Scenario scenario;
  const ScriptResult result = scenario.run(Script()
                                               .idle()
                                               .key("GRPH+E")
                                               .wait(1)
                                               .check([] {
                                                 // Mid-tune: the menu is gone and the program has not ended yet.
                                                 EXPECT_EQ(displayKind(), ScreenKind::GraphicsInto);
                                                 EXPECT_FALSE(formsLayerShown());
                                               })
                                               .idle());
  EXPECT_EQ(result.status, 0) << result.message;
  EXPECT_TRUE(result.programEnded);
  EXPECT_GE(nowSeconds() + 0.002, soundQueueEnd());
}

// The start tone is feedback: it sounds at start-up over the welcome tune, which plays on.
TEST(MainMenu, StartToneSoundsAtOnceOverTheWelcomeTune) {
  Scenario scenario;
  ASSERT_EQ(scenario.run(Script().idle()).status, 0);
  const std::vector<SoundSegment>& log = scenario.host.soundLog();
  const auto start =
      std::find_if(log.begin(), log.end(), [](const SoundSegment& s) { return s.lane == SoundLane::Tone; });
  ASSERT_NE(start, log.end());
  EXPECT_EQ(start->frequency, 2000);
  EXPECT_NEAR(start->lengthSeconds, clockTicks(2), 1e-9);
  EXPECT_LE(start->startSeconds, 0.1);
  EXPECT_EQ(std::count_if(log.begin(), log.end(), [](const SoundSegment& s) { return s.lane != SoundLane::Music; }),
            1);  // the start tone alone, no bell
  double tuneEnd = 0;
  for (const SoundSegment& s : log)
    if (s.lane == SoundLane::Music) tuneEnd = std::max(tuneEnd, s.startSeconds + s.lengthSeconds);
  EXPECT_GT(tuneEnd, 5);
}

}  // namespace
