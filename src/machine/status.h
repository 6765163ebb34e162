// The status the host shows beside the screen (HostStatus): the program says
// when the learner changes, a problem starts and a wrong digit is judged.
#pragma once

#include "machine/sjis.h"

// The learner's field as entered (blank-padded, all zero while unset) and the
// name of the wrong-answer file that is written for it.
void showLearner(const Text& learnerField, const Text& recordFile);
// The running test's problem, from 1; 0 once the test is over.
void showProblem(int number);
// One more wrong digit in the running problem.
void showWrongDigit();
