// What one problem costs in real time on the headless host: drawing its board
// and the question interval's busy loop on virtual time.
#include <benchmark/benchmark.h>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "program/board/glyphs.h"
#include "program/board/problem_board.h"
#include "program/problem/problem.h"
#include "program/timing/interval.h"

using namespace machine;

namespace {

void BM_DrawProblemBoard(benchmark::State& state) {
  HeadlessHost host;
  startMachine(host);
  setDisplayMode(2);
  loadDigitGlyphTable();
  Glyphs.GlyphScale = 1.5f;
  Problem = ProblemVariables{764, 647, 7, 6, 4, 6, 4, 7};
  for (auto _ : state) {
    clearScreen();
    drawProblem();
    drawMinusAndBar();
    showOnesPrompt();
    drawAnswerDigit(AnswerPlace::Ones, 7);
    showTensPrompt();
    drawAnswerDigit(AnswerPlace::Tens, 1);
    showHundredsPrompt();
    drawAnswerDigit(AnswerPlace::Hundreds, 1);
    drawCompletionCircles();
  }
}
BENCHMARK(BM_DrawProblemBoard)->Unit(benchmark::kMicrosecond);

// The default interval of five seconds after a calibration of 1000 passes a second.
void BM_QuestionIntervalOnVirtualTime(benchmark::State& state) {
  HeadlessHost host;
  startMachine(host);
  setDisplayMode(2);
  calibrateDelay();
  for (auto _ : state) waitSeconds(5);
  state.counters["passes"] = static_cast<double>(Timing.WaitTarget + 1);
}
BENCHMARK(BM_QuestionIntervalOnVirtualTime)->Unit(benchmark::kMicrosecond);

}  // namespace
