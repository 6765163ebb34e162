// The learner's wrong-answer file and the re-presentation's work file: 14-byte
// records of a date and a problem.
#pragma once

#include <cstdint>

#include "machine/sjis.h"

constexpr int WrongAnswerChannel = 1;
constexpr int WorkChannel = 2;

struct WrongAnswerRecord {
  Text date;  // ten characters, "YYYY-MM-DD"
  int16_t minuend = 0;
  int16_t subtrahend = 0;
};

// "HDATA" and "BAIKAI" with the learner field, as the file service is given
// them: the whole trimmed field with a to z upper-cased; the folded 8 + 3 name
// of the old disks when only a file of that name exists.
Text wrongAnswerFileName();
Text workFileName();
// The learner's answer log beside the wrong-answer file: "HLOG" with the
// learner field as above, and ".csv".
Text answerLogFileName();
// A name as the old disks knew it: a dot after the eighth byte (or before a
// double-byte character that would cross it), at most three bytes after it.
Text oldDiskName(const Text& name);

// Appends the current problem with today's date to the learner's wrong-answer
// file; the record is on the disk when this returns. A work file left behind
// goes back into the file first, where it can. When the file cannot be written it says so,
// waits for a key and returns false; the records already written stay as they are.
[[nodiscard]] bool appendWrongAnswer();
