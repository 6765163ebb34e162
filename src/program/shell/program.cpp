#include "shell/program.h"

#include "board/glyphs.h"
#include "board/tile_diagram.h"
#include "drill/diagnostic.h"
#include "drill/problem_pools.h"
#include "machine/forms.h"
#include "records/answer_log.h"
#include "records/learner.h"
#include "shell/main_menu.h"
#include "timing/interval.h"
#include "vocabulary/problem.h"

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
