// Inside the machine: each service puts itself back into its state at program
// start; startMachine calls them all.
#pragma once

namespace machine {

void resetScreen();
void resetKeyboard();
void resetSound();
void resetFiles();
void resetEvents();
void resetForms();
void resetStatus();

// Inside the machine: the event service takes presses of f·1 to f·10 from the
// host input; false when the key event is not enabled and the key goes to the buffer.
bool latchFunctionKey(int n);
// Runs the handlers of pending events; called by poll().
void servePendingEvents();
// Whether the timer event is enabled, so that the program must not sleep until input.
bool timerRunning();

}  // namespace machine
