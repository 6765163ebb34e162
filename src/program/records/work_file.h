// The re-presentation's records on their way: the wrong-answer file copied
// into the work file, each record dated the day of the copy, and read back.
//
// No record ever lives only in the work file. The wrong-answer file keeps every
// record while the problems run; at the end of a re-presentation that starts
// afresh it loses the completed ones at one stroke. A crash at any moment leaves
// each record in the wrong-answer file (a completed one may come back once).
// A work file found on the disk (left by a crash, or by an older version of the
// program that removed the wrong-answer file) goes back into the wrong-answer
// file before anything else touches the learner's files.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "files/wrong_answer_record.h"

// Puts the records of a work file left behind that the wrong-answer file lacks
// at the end of the wrong-answer file, then removes the work file. Nothing
// happens when there is no work file. A file failure is a run-time error.
void recoverWorkFile();
// The same where a failure must not hold the caller up (an append, the viewer):
// a work file that cannot be recovered stays as it is, for the re-presentation,
// which must recover it before its copy, to report.
void recoverWorkFileIfPossible();

// Copies the learner's wrong-answer file (created empty when missing) into
// the work file, in large batches with one flush at the end, reads it back and
// removes it: the problems by record, none when the file holds no record.
// `progress` is told the records copied so far after every batch.
std::vector<Subtraction> copyThroughWorkFile(const std::function<void(int32_t copied, int32_t total)>& progress);

// The end of a re-presentation that starts afresh: of the first records of the
// wrong-answer file, the ones copied, those marked completed leave it; the
// records after them (the wrong answers given since) stay. The file is replaced
// at one stroke, and removed when nothing is left. When the file no longer
// starts with the records copied, it is left as it is.
void dropCompletedRecords(const std::vector<Subtraction>& copied, const std::vector<bool>& completed);
