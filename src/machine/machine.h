// The top of the machine: its start and the poll point it serves, which takes
// host input into the keyboard, serves events and presents the screen. The
// program includes it for the whole run time (run_time.h) as well.
#pragma once

#include <functional>
#include <string>

#include "machine/host.h"
#include "machine/run_time.h"
#include "machine/sjis.h"

namespace machine {

// Puts every service into its state at program start, running on `host`.
void startMachine(Host& host);

// Presents the screen now if it changed, without waiting for the frame time.
void presentNow();

// Shows a run-time error's message on the screen and on standard error.
void reportRuntimeError(const RuntimeError& error);

// How a run of the program came to its end.
struct ProgramRun {
  bool failed = false;  // stopped by a run-time error or another exception
  int status = 0;       // the program's own (0, or what it ended with); 1 after a failure
  std::string message;  // the failure's message, UTF-8; empty otherwise
};
// Runs the program's entry to its end, the one way every host does: its return
// or its end with a status, or a run-time error or any other exception, whose
// message is reported on the screen and on standard error. What is no exception
// of the program (a host's own signal, such as the end of a script) passes through.
ProgramRun runToEnd(const std::function<void()>& entry);

}  // namespace machine
