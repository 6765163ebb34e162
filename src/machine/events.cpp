/*
 * Keeps one record for each function key and one for the timer, and runs their handlers only when
 * servePendingEvents is called. A key press is first latched as pending, and the timer becomes
 * pending there once its period has passed. Serving takes the timer first, then the keys in rising
 * order, and a handler that polls can let other sources in.
 */
#include "machine/events.h"

#include <array>

#include "machine/run_time.h"
#include "machine/services_reset_inside.h"

namespace machine {

namespace {

struct EventSource {
  Handler handler = nullptr;
  bool enabled = false;
  bool pending = false;
  bool running = false;  // an event never interrupts its own handler
};

struct Events {
  std::array<EventSource, 11> keys;  // 1 to 10
  EventSource timer;
  uint64_t timerPeriodMs = 0;
  uint64_t timerStartMs = 0;  // when it was enabled or last fired
};

Events State;

EventSource& keySource(int n) {
  if (n < 1 || n > 10) runtimeError(RuntimeMessage::IllegalArgument);
  return State.keys[static_cast<size_t>(n)];
}

void serve(EventSource& source) {
  // A source whose handler is running keeps its pending mark, so the event waits for a later call.
  if (!source.pending || source.running) return;
  // Cleared before the handler starts, so that a press made during it can mark the source anew.
  source.pending = false;
  if (!source.handler) return;
  source.running = true;
  try {
    source.handler();
  } catch (...) {
    source.running = false;
    throw;
  }
  source.running = false;
}

}  // namespace

void resetEvents() { State = Events{}; }

void onKey(int n, Handler handler) { keySource(n).handler = handler; }
void enableKey(int n) { keySource(n).enabled = true; }
void disableKey(int n) {
  EventSource& source = keySource(n);
  source.enabled = false;
  // Without this, a press latched earlier would be served even after disabling.
  source.pending = false;
}
bool keyEnabled(int n) { return keySource(n).enabled; }

void onTimer(int seconds, Handler handler) {
  if (seconds < 1 || seconds > 86400) runtimeError(RuntimeMessage::IllegalArgument);
  State.timer.handler = handler;
  State.timerPeriodMs = static_cast<uint64_t>(seconds) * 1000;
}

void enableTimer() {
  if (State.timer.enabled) return;
  State.timer.enabled = true;
  State.timerStartMs = machineHost().nowMs();
}

void disableTimer() {
  State.timer.enabled = false;
  State.timer.pending = false;
}

bool latchFunctionKey(int n) {
  if (n < 1 || n > 10) return false;
  EventSource& source = State.keys[static_cast<size_t>(n)];
  if (!source.enabled) return false;
  source.pending = true;
  return true;
}

bool timerRunning() { return State.timer.enabled && State.timerPeriodMs > 0; }

void servePendingEvents() {
  if (State.timer.enabled && State.timerPeriodMs > 0) {
    const uint64_t now = machineHost().nowMs();
    // Missed periods merge into one firing: with a period of 1000 ms started at 0, a first poll at
    // 3500 fires once and the next is due at 4500.
    if (now - State.timerStartMs >= State.timerPeriodMs) {
      State.timer.pending = true;
      State.timerStartMs = now;
    }
  }
  serve(State.timer);
  for (int n = 1; n <= 10; ++n) serve(State.keys[static_cast<size_t>(n)]);
}

}  // namespace machine
