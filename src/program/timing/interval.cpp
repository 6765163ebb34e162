#include "program/timing/interval.h"

#include <limits>

#include "machine/events.h"
#include "machine/machine.h"
#include "machine/numbers.h"
#include "machine/screen.h"
#include "machine/sjis.h"

using namespace machine;

namespace {

constexpr int32_t LargestCount = std::numeric_limits<int32_t>::max();

// The busy loop shared by calibration and waiting, so that a count measured by
// one holds for the other: for each pass a poll point (where a handler may
// rewrite the counter), then the 32-bit increment and the signed comparison.
void runPasses(int32_t& counter, int32_t limit) {
  for (counter = 0; counter <= limit;) {
    pass();
    if (counter == LargestCount) break;  // a limit of the largest count: no overflow
    ++counter;
  }
}

// The question interval's status line, where the first problem's number stands.
void printIntervalStatus() {
  locate(1, 1);
  printNumber(Timing.SpeedOffset + 5, End::Continue);
  printText("秒間隔に修正  "_sj, End::LineEnd);
}

}  // namespace

void calibrateDelay() {
  Timing.CalibrationSentinel = LargestCount;
  onTimer(1, onCalibrationTick);
  enableTimer();
  runPasses(Timing.CalibrationCounter, Timing.CalibrationSentinel - 1);
  disableTimer();
}

void onCalibrationTick() {
  Timing.LoopsPerSecond = Timing.CalibrationCounter;
  // The increment that follows in the same pass takes the counter past the limit.
  Timing.CalibrationCounter = Timing.CalibrationSentinel - 1;
}

void waitSeconds(float seconds) {
  const float product = static_cast<float>(Timing.LoopsPerSecond) * seconds;
  // Beyond the 32-bit range the wait is as long or as short as a count can be.
  if (product >= 2147483648.0f) Timing.WaitTarget = LargestCount;
  else if (product < -2147483648.0f) Timing.WaitTarget = std::numeric_limits<int32_t>::min();
  else Timing.WaitTarget = roundHalfEven(product);
  runPasses(Timing.WaitCounter, Timing.WaitTarget);
}

void onSlowDownKey() {
  // No upper bound but the one that keeps the interval SpeedOffset + 5 a 32-bit number.
  if (Timing.SpeedOffset < LargestCount - 5) ++Timing.SpeedOffset;
  printIntervalStatus();
}

void onSpeedUpKey() {
  --Timing.SpeedOffset;
  if (Timing.SpeedOffset < -5) Timing.SpeedOffset = -5;
  printIntervalStatus();
}
