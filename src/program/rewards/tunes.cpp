#include "program/rewards/tunes.h"

#include "machine/sound.h"

using namespace machine;

// The strings stand exactly as they were stored, blanks and all; every one
// begins with MB, so each routine returns as soon as its notes are queued.

void playWelcomeTune() {
  playMusic("MB T155  L8E L8E L8E L8D L8E L8D L8C L8C   L8D L8D L8D L8D L8E L8E L8E P8");
  // No tempo of its own: it plays at the 155 the first string left.
  playMusic("MB   L8F L8F L8F L8F L8F P8  L8F P8 L2G. ");
}

void playOpeningTune() { playMusic("MB T255 L3E L8D  L8C P8 L8D P8 L8E P8 L8E P8 L4E P4  L3D P8 L3E  L8D  L4C P4 "); }

void playViewerTune() { playMusic("MB T180 L8C L8C L8G L8G L8A L8A L8G P8  L8F L8F L8E L8E L8D L8D L8C P8"); }

void playExitTune() { playMusic("MB T255 L4E L4E L4F L2G P4 L4E L4E L4D L1C P4 >L8C"); }
