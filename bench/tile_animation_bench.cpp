// What the drawing of the tile animations costs in real time, their delays
// running on virtual time. The pace of a step assumes that its drawing takes
// next to nothing beside the step delay: the real time per problem, set
// against the "virtual_seconds" it animates for, shows how far that holds.
#include <benchmark/benchmark.h>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "program/board/borrowing.h"
#include "program/board/take_away.h"
#include "program/board/tile_diagram.h"
#include "program/problem/problem.h"

using namespace machine;

namespace {

void playTileMode() {
  printPlaceHeadings();
  drawTileTable();
  printSubtrahendRow();
  drawMinuendTiles();
  borrowThroughHundreds();
  drawTileTable();
  takeAwayTensAfterDoubleBorrow();
  drawTileTable();
  takeAwayHundreds();
  drawTileTable();
}

// 905 - 698: a hundred broken across the zero, nine bars and six squares taken
// away; one of the longest problems in tile mode.
void BM_TileModeProblem(benchmark::State& state) {
  HeadlessHost host;
  startMachine(host);
  setDisplayMode(2);
  Tiles = TileVariables{50, 200, 6, 0};
  Problem.Minuend = 905;
  Problem.Subtrahend = 698;
  splitProblemDigits();
  uint64_t virtualMs = 0;
  for (auto _ : state) {
    clearScreen();
    const uint64_t start = host.nowMs();
    playTileMode();
    virtualMs = host.nowMs() - start;
  }
  state.counters["virtual_seconds"] = static_cast<double>(virtualMs) / 1000.0;
}
BENCHMARK(BM_TileModeProblem)->Unit(benchmark::kMillisecond);

}  // namespace
