// The drill: the diagnostic test behind the menu's first button, with its
// problems (problem.h), answer entry (answer_entry.h) and the re-presentation
// of wrong answers (representation.h).
#pragma once

#include <cstdint>

struct DiagnosticTestVariables {
  float ProblemCount = 0;   // problems begun, counting the one on the board
  int16_t ScoreAdjust = 0;  // minus one for every wrong digit and every tile request
  float Score = 0;
};
extern DiagnosticTestVariables DiagnosticTest;

void runDiagnosticTest();
// The start both tests share: the glyphs, the graphics screen, the tile
// geometry, the calibrated delay, the opening tune and the start tone.
void startBoardActivity();
// After every completed problem: the circles, two tones, the question interval.
void finishProblem();
