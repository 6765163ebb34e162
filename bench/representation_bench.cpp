// A re-presentation of a very large wrong-answer file, played from the menu by
// the scripted headless run: the copy through the work file, the first problem
// on the board, and after ESC the wrong-answer file as it must be left. Real
// time of the whole run; the file is written before the clock starts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/headless/headless_host.h"
#include "program/problem/problem.h"
#include "test_support/scenario.h"

using namespace machine;

namespace {

void writeRecords(int64_t count) {
  std::string bytes;
  bytes.reserve(static_cast<size_t>(count) * 14);
  for (int64_t k = 0; k < count; ++k) {
    const int minuend = 500 + static_cast<int>(k % 499), subtrahend = 100 + static_cast<int>(k % 397);
    bytes += "2023-10-10";
    for (const int value : {minuend, subtrahend}) {
      bytes += static_cast<char>(value & 0xFF);
      bytes += static_cast<char>(value >> 8);
    }
  }
  std::ofstream("HDATA", std::ios::binary) << bytes;
}

// Arguments: the number of records, the mode key (0 or 1), and whether the
// first problem is answered before ESC (so that mode 0 must drop it).
void BM_RepresentationOfAVeryLargeFile(benchmark::State& state) {
  const int64_t count = state.range(0);
  const char modeKey = state.range(1) == 0 ? '0' : '1';
  const bool answerFirst = state.range(2) != 0;
  ScratchDirectory folder;
  for (auto _ : state) {
    state.PauseTiming();
    writeRecords(count);
    HeadlessHost host;
    host.keepSoundLog(false);
    Script script;
    bool boardShown = false;
    script.idle().key("GRPH+3").idle().key(std::string(1, modeKey)).idle().key("RET").idle();
    script.check([&boardShown, count] { boardShown = rowUtf8(1).rfind(" " + std::to_string(count) + " ", 0) == 0; });
    if (answerFirst) {
      script.check([&host] {
        const int d = Problem.Minuend - Problem.Subtrahend;
        for (const int digit : {d % 10, d / 10 % 10, d / 100})
          host.typeKey(HostKey::Character, static_cast<char>('0' + digit));
      });
      script.idle();
    }
    script.key("ESC").idle();
    state.ResumeTiming();

    const ScriptResult result = runDrill(script, host);

    state.PauseTiming();
    const auto left = std::filesystem::file_size("HDATA") / 14;
    const auto expected = static_cast<uintmax_t>(count) - (answerFirst && modeKey == '0' ? 1 : 0);
    if (result.status != 0 || !boardShown || left != expected)
      state.SkipWithError("the wrong-answer file is not as it must be left");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RepresentationOfAVeryLargeFile)
    ->ArgNames({"records", "mode", "answered"})
    ->Args({1000000, 0, 0})
    ->Args({1000000, 0, 1})
    ->Args({1000000, 1, 1})
    ->Args({20000000, 0, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
