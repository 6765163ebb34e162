// What the answer log costs the pupil: a whole test of 99 problems taken by a
// simulated pupil who slips now and then, with the log and without it, in
// real time on the headless host (so only the drill's own work and the disk
// count); and one line of the log against one wrong-answer record.
#include <benchmark/benchmark.h>

#include <random>

#include "host/headless/scratch_directory.h"
#include "machine/files.h"
#include "machine/machine.h"
#include "program/problem/problem.h"
#include "program/records/answer_log.h"
#include "program/records/wrong_answer_file.h"
#include "test_support/simulated_pupil.h"

namespace {

void BM_WholeTest(benchmark::State& state) {
  const bool logged = state.range(0) == 1;
  double keys = 0;
  for (auto _ : state) {
    ScratchDirectory folder;
    HeadlessHost host;
    SimulatedPupil pupil;
    pupil.learner = "12";
    pupil.slipRate = 0.1;
    std::mt19937 random(pupil.seed);
    const ScriptResult result =
        runDrill(simulatedTestScript(pupil, host, random, [logged] { AnswerLog.Writing = logged; }), host);
    if (result.status != 0) state.SkipWithError(result.message.c_str());
    keys += 99 * 3 + AnswerLog.WrongDigits;
  }
  // Seconds a key, shown in milliseconds by the unit.
  state.counters["per_key"] = benchmark::Counter(keys, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_WholeTest)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The records of one wrong key: the wrong-answer record alone, as before the
// log, and with its line of the log.
void BM_WrongKeyRecords(benchmark::State& state) {
  const bool logged = state.range(0) == 1;
  ScratchDirectory folder;
  HeadlessHost host;
  startMachine(host);
  Problem = ProblemVariables{764, 647, 7, 6, 4, 6, 4, 7};
  (void)logTestStart(5);  // a failure shows in the status below
  logProblemShown(1);
  if (!host.programStatus().answerLogKept) state.SkipWithError("the log cannot be written");
  for (auto _ : state) {
    if (appendWrongAnswer()) state.SkipWithError("the wrong-answer file cannot be written");
    if (logged) logKeyJudged(AnswerPlace::Ones, machine::Text("5"), 7, false, false);
  }
}
BENCHMARK(BM_WrongKeyRecords)->ArgName("log")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
