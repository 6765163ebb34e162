// The learner field: a name or an attendance number that names the learner's
// files, and its checks (the class server uses them too); the screens that ask
// for it are in program/screens/learner_entry.h.
#pragma once

#include <array>
#include <optional>

#include "machine/sjis.h"

constexpr size_t LearnerNameLength = 12;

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

// The item as the 12-byte field holds it: as much of it as fits into 12 bytes
// without cutting a character, blank-padded.
std::array<char, LearnerNameLength> learnerField(const machine::Text& item);
// The first character of the field that no file name may hold (a control
// character or one of " + , : ; < = > [ ] | * ? / and the backslash), if any.
std::optional<char> characterNoFileNameHolds(const std::array<char, LearnerNameLength>& field);
