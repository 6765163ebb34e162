// The program tells the host what to show beside the screen (ProgramStatus):
// when the learner changes, a problem starts, a wrong digit is judged and the
// answer log fails or is kept again.
#pragma once

#include "machine/sjis.h"
#include "program/status/program_status.h"

extern ProgramStatus& Status;  // in the program's state (shell/program.h)

// The learner's field as entered (blank-padded, all zero while unset) and the
// name of the wrong-answer file that is written for it.
void showLearner(const machine::Text& learnerField, const machine::Text& recordFile);
// The running test's problem, from 1; 0 once the test is over.
void showProblem(int number);
// One more wrong digit in the running problem.
void showWrongDigit();
// Whether the running activity's answer log is being written.
void showAnswerLogKept(bool kept);
