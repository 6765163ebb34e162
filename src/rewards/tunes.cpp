/*
 * The tune calls have empty bodies and return without playing anything.
 */
#include "rewards/tunes.h"
void playWelcomeTune() {}
void playOpeningTune() {}
void playViewerTune() {}
void playExitTune() {}
