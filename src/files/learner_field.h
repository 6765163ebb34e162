// The learner field: the 12 bytes of a name or an attendance number that name
// a learner's files, and what a file name may hold of it (the drill's name
// entry and the class server check names by these).
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "machine/sjis.h"

constexpr size_t LearnerNameLength = 12;

// The item as the 12-byte field holds it: as much of it as fits into 12 bytes
// without cutting a character, blank-padded.
std::array<char, LearnerNameLength> learnerField(const machine::Text& item);
// The first character of the field that no file name may hold (a control
// character or one of " + , : ; < = > [ ] | * ? / and the backslash), if any.
std::optional<char> characterNoFileNameHolds(const std::array<char, LearnerNameLength>& field);
