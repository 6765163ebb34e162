// A frame as the window shows it at scale 2: composed by the machine, then
// put into a buffer in the window's pixel format, each dot as 2 x 2 pixels.
#include <benchmark/benchmark.h>

#include <vector>

#include "host/headless/headless_host.h"
#include "host/sdl/frame_scaler.h"
#include "platform/machine.h"
#include "platform/screen.h"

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
    composeFrame(rgba.data());
    scaleWhole(rgba.data(), window.data(), ScreenWidth * scale, scale, xrgb);
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

// The window host's part alone: the composed frame into the window's buffer.
void scaleIntoWindow(benchmark::State& state) {
  const int scale = static_cast<int>(state.range(0));
  std::vector<uint32_t> rgba(static_cast<size_t>(ScreenWidth) * ScreenHeight);
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = Palette[i / 7 % 16];
  std::vector<uint32_t> window(static_cast<size_t>(ScreenWidth) * scale * ScreenHeight * scale);
  for (auto _ : state) {
    scaleWhole(rgba.data(), window.data(), ScreenWidth * scale, scale, ChannelShifts{16, 8, 0, 0});
    benchmark::DoNotOptimize(window.data());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(composeAndScale)->Arg(2)->Unit(benchmark::kMicrosecond);
BENCHMARK(scaleIntoWindow)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);

}  // namespace
