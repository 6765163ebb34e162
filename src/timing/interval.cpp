/*
 * Defines the shared Timing state; every function here returns at once, leaving it untouched.
 */
#include "timing/interval.h"
TimingVariables Timing;
void calibrateDelay() {}
void onCalibrationTick() {}
void waitSeconds(float) {}
void onSlowDownKey() {}
void onSpeedUpKey() {}
