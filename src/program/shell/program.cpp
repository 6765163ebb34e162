/*
 * Holds the program's state as one object and gives each part its global name by reference, then
 * runs the main menu on it.
 */
#include "program/shell/program.h"

#include "machine/forms.h"
#include "program/drill/diagnostic.h"
#include "program/records/learner.h"
#include "program/shell/main_menu.h"
#include "program/status/status.h"

namespace {
ProgramState State;
}  // namespace

TimingVariables& Timing = State.timing;
ProblemVariables& Problem = State.problem;
RandomGenerator& Random = State.random;
PoolVariables& Pools = State.pools;
DiagnosticTestVariables& DiagnosticTest = State.diagnosticTest;
LearnerVariables& Learner = State.learner;
AnswerLogVariables& AnswerLog = State.answerLog;
GlyphVariables& Glyphs = State.glyphs;
TileVariables& Tiles = State.tiles;
ProgramStatus& Status = State.status;

// Assigns into the existing object, so the references above stay bound and show the fresh values.
void resetProgram() { State = ProgramState{}; }

void runProgram() {
  showLearnerStatus();
  runForms(Brelix);
}
