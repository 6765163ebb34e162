// Every run starts from the state of program start, whatever the run before it left.
#include <gtest/gtest.h>

#include <algorithm>

#include "machine/forms.h"
#include "program/records/learner.h"
#include "program/shell/speed_form.h"
#include "program/timing/interval.h"
#include "test_support/scenario.h"

using namespace machine;

namespace {

// Both runs share one process and so the same global state, which is what could leak from one to
// the other. The first run therefore has to leave marks in the offset, the name and the form's
// text.
TEST(Program, SecondRunStartsAfresh) {
  // Two clicks on speed down, then a learner's name.
  const Script firstRun = Script()
                              .idle()
                              .key("GRPH+S")
                              .idle()
                              .key("GRPH+1 GRPH+1")
                              .idle()
                              .key("GRPH+3 GRPH+N")
                              .idle()
                              .key("H A N A K O RET")
                              .idle();
  {
    // The inner block destroys the first scenario before the second is made.
    Scenario scenario;
    ASSERT_EQ(scenario.run(firstRun).status, 0);
    // If the first run changed nothing, the checks on the second would pass without proving a
    // reset.
    ASSERT_EQ(Timing.SpeedOffset, 2);
    ASSERT_EQ(Learner.LearnerName[0], 'H');
  }
  Scenario scenario;
  const ScriptResult result =
      scenario.run(Script()
                       .idle()
                       .check([] {
                         EXPECT_EQ(Timing.SpeedOffset, 0);
                         const auto& name = Learner.LearnerName;
                         // The whole array is checked, since a cleared first character alone could
                         // hide the rest of HANAKO.
                         EXPECT_TRUE(std::all_of(name.begin(), name.end(), [](char c) { return c == 0; }));
                         // The first run left the text box at 7 seconds (5 + 2) on a hidden form
                         // that keeps its text, so the initial text seen after reopening shows
                         // that the forms start afresh too.
                         EXPECT_FALSE(formVisible(Sp_s));
                       })
                       .key("GRPH+S")
                       .idle()
                       .check([] { EXPECT_EQ(sjisToUtf8(controlText(Sp_s, 3)), "初期値は５秒"); }));
  EXPECT_EQ(result.status, 0) << result.message;
}

}  // namespace
