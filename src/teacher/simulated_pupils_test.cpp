// Whole diagnostic tests taken by simulated pupils through the headless run,
// read back from their class folder as the report reads it.
#include <gtest/gtest.h>

#include <string>

#include "host/headless/scratch_directory.h"
#include "teacher/class_report.h"
#include "test_support/simulated_pupil.h"

namespace {

TEST(SimulatedPupils, EachErrorIsNamedFromOneWholeTestAndAPupilWithoutOneHasNone) {
  // Declared before the loop so that it outlives both the tests and the reading of the current
  // directory below.
  ScratchDirectory folder;
  const auto& entries = catalogue();
  // Runs one step past the catalogue: the last pupil gets no entry and answers correctly.
  for (size_t e = 0; e <= entries.size(); ++e) {
    SimulatedPupil pupil;
    // The name carries the entry's index, which is read back below, so the check does not depend
    // on the order in which the report lists learners.
    pupil.learner = "P" + std::to_string(e);
    pupil.error = e < entries.size() ? &entries[e] : nullptr;
    pupil.seed = static_cast<unsigned>(e + 1);
    pupil.start.second = 50;  // 99 problems, nine of them borrowing across a tens 0
    HeadlessHost host;
    const ScriptResult result = playSimulatedTest(pupil, host);
    ASSERT_EQ(result.status, 0) << result.message;
  }
  const ClassReport report = readClassFolder(".");
  ASSERT_EQ(report.learners.size(), entries.size() + 1);
  for (const LearnerReport& learner : report.learners) {
    ASSERT_EQ(learner.sessions.size(), 1u) << learner.name;
    EXPECT_EQ(learner.sessions[0].problemsShown, 99) << learner.name;
    EXPECT_EQ(learner.sessions[0].ending, Session::Ending::Completed) << learner.name;
    const size_t e = std::stoul(learner.name.substr(1));
    const auto& findings = learner.diagnosis.findings;
    if (e == entries.size()) {
      // The message is built only when the expectation fails, so front() is not called on an empty
      // list.
      EXPECT_TRUE(findings.empty()) << learner.name << " " << findings.front().entries.front()->id;
      EXPECT_EQ(learner.sessions[0].score, 100 - learner.sessions[0].wrongDigits);
      continue;
    }
    ASSERT_FALSE(findings.empty()) << entries[e].id;
    // Compares addresses: findings point into the one catalogue. The pupil's own error must also
    // lead the first finding, not merely occur somewhere.
    EXPECT_EQ(findings.front().entries.front(), &entries[e]) << entries[e].id;
  }
}

}  // namespace
