// The names of a learner's files that the pupils' side of the server may
// touch: the wrong-answer file and the answer log, named exactly as the drill
// forms them from a learner field that its name entry accepts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "machine/sjis.h"

enum class LearnerFileKind { WrongAnswers, AnswerLog };

struct LearnerFileName {
  LearnerFileKind kind = LearnerFileKind::WrongAnswers;
  machine::Text sjis;  // as the file service is given it
  std::string utf8;    // as it stands in the folder
};

// The UTF-8 name checked: "HDATA" or "HLOG" and ".csv" around a learner field
// the drill could have formed (at most 12 bytes, no character Shift-JIS cannot
// hold, no control character nor any sign the name entry refuses, a to z in
// upper case, no trailing blank), or a wrong-answer file's name folded as the
// old disks had it. Nothing else: no path, no other file of the folder.
std::optional<LearnerFileName> learnerFileName(std::string_view utf8);
