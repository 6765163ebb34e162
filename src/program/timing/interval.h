// The calibrated busy-wait and the question interval (module GIKAN).
#pragma once

#include <cstdint>

struct TimingVariables {
  int32_t SpeedOffset = 0;  // seconds added to the default interval of 5; never below -5
  int32_t LoopsPerSecond = 0;
  int32_t CalibrationCounter = 0;
  int32_t CalibrationSentinel = 0;
  int32_t WaitTarget = 0;
  int32_t WaitCounter = 0;
};
extern TimingVariables& Timing;  // in the program's state (shell/program.h)

// Counts the passes of one second of the busy loop into LoopsPerSecond.
void calibrateDelay();
// Timer handler of the calibration: ends its loop.
void onCalibrationTick();
// Runs LoopsPerSecond x seconds passes, the product rounded to nearest-even.
void waitSeconds(float seconds);
// f·1: one second more between questions, with its status line.
void onSlowDownKey();
// f·6: one second less, not below an interval of 0, with its status line.
void onSpeedUpKey();
