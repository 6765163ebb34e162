// What the program has a host show beside the screen, which the old machine
// did not have: whose wrong answers are being written, the running test's
// problem and a sign of every wrong digit, for a pupil who cannot hear the
// bell, and whether the answer log is kept. The machine carries it to the host
// unread, in the status (machine/host.h); the hosts that show a strip read it
// here, and nothing else of the program.
#pragma once

#include <string>

#include "machine/host.h"

struct ProgramStatus {
  std::string learner;        // UTF-8, trailing blanks dropped; empty while no name is entered
  std::string recordFile;     // UTF-8 name of the wrong-answer file written, in the class folder
  int problem = 0;            // number of the running test's problem; 0 while no test runs
  int wrongDigits = 0;        // wrong digits judged in that problem so far; each one adds 1
  bool answerLogKept = true;  // false while an activity goes on without its answer log
  bool operator==(const ProgramStatus&) const = default;
};

// The program's status in the status the host is shown; as at program start
// while the program has shown none.
const ProgramStatus& programStatusOf(const machine::HostStatus& status);
