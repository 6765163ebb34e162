// The learner field as the drill holds it: a name or an attendance number that
// names the learner's files (its checks are in files/learner_field.h); the
// screens that ask for it are in program/screens/learner_entry.h.
#pragma once

#include <array>

#include "files/learner_field.h"
#include "machine/sjis.h"

struct LearnerVariables {
  std::array<char, LearnerNameLength> LearnerName{};  // blank-padded Shift-JIS; all zero until set
};
extern LearnerVariables& Learner;  // in the program's state (shell/program.h)

// The 12 bytes of the learner field as they stand.
machine::Text learnerFieldText();

// The learner's files as the file service is given them (files/learner_file_names.h):
// the wrong-answer file and the work file by their old disk's names where only
// those exist; the answer log beside them.
machine::Text wrongAnswerFileName();
machine::Text workFileName();
machine::Text answerLogFileName();

// Tells the host whose wrong answers are written now, and to which file.
void showLearnerStatus();
