// The program as a whole: the top of the program layer (src/program: shell, drill,
// records, board, rewards, timing, screens, problem, status), which reaches
// the learner's files in src/files and the machine in src/machine, never a host.
// main hands runProgram to the host that runs it.
#pragma once

#include "program/board/glyphs.h"
#include "program/board/tile_shapes.h"
#include "program/drill/problem_pools.h"
#include "program/drill/test_score.h"
#include "program/problem/problem.h"
#include "program/records/answer_log.h"
#include "program/records/learner.h"
#include "program/status/program_status.h"
#include "program/timing/interval.h"

// Everything the program keeps between its routines' calls, as one value. Each
// part is reached by its own name (Timing, Problem, ...), declared beside the
// routines that use it; a new part goes here, so that no start forgets it.
struct ProgramState {
  TimingVariables timing;
  ProblemVariables problem;
  RandomGenerator random;
  PoolVariables pools;
  DiagnosticTestVariables diagnosticTest;
  LearnerVariables learner;
  AnswerLogVariables answerLog;
  GlyphVariables glyphs;
  TileVariables tiles;
  ProgramStatus status;
};

// Makes the program's state afresh, as at program start.
void resetProgram();
// Runs the program from start-up on the machine started before: the main menu
// until the program ends.
void runProgram();
