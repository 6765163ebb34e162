// The drill: the diagnostic test behind the menu's first button, with its
// problem pools (problem_pools.h), answer entry (answer_entry.h) and the re-presentation
// of wrong answers (representation.h).
#pragma once

#include "program/drill/test_score.h"

void runDiagnosticTest();
// The start both tests share: the glyphs, the graphics screen, the tile
// geometry, the calibrated delay, the opening tune and the start tone.
void startBoardActivity();
// After every completed problem: the circles, two tones, the question interval.
void finishProblem();
