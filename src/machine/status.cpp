#include "machine/status.h"

#include "machine/run_time.h"
#include "machine/services_reset.h"

namespace {

HostStatus Status;

void send() { machineHost().showStatus(Status); }

}  // namespace

void resetStatus() { Status = HostStatus{}; }

void showLearner(const Text& learnerField, const Text& recordFile) {
  Text name = learnerField;
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  Status.learner = sjisToUtf8(name);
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
