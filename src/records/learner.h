// The learner field: a name or an attendance number that names the learner's files.
#pragma once

#include <array>

#include "platform/sjis.h"

constexpr size_t LearnerNameLength = 12;

struct LearnerVariables {
  std::array<char, LearnerNameLength> LearnerName{};  // blank-padded Shift-JIS; all zero until set
};
extern LearnerVariables Learner;

// The activity behind the menu title NONAME.
void enterLearnerName();
// The learner entry that the name entry, the viewer and the re-presentation
// share. A field that could not name a file is refused and asked for again.
void enterLearner();

// Tells the host whose wrong answers are written now, and to which file.
void showLearnerStatus();

// The item as the 12-byte field holds it: its first 12 bytes, blank-padded.
std::array<char, LearnerNameLength> learnerField(const Text& item);
// False when the field holds a character that no file name may hold: a control
// character or one of " + , : ; < = > [ ] | * ? / and the backslash.
bool canNameFile(const std::array<char, LearnerNameLength>& field);
