// The status beside the screen follows the learner whose wrong answers are
// written, wherever in the program the name was entered.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support/scenario.h"

using namespace machine;

namespace {

// Records the learner and file at three moments: at the start, after the name entry of the menu
// and after that of the viewer. The final RET only leaves the viewer.
TEST(Status, NamesTheLearnerAndTheFileWrittenFromStartToTheLastEntry) {
  Scenario scenario;
  std::vector<std::pair<std::string, std::string>> shown;
  // Appends to the list each time the script reaches it, so the order of the checks is the order
  // of the expected pairs.
  const auto note = [&] {
    shown.emplace_back(scenario.host.programStatus().learner, scenario.host.programStatus().recordFile);
  };
  const ScriptResult result =
      scenario.run(Script()
                       .idle()
                       .check(note)
                       .key("GRPH+N")
                       .idle()
                       .key("a k i RET")
                       .idle()
                       .check(note)
                       // The viewer asks for a learner too: its entry is the learner from then on.
                       .key("GRPH+2")
                       .idle()
                       .type("はなこ")
                       .key("RET")
                       .idle()
                       .check(note)
                       .key("RET")
                       .idle());
  ASSERT_EQ(result.status, 0) << result.message;
  // Without a name the file is plain HDATA. The learner is shown as typed, but the file name takes
  // Latin letters in capitals: aki gives HDATAAKI, while はなこ is added unchanged.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                       {"", "HDATA"}, {"aki", "HDATAAKI"}, {"はなこ", "HDATAはなこ"}}));
}

// A run left in the middle of a problem with wrong digits: the next start
// shows the status of a start, nothing of the run before.
TEST(Status, StartsAfreshAtEveryStart) {
  // Both runs use this one scenario, so whatever it and the program keep is still there when the
  // second begins.
  Scenario scenario;
  ProgramStatus left, atStart;
  // The script stops right after the digit, with no ESC to close the problem, so no orderly way
  // back to the menu can clear the status.
  ASSERT_EQ(
      scenario
          .run(Script().idle().key("GRPH+N").idle().key("a RET").idle().key("GRPH+1").wait(1).key("9").idle().check(
              [&] { left = scenario.host.programStatus(); }))
          .status,
      0);
  ASSERT_EQ(scenario.run(Script().idle().check([&] { atStart = scenario.host.programStatus(); })).status, 0);
  // These three show that the first run really left a learner, a problem and wrong digits behind;
  // without them the last comparison could pass with nothing to clear.
  EXPECT_EQ(left.learner, "a");
  EXPECT_EQ(left.problem, 1);
  EXPECT_GT(left.wrongDigits, 0);
  // Compares the status as one value with that of a start, so a single leftover is enough to fail.
  EXPECT_EQ(atStart, (ProgramStatus{"", "HDATA", 0, 0, true}));
}

// A key as a keypad shows it: "GRPH+1 診断テスト", "RET タイル図", "7".
std::string shown(const HostOfferedKey& key) {
  std::string name;
  switch (key.key) {
    // A blank is spelled out, as it could not be told from the blank before the label.
    case HostKey::Character: name = key.character == ' ' ? "SPACE" : std::string(1, key.character); break;
    case HostKey::Return: name = "RET"; break;
    case HostKey::Escape: name = "ESC"; break;
    case HostKey::Backspace: name = "BS"; break;
    case HostKey::Function: name = "f" + std::to_string(key.function); break;
    // A kind of key not listed above turns into a question mark, which no expected list holds, so
    // the comparison fails and shows it.
    default: name = "?"; break;
  }
  // Without a label no blank follows the name, so a digit key reads just "7".
  return (key.graph ? "GRPH+" : "") + name + (key.label.empty() ? "" : " " + key.label);
}

// The order counts too, since whole lists are compared. Letters are offered in lower case, though
// the scripts press them as capitals.
const std::vector<std::string> MenuKeys{"GRPH+1 診断テスト", "GRPH+2 誤答ﾌｧｲﾙ", "GRPH+3 誤答再出題",
                                        "GRPH+e 終了",       "GRPH+s ｽﾋﾟｰﾄﾞ",   "GRPH+n 名前,番号"};
// The two function keys belong to the test alone; the re-presentation is expected to offer the
// digits, RET and ESC without them.
const std::vector<std::string> TestKeys{
    "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "RET タイル図", "ESC やめる", "f1 ゆっくり", "f6 はやく"};
// The letters and digits of a name are typed but not offered, so only the two editing keys stand
// here.
const std::vector<std::string> NameKeys{"RET 決定", "BS 消す"};

// Each screen offers a keypad the keys it takes and nothing else: a menu key
// tapped during a problem would be judged as a wrong digit.
TEST(Status, OffersTheKeysEachScreenTakes) {
  Scenario scenario;
  std::vector<std::pair<std::string, std::vector<std::string>>> offered;
  // Makes a check that files the offered keys under the screen's name. The name is captured by
  // value because the check runs later, in scenario.run, when this parameter is gone; the scenario
  // and the list live as long as the test.
  const auto note = [&](const std::string& screen) {
    return [&, screen] {
      std::vector<std::string> keys;
      for (const HostOfferedKey& key : scenario.host.status().keys) keys.push_back(shown(key));
      offered.emplace_back(screen, keys);
    };
  };
  // The steps build on each other. RET in the problem asks for the tile diagram, which counts as a
  // wrong answer of learner a, so the later re-presentation and the viewer have a record to show.
  // Learner z has none and so leads to the screen with nothing to present.
  const ScriptResult result = scenario.run(Script()
                                               .idle()
                                               .check(note("menu"))
                                               .key("GRPH+S")
                                               .idle()
                                               .check(note("speed form"))
                                               .key("GRPH+3")
                                               .idle()
                                               .check(note("menu after the speed form"))
                                               .key("GRPH+N")
                                               .idle()
                                               .check(note("name"))
                                               .key("a RET")
                                               .idle()
                                               .check(note("menu after the name"))
                                               .key("GRPH+1")
                                               .idle()
                                               .check(note("problem"))
                                               .key("RET")
                                               .idle()
                                               .check(note("tile diagram"))
                                               .key("ESC")
                                               .idle()
                                               .check(note("menu after the test"))
                                               .key("GRPH+3")
                                               .idle()
                                               .check(note("mode"))
                                               .key("1")
                                               .idle()
                                               .check(note("name for the re-presentation"))
                                               .key("a RET")
                                               .idle()
                                               .check(note("re-presentation"))
                                               .key("ESC")
                                               .idle()
                                               .key("GRPH+3 1")
                                               .idle()
                                               .key("z RET")
                                               .idle()
                                               .check(note("nothing to present"))
                                               .key("RET")
                                               .idle()
                                               .key("GRPH+2")
                                               .idle()
                                               .key("a RET")
                                               .idle()
                                               .check(note("viewer"))
                                               .key("RET")
                                               .idle()
                                               .check(note("menu after the viewer")));
  // Stops here if the script failed, as the list of screens would then be incomplete.
  ASSERT_EQ(result.status, 0) << result.message;
  // The viewer offers RET alone because the few records of learner a fit on one page; the key for
  // turning pages is added only from the second page on.
  const std::vector<std::pair<std::string, std::vector<std::string>>> expected{
      {"menu", MenuKeys},
      {"speed form",
       {"GRPH+1 ｽﾋﾟｰﾄﾞダウン（問題と問題の間をあける）", "GRPH+2 ｽﾋﾟｰﾄﾞアップ（問題と問題の間隔を縮める）",
        "GRPH+3 戻る"}},
      {"menu after the speed form", MenuKeys},
      {"name", NameKeys},
      {"menu after the name", MenuKeys},
      {"problem", TestKeys},
      {"tile diagram", TestKeys},
      {"menu after the test", MenuKeys},
      {"mode", {"0 白紙に戻す", "1 保存して付け加える"}},
      {"name for the re-presentation", NameKeys},
      {"re-presentation", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "RET タイル図", "ESC やめる"}},
      {"nothing to present", {"RET 進行"}},
      {"viewer", {"RET 戻る"}},
      {"menu after the viewer", MenuKeys},
  };
  // The loop below indexes both lists by the expected size, so a missing screen has to end the
  // test first.
  ASSERT_EQ(offered.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(offered[i], expected[i]) << "at the " << expected[i].first;
}

}  // namespace
