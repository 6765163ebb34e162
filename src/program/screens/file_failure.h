// The screens of a learner's file that could not be read or written: what
// failed, the run time's reason and what to do, until Return. After a failure
// of the wrong-answer file the activity ends and the menu comes back; after a
// failure of the answer log it goes on without the log.
#pragma once

#include <string>

#include "machine/sjis.h"
#include "program/records/record_failure.h"

// Shows on a cleared screen what failed, the reason and the advice, and waits
// for Return.
void showFailure(const machine::Text& what, const std::string& reason, const machine::Text& advice);
void showRecordFailure(const RecordFailure& failure);
