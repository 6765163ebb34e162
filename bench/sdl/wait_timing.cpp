// Measures the question interval in the window host: calibrates the delay as a
// test does, then times waitSeconds(5) on the wall clock and the CPU it takes.
// Run under a display (a virtual one will do): velkora_sdl_wait_timing
#include <sys/resource.h>

#include <chrono>
#include <cstdio>

#include "host/sdl/sdl_host.h"
#include "machine/machine.h"
#include "program/timing/interval.h"

namespace {

double cpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

}  // namespace

int main() {
  SdlHost host(Settings{}, false);
  startMachine(host);
  calibrateDelay();
  std::printf("passes a second: %d\n", Timing.LoopsPerSecond);
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = cpuSeconds();
    waitSeconds(5);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const double cpu = cpuSeconds() - cpuStart;
    std::printf("waitSeconds(5): %.3f s on the wall clock (%+.2f%%), CPU %.2f%% of a core\n", wall,
                (wall - 5) / 5 * 100, cpu / wall * 100);
  }
}
