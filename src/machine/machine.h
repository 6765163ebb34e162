// The top of the machine: its start and the poll point it serves, which takes
// host input into the keyboard, serves events and presents the screen. The
// program includes it for the whole run time (run_time.h) as well.
#pragma once

#include "machine/host.h"
#include "machine/run_time.h"
#include "machine/sjis.h"

// Puts every service into its state at program start, running on `host`.
void startMachine(Host& host);

// Presents the screen now if it changed, without waiting for the frame time.
void presentNow();

// Shows a run-time error's message on the screen and on standard error.
void reportRuntimeError(const RuntimeError& error);
