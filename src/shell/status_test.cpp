// The status beside the screen follows the learner whose wrong answers are
// written, wherever in the program the name was entered.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "test_support/scenario.h"

namespace {

TEST(Status, NamesTheLearnerAndTheFileWrittenFromStartToTheLastEntry) {
  Scenario scenario;
  std::vector<std::pair<std::string, std::string>> shown;
  // Copies the status at the moment of each check, since the next name entered replaces it.
  const auto note = [&] { shown.emplace_back(scenario.host.status().learner, scenario.host.status().recordFile); };
  // The viewer takes the name through enterLearner before it reads any record, so the status
  // changes even for a learner without wrong answers. The last RET leaves the viewer.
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
  // With no name the file is plain HDATA. The name is added in capitals for the file while the
  // learner stays as typed, aki; はなこ has no capitals and is added unchanged.
  EXPECT_EQ(shown, (std::vector<std::pair<std::string, std::string>>{
                       {"", "HDATA"}, {"aki", "HDATAAKI"}, {"はなこ", "HDATAはなこ"}}));
}

}  // namespace
