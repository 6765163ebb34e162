// The learner's wrong-answer file: 14-byte records of a date and a problem
// (files/wrong_answer_record.h), appended as the pupil answers wrong.
#pragma once

#include <optional>

#include "program/records/record_failure.h"

// Appends the current problem with today's date to the learner's wrong-answer
// file; the record is on the disk when this returns. A work file left behind
// goes back into the file first, where it can. A file that cannot be written is
// handed back, for the caller to show; the records already written stay as
// they are.
[[nodiscard]] std::optional<RecordFailure> appendWrongAnswer();
