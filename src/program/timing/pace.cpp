/*
 * Turns the named pauses of the animations into delays in milliseconds.
 */
#include "program/timing/pace.h"

#include "machine/machine.h"

using namespace machine;
void animationStep() { delayMs(AnimationStepMs); }
void animationPause() { delayMs(AnimationPauseMs); }
void fireworksBurstDelay() { delayMs(FireworksBurstMs); }
