// A whole diagnostic test of 99 problems answered right, played from the menu by
// the scripted headless run: the real time it takes on virtual time.
#include <benchmark/benchmark.h>

#include <string>

#include "host/headless/headless_host.h"
#include "host/headless/scratch_directory.h"
#include "program/drill/diagnostic.h"
#include "program/problem/problem.h"
#include "test_support/scenario.h"

using namespace machine;

namespace {

void BM_WholeTestAnsweredRight(benchmark::State& state) {
  for (auto _ : state) {
    ScratchDirectory folder;  // the test writes its answer log
    HeadlessHost host;
    Script script;
    // Seconds 00 at the building of the pools gives 99 problems.
    script.idle().key("GRPH+1").wait(0.7).clock(LocalTime{2000, 1, 1, 9, 0, 0, 0});
    for (int i = 0; i < 100; ++i) {
      script.idle().check([&host] {
        const int d = Problem.Minuend - Problem.Subtrahend;
        for (const int digit : {d % 10, d / 10 % 10, d / 100})
          host.typeKey(HostKey::Character, static_cast<char>('0' + digit));
      });
    }
    const ScriptResult result = runDrill(script, host);
    if (result.status != 0 || DiagnosticTest.Score != 100) state.SkipWithError("the test did not end with 100");
    state.counters["virtual_s"] = static_cast<double>(host.nowMs()) / 1000.0;
  }
}
BENCHMARK(BM_WholeTestAnsweredRight)->Unit(benchmark::kMillisecond);

}  // namespace
