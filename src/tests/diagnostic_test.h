// The diagnostic test behind the menu's first button.
#pragma once

#include <cstdint>

struct DiagnosticTestVariables {
  float ProblemCount = 0;  // problems begun, counting the one on the board
  int16_t ScoreAdjust = 0;  // minus one for every wrong digit and every tile request
  float Score = 0;
};
extern DiagnosticTestVariables DiagnosticTest;

void runDiagnosticTest();
// After every completed problem: the circles, two tones, the question interval.
void finishProblem();
