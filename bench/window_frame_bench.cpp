// A frame as the window shows it at scale 2: composed by the machine, then
// put into a buffer in the window's pixel format, each dot as 2 x 2 pixels.
// The buffer is made stale before each frame, so that every row is written,
// as when the whole screen changes; a frame in which little changes costs the
// comparison alone (sameFrameIntoWindow).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "host/headless/headless_host.h"
#include "host/sdl/frame_scaler.h"
#include "machine/machine.h"
#include "machine/screen.h"

using namespace machine;

namespace {

void composeAndScale(benchmark::State& state) {
  HeadlessHost host;
  startMachine(host);
  setDisplayMode(2);
  for (int row = 1; row <= TextRows; ++row) {
    locate(row, 1);
    printText("診断テスト ﾘﾀｰﾝｷｰを押すと 0123456789"_sj, End::LineEnd);
  }
  line(50, 50, 600, 350, 9, LineKind::FilledBox);
  const int scale = static_cast<int>(state.range(0));
  std::vector<uint32_t> rgba(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  std::vector<uint32_t> window(static_cast<size_t>(ScreenWidth) * scale * ScreenHeight * scale);
  const ChannelShifts xrgb{16, 8, 0, 0};
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(window.begin(), window.end(), 0u);
    state.ResumeTiming();
    composeFrame(rgba.data());
    scaleWhole(rgba.data(), window.data(), ScreenWidth * scale, scale, xrgb);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

std::vector<uint32_t> testFrame() {
  std::vector<uint32_t> rgba(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = Palette[i / 7 % 16];
  return rgba;
}

// The window host's part alone: the composed frame into the window's buffer.
void scaleIntoWindow(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  const std::vector<uint32_t> rgba = testFrame();
  std::vector<uint32_t> window(static_cast<size_t>(ScreenWidth) * scale * ScreenHeight * scale);
  for (auto _ : state) {
    state.PauseTiming();
    std::fill(window.begin(), window.end(), 0u);
    state.ResumeTiming();
    scaleWhole(rgba.data(), window.data(), ScreenWidth * scale, scale, ChannelShifts{16, 8, 0, 0});
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

// A frame that the window already shows but for one dot.
void sameFrameIntoWindow(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  std::vector<uint32_t> rgba = testFrame();
  std::vector<uint32_t> window(static_cast<size_t>(ScreenWidth) * scale * ScreenHeight * scale);
  scaleWhole(rgba.data(), window.data(), ScreenWidth * scale, scale, ChannelShifts{16, 8, 0, 0});
  for (auto _ : state) {
    rgba[static_cast<size_t>(ScreenWidth) * 200 + 320] ^= 0xFFFFFF00u;
    scaleWhole(rgba.data(), window.data(), ScreenWidth * scale, scale, ChannelShifts{16, 8, 0, 0});
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(composeAndScale)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(scaleIntoWindow)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(sameFrameIntoWindow)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

}  // namespace
