// The learner field: a name or an attendance number that names the learner's files.
#pragma once

#include <array>

struct LearnerVariables {
  std::array<char, 12> LearnerName{};  // blank-padded Shift-JIS; all zero until set
};
extern LearnerVariables Learner;

// The activity behind the menu title NONAME.
void enterLearnerName();
// The learner entry that the name entry, the viewer and the re-presentation share.
void enterLearner();
