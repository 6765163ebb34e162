/*
 * Gives callers argument-free pauses, each passing its own named duration to delayMs.
 */
#include "vocabulary/pace.h"

#include "machine/machine.h"
void animationStep() { delayMs(AnimationStepMs); }
void animationPause() { delayMs(AnimationPauseMs); }
void fireworksBurstDelay() { delayMs(FireworksBurstMs); }
