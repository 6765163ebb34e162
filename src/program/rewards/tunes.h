// The four tunes, all in the background (module HANABI).
#pragma once

void playWelcomeTune();
void playOpeningTune();
void playViewerTune();
void playExitTune();
