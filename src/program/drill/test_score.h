// The diagnostic test's count and score: the test sets them, the answer entry
// takes a point off for every wrong digit and every tile request.
#pragma once

#include <cstdint>

struct DiagnosticTestVariables {
  float ProblemCount = 0;   // problems begun, counting the one on the board
  int16_t ScoreAdjust = 0;  // minus one for every wrong digit and every tile request
  float Score = 0;
};
extern DiagnosticTestVariables& DiagnosticTest;  // in the program's state (shell/program.h)
