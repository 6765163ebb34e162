#include "program/shell/program.h"

#include "machine/forms.h"
#include "program/board/glyphs.h"
#include "program/board/tile_diagram.h"
#include "program/drill/diagnostic.h"
#include "program/drill/problem_pools.h"
#include "program/problem/problem.h"
#include "program/records/answer_log.h"
#include "program/records/learner.h"
#include "program/shell/main_menu.h"
#include "program/timing/interval.h"

void resetProgram() {
  Timing = {};
  Problem = {};
  Random = {};
  Pools = {};
  DiagnosticTest = {};
  Learner = {};
  AnswerLog = {};
  Glyphs = {};
  Tiles = {};
}

void runProgram() {
  showLearnerStatus();
  runForms(Brelix);
}
