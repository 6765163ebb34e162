#include "machine/pass_schedule.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>

using namespace machine;

namespace {

// A host on a clock of its own: each pass sleeps until the schedule's time and
// wakes up to `overshootMs` late, as a busy machine wakes a sleeper.
struct SimulatedHost {
  PassSchedule schedule;
  double nowMs = 1000;
  std::mt19937 random{7};
  double overshootMs = 2;
  std::set<double> wakes;  // the distinct times slept until

  // One pass; returns how long after the call the schedule wanted to wake.
  double pass() {
    const double wake = schedule.wakeAfterSlice(nowMs);
    const double asked = wake - nowMs;
    wakes.insert(wake);
    nowMs = std::max(nowMs, wake) + std::uniform_real_distribution<double>(0, overshootMs)(random);
    return asked;
  }
};

}  // namespace

// However late the sleeps end, a second holds 200 passes, lively or quiet.
TEST(PassSchedule, PassLastsOneSliceOnAverage) {
  struct Case {
    const char* name;
    bool lively;
    double overshootMs;
  };
  for (const Case& c : {Case{"lively, punctual", true, 0.1}, Case{"lively, late", true, 3},
                        Case{"quiet, punctual", false, 0.1}, Case{"quiet, late", false, 3}}) {
    SCOPED_TRACE(c.name);
    SimulatedHost host;
    host.overshootMs = c.overshootMs;
    const double start = host.nowMs;
    int passes = 0;
    while (host.nowMs - start < 10000) {
      if (c.lively) host.schedule.activity(host.nowMs);
      host.pass();
      ++passes;
    }
    const double msPerPass = (host.nowMs - start) / passes;
    EXPECT_NEAR(msPerPass, PassSchedule::SliceMs, 0.1);
  }
}

// Quiet, the host wakes once a batch instead of once a slice; lively, once a slice.
TEST(PassSchedule, QuietStretchGivesSlicesBackInBatches) {
  for (const bool lively : {true, false}) {
    SCOPED_TRACE(lively ? "lively" : "quiet");
    SimulatedHost host;
    host.overshootMs = 0.5;
    const double start = host.nowMs;
    while (host.nowMs - start < 1000) {
      if (lively) host.schedule.activity(host.nowMs);
      host.pass();
    }
    const double wakesPerSecond = static_cast<double>(host.wakes.size());
    EXPECT_NEAR(wakesPerSecond, lively ? 1000 / PassSchedule::SliceMs : 1000 / PassSchedule::BatchMs, 3);
  }
}

// A key typed in a quiet stretch waits at most one batch; once typed, the
// single slices come back at once.
TEST(PassSchedule, KeyIsServedWithinABatch) {
  SimulatedHost host;
  for (int i = 0; i < 400; ++i) EXPECT_LE(host.pass(), PassSchedule::BatchMs);
  host.schedule.activity(host.nowMs);
  EXPECT_LE(host.pass(), PassSchedule::SliceMs);
  EXPECT_LE(host.pass(), PassSchedule::SliceMs + 2);
}
