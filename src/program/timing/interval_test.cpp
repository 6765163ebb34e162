#include "program/timing/interval.h"

#include <gtest/gtest.h>

#include <string>

#include "host/headless/headless_host.h"
#include "machine/events.h"
#include "machine/machine.h"
#include "machine/screen.h"

using namespace machine;

namespace {

// The headless host gives every pass one virtual millisecond.
class IntervalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startMachine(host);
    setDisplayMode(2);
    Timing = TimingVariables{};
  }
  void TearDown() override { host.onRest = nullptr; }

  // Virtual milliseconds that a wait of `seconds` takes.
  uint64_t timedWait(float seconds) {
    const uint64_t start = host.nowMs();
    waitSeconds(seconds);
    return host.nowMs() - start;
  }

  static std::string firstRow() {
    std::string row = sjisToUtf8(textRow(1));
    row.erase(row.find_last_not_of(' ') + 1);
    return row;
  }

  HeadlessHost host;
};

TEST_F(IntervalTest, CalibrationCountsTheOneSecondOfPassesAndTransfersToWaits) {
  const uint64_t start = host.nowMs();
  calibrateDelay();
  EXPECT_NEAR(Timing.LoopsPerSecond, 1000, 2);
  EXPECT_NEAR(static_cast<double>(host.nowMs() - start), 1000, 3);
  EXPECT_NEAR(static_cast<double>(timedWait(5)), 5000, 10);
}

TEST_F(IntervalTest, TimerIsDisarmedAfterCalibration) {
  calibrateDelay();
  const int32_t measured = Timing.LoopsPerSecond;
  // A tick still armed would copy this counter into LoopsPerSecond.
  Timing.CalibrationCounter = 123;
  waitSeconds(3);
  EXPECT_EQ(Timing.LoopsPerSecond, measured);
}

struct WaitCase {
  int32_t loopsPerSecond;
  float seconds;
  int32_t target;
  uint64_t passes;
};

TEST_F(IntervalTest, TargetRoundsToNearestEvenAndRunsOneMorePass) {
  const WaitCase cases[] = {
      {1000, 5, 5000, 5001}, {1000, 0, 0, 1},  // an interval of 0 at the floor of the offset
      {0, 5, 0, 1},                            // before the first calibration
      {3, 2.5f, 8, 9},                         // 7.5 rounds up to the even 8
      {5, 0.5f, 2, 3},                         // 2.5 rounds down to the even 2
      {3, 1.5f, 4, 5},                         // 4.5 rounds down to 4
      {1000, -1, -1000, 0},
  };
  for (const WaitCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.loopsPerSecond) + " x " + std::to_string(c.seconds));
    Timing.LoopsPerSecond = c.loopsPerSecond;
    EXPECT_EQ(timedWait(c.seconds), c.passes);
    EXPECT_EQ(Timing.WaitTarget, c.target);
  }
}

TEST_F(IntervalTest, KeyDuringAWaitPrintsAtOnceAndChangesOnlyTheNextWait) {
  Timing.LoopsPerSecond = 1000;
  onKey(1, onSlowDownKey);
  enableKey(1);
  const uint64_t start = host.nowMs();
  uint64_t shownAt = 0;
  host.onRest = [&](bool) {
    if (host.nowMs() == start + 2000) host.typeFunction(1);
    if (shownAt == 0 && firstRow() == " 6 秒間隔に修正") shownAt = host.nowMs();
  };
  EXPECT_EQ(timedWait(static_cast<float>(Timing.SpeedOffset + 5)), 5001u);
  EXPECT_EQ(Timing.SpeedOffset, 1);
  ASSERT_NE(shownAt, 0u);
  EXPECT_LE(shownAt - start, 2002u);
  EXPECT_EQ(timedWait(static_cast<float>(Timing.SpeedOffset + 5)), 6001u);
}

struct KeyCase {
  int32_t offsetBefore;
  Handler handler;
  int32_t offsetAfter;
  const char* statusLine;
};

TEST_F(IntervalTest, KeysChangeTheOffsetWithinItsFloorAndPrintTheInterval) {
  const KeyCase cases[] = {
      {0, onSlowDownKey, 1, " 6 秒間隔に修正"},  {4, onSlowDownKey, 5, " 10 秒間隔に修正"},
      {0, onSpeedUpKey, -1, " 4 秒間隔に修正"},  {-4, onSpeedUpKey, -5, " 0 秒間隔に修正"},
      {-5, onSpeedUpKey, -5, " 0 秒間隔に修正"},  // at the floor: still the line
  };
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.statusLine);
    clearScreen();
    locate(10, 30);
    Timing.SpeedOffset = c.offsetBefore;
    c.handler();
    EXPECT_EQ(Timing.SpeedOffset, c.offsetAfter);
    EXPECT_EQ(firstRow(), c.statusLine);
    EXPECT_EQ(cursorRow(), 2);
    EXPECT_EQ(cursorColumn(), 1);
  }
}

// The two blanks after the message are printed too, over what stood there.
TEST_F(IntervalTest, StatusLineCoversTheProblemNumber) {
  locate(1, 1);
  printText(Text("12345678901234567890"), End::LineEnd);
  onSlowDownKey();
  EXPECT_EQ(firstRow(), " 6 秒間隔に修正  890");
}

}  // namespace
