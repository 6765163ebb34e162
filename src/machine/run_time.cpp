/*
 * Keeps one host and one poll service for the whole program; startRunTime must run first, since
 * the other calls that reach the host go through its pointer.
 */
#include "machine/run_time.h"

namespace machine {

namespace {

struct RunTime {
  Host* host = nullptr;
  PollPointService pollPoint;
};

RunTime Bound;

}  // namespace

void startRunTime(Host& host, PollPointService pollPoint) { Bound = RunTime{&host, pollPoint}; }

Host& machineHost() { return *Bound.host; }

void poll() { Bound.pollPoint.serve(); }

void pass() {
  poll();
  Bound.host->rest(false);
}

void idlePass() {
  poll();
  Bound.host->rest(Bound.pollPoint.readyToWait());
}

void delayMs(int milliseconds) {
  const uint64_t end = Bound.host->nowMs() + static_cast<uint64_t>(milliseconds > 0 ? milliseconds : 0);
  // The test comes after the pass, so a zero or negative delay still makes one pass.
  do pass();
  while (Bound.host->nowMs() < end);
}

double nowSeconds() { return static_cast<double>(Bound.host->nowMs()) / 1000.0; }

void endProgram() { throw ProgramEnd{0}; }

void runtimeError(const std::string& utf8Message) { throw RuntimeError(utf8Message); }

}  // namespace machine
