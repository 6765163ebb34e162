/*
 * Updates the one shared Status and hands the whole of it to the machine after a change.
 */
#include "program/status/status.h"

#include "machine/status.h"

using namespace machine;

namespace {

void send() { showProgramStatus(Status); }

}  // namespace

void showLearner(const Text& learnerField, const Text& recordFile) {
  // Trailing blanks and zero bytes both go, so an all-zero field gives an empty name.
  size_t kept = learnerField.size();
  while (kept > 0 && (learnerField[kept - 1] == ' ' || learnerField[kept - 1] == '\0')) --kept;
  Status.learner = sjisToUtf8(learnerField.substr(0, kept));
  Status.recordFile = sjisToUtf8(recordFile);
  send();
}

void showProblem(int number) {
  Status.problem = number;
  Status.wrongDigits = 0;
  send();
}

void showWrongDigit() {
  ++Status.wrongDigits;
  send();
}

void showAnswerLogKept(bool kept) {
  // An unchanged flag sends nothing.
  if (Status.answerLogKept == kept) return;
  Status.answerLogKept = kept;
  send();
}
