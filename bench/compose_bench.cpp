// Composing one frame of the screen into RGBA, with every text cell in use.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/headless/headless_host.h"
#include "machine/machine.h"
#include "machine/screen.h"
#include "machine/screen_state_inside.h"

using namespace machine;

namespace {

void fillScreen(int mode) {
  setDisplayMode(mode);
  ScreenState& screen = screenState();
  for (size_t i = 0; i < screen.plane.size(); ++i) screen.plane[i] = static_cast<uint8_t>(i / 7 % 16);
  const Text line = "診断テスト ﾘﾀｰﾝｷｰを押すと 終了→［ESC］ｷｰ 0123456789 誤答ﾃﾞｰﾀです。 問題作成中!"_sj;
  for (int row = 1; row <= TextRows; ++row) {
    locate(row, 1);
    setTextColour(row % 8);
    Text text;
    while (text.size() < TextColumns) text += line;
    printText(text.substr(0, TextColumns - 1), End::Continue);
  }
}

void composeWith(benchmark::State& state, int mode) {
  HeadlessHost host;
  startMachine(host);
  fillScreen(mode);
  std::vector<uint32_t> rgba(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  for (auto _ : state) {
    composeFrame(rgba.data());
    benchmark::DoNotOptimize(rgba.data());
    benchmark::ClobberMemory();
  }
}

// Graphics with the character layer in front, as in a test.
void composeLayered(benchmark::State& state) { composeWith(state, 2); }
// The forms screen: every cell with its paper.
void composeForms(benchmark::State& state) { composeWith(state, 82); }
// Text drawn into the graphics: the plane alone.
void composeInto(benchmark::State& state) { composeWith(state, 1); }

BENCHMARK(composeLayered)->Unit(benchmark::kMicrosecond);
BENCHMARK(composeForms)->Unit(benchmark::kMicrosecond);
BENCHMARK(composeInto)->Unit(benchmark::kMicrosecond);

}  // namespace
