// The speed of the graphics drawing: the fireworks and the glyphs draw and fill
// thousands of times with no delay of their own, so the drawing sets their pace.
#include <benchmark/benchmark.h>

#include "machine/screen.h"
#include "machine/screen_state_inside.h"

using namespace machine;

namespace {

void clearPlane() { screenState().plane.fill(0); }

// The largest fill there is: the whole empty screen.
void BM_PaintWholeEmptyScreen(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    clearPlane();
    state.ResumeTiming();
    paint(320, 200, 7, 7);
  }
}
BENCHMARK(BM_PaintWholeEmptyScreen)->Unit(benchmark::kMicrosecond);

// The same with a border colour other than the fill, which must track the dots it filled.
void BM_PaintWholeEmptyScreenOtherBorder(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    clearPlane();
    state.ResumeTiming();
    paint(320, 200, 7, 4);
  }
}
BENCHMARK(BM_PaintWholeEmptyScreenOtherBorder)->Unit(benchmark::kMicrosecond);

// 1000 glyph-sized arcs, radius 10 to 22 dots, half and three-quarter turns.
void BM_ThousandGlyphArcs(benchmark::State& state) {
  clearPlane();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const auto radius = static_cast<float>(10 + i % 13);
      const auto x = static_cast<float>(40 + (i % 14) * 40);
      const auto y = static_cast<float>(40 + (i / 14 % 8) * 40);
      circle(x, y, radius, 10, i % 2 == 0 ? 0.0f : 5.44f, 3.14f);
    }
    benchmark::DoNotOptimize(screenState().plane.data());
  }
}
BENCHMARK(BM_ThousandGlyphArcs)->Unit(benchmark::kMicrosecond);

// The stems of the fireworks: lines of 30 dots, some reaching in from off the screen.
void BM_ThousandShortLines(benchmark::State& state) {
  clearPlane();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) {
      const auto x = static_cast<float>(i % 700 - 30);
      line(x, 200, x + 21, static_cast<float>(179 + i % 42), 9, LineKind::Plain);
    }
    benchmark::DoNotOptimize(screenState().plane.data());
  }
}
BENCHMARK(BM_ThousandShortLines)->Unit(benchmark::kMicrosecond);

}  // namespace
