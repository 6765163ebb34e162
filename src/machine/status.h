// The status the host shows beside the screen (HostStatus): the program says
// when the learner changes, a problem starts and a wrong digit is judged.
#pragma once

#include <string>
#include <vector>

#include "machine/sjis.h"

namespace machine {

// The learner's field as entered (blank-padded, all zero while unset) and the
// name of the wrong-answer file that is written for it.
void showLearner(const Text& learnerField, const Text& recordFile);
// The running test's problem, from 1; 0 once the test is over.
void showProblem(int number);
// One more wrong digit in the running problem.
void showWrongDigit();

// A key the screen takes: its key text as readKey gives it (KeyText's for the
// special keys), GRPH held with it, and what it does there (UTF-8).
struct OfferedKey {
  Text key;
  bool graph = false;
  std::string label;
};
// The keys the screen takes from now on, for a host's on-screen keypad; none
// while the screen takes none.
void offerKeys(const std::vector<OfferedKey>& keys);
// Whether the running activity's answer log is being written.
void showAnswerLogKept(bool kept);

}  // namespace machine
