#include "machine/events.h"

#include <gtest/gtest.h>

#include <vector>

#include "host/headless/headless_host.h"
#include "machine/keyboard.h"
#include "machine/machine.h"

using namespace machine;

namespace {

// Handlers are plain functions, so what they see goes through this one record.
struct Served {
  HeadlessHost* host = nullptr;
  int keyOne = 0;
  int keySix = 0;
  int depth = 0;
  int deepest = 0;
  std::vector<uint64_t> timerAt;
};
Served Log;

void countKeyOne() { ++Log.keyOne; }

class EventsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    startMachine(host);
    Log = Served{};
    Log.host = &host;
  }
  HeadlessHost host;
};

TEST_F(EventsTest, KeyEventsAreDisabledAtStart) {
  for (int n = 1; n <= 10; ++n) EXPECT_FALSE(keyEnabled(n)) << n;
  enableKey(3);
  startMachine(host);
  EXPECT_FALSE(keyEnabled(3));
}

TEST_F(EventsTest, APressWhileDisabledIsNotRememberedWhenEnabledLater) {
  onKey(1, countKeyOne);
  host.typeFunction(1);
  poll();
  enableKey(1);
  for (int i = 0; i < 10; ++i) pass();
  EXPECT_EQ(Log.keyOne, 0);
  // The untrapped press went to the keyboard buffer as an ordinary key.
  EXPECT_EQ(readKey(), KeyText::function(1));
}

TEST_F(EventsTest, AnEnabledPressIsServedAtTheNextPollPointOnce) {
  onKey(1, countKeyOne);
  enableKey(1);
  enableKey(1);  // enabling twice changes nothing
  host.typeFunction(1);
  EXPECT_EQ(Log.keyOne, 0);
  poll();
  EXPECT_EQ(Log.keyOne, 1);
  for (int i = 0; i < 10; ++i) pass();
  EXPECT_EQ(Log.keyOne, 1);
  // A trapped press is not also a key of the buffer.
  EXPECT_EQ(readKey(), Text());
}

TEST_F(EventsTest, OnlyTheEnabledKeyIsTrapped) {
  onKey(1, countKeyOne);
  enableKey(1);
  host.typeFunction(6);
  poll();
  EXPECT_EQ(Log.keyOne, 0);
  EXPECT_EQ(readKey(), KeyText::function(6));
}

TEST_F(EventsTest, DisablingStopsTheEvent) {
  onKey(1, countKeyOne);
  enableKey(1);
  disableKey(1);
  host.typeFunction(1);
  poll();
  EXPECT_EQ(Log.keyOne, 0);
}

// Presses f·1 again and spins inside its own handler; f·6 may still cut in.
void reenteringKeyOne() {
  ++Log.keyOne;
  ++Log.depth;
  if (Log.depth > Log.deepest) Log.deepest = Log.depth;
  if (Log.keyOne == 1) {
    Log.host->typeFunction(1);
    Log.host->typeFunction(6);
    for (int i = 0; i < 20; ++i) pass();
  }
  --Log.depth;
}

void countKeySix() { ++Log.keySix; }

TEST_F(EventsTest, AHandlerIsNeverEnteredInsideItself) {
  onKey(1, reenteringKeyOne);
  onKey(6, countKeySix);
  enableKey(1);
  enableKey(6);
  host.typeFunction(1);
  poll();
  EXPECT_EQ(Log.deepest, 1);
  EXPECT_EQ(Log.keySix, 1);  // another event is served inside the handler
  // The press made during the handler waited for it to end.
  EXPECT_EQ(Log.keyOne, 1);
  poll();
  EXPECT_EQ(Log.keyOne, 2);
  EXPECT_EQ(Log.deepest, 1);
}

void throwingKeyOne() {
  ++Log.keyOne;
  runtimeError(RuntimeMessage::IllegalArgument);
}

TEST_F(EventsTest, AHandlerLeftByAnErrorCanRunAgain) {
  onKey(1, throwingKeyOne);
  enableKey(1);
  host.typeFunction(1);
  EXPECT_THROW(poll(), RuntimeError);
  host.typeFunction(1);
  EXPECT_THROW(poll(), RuntimeError);
  EXPECT_EQ(Log.keyOne, 2);
}

TEST_F(EventsTest, KeyNumbersOutsideOneToTenAreRuntimeErrors) {
  for (int n : {0, 11, -1}) {
    EXPECT_THROW(onKey(n, countKeyOne), RuntimeError) << n;
    EXPECT_THROW(enableKey(n), RuntimeError) << n;
    EXPECT_THROW(disableKey(n), RuntimeError) << n;
  }
}

void noteTimer() { Log.timerAt.push_back(Log.host->nowMs()); }

TEST_F(EventsTest, TimerPeriodIsOneSecondToADay) {
  for (int seconds : {0, -1, 86401}) EXPECT_THROW(onTimer(seconds, noteTimer), RuntimeError) << seconds;
  for (int seconds : {1, 60, 86400}) EXPECT_NO_THROW(onTimer(seconds, noteTimer)) << seconds;
}

TEST_F(EventsTest, TimerIsDisabledAtStart) {
  onTimer(1, noteTimer);
  delayMs(3500);
  EXPECT_TRUE(Log.timerAt.empty());
}

TEST_F(EventsTest, TimerFiresEachPeriodAtPollPoints) {
  onTimer(1, noteTimer);
  const uint64_t start = host.nowMs();
  enableTimer();
  delayMs(999);
  EXPECT_TRUE(Log.timerAt.empty());
  delayMs(2600);
  ASSERT_EQ(Log.timerAt.size(), 3u);
  for (size_t i = 0; i < Log.timerAt.size(); ++i) {
    EXPECT_GE(Log.timerAt[i], start + 1000 * (i + 1));
    EXPECT_LE(Log.timerAt[i], start + 1000 * (i + 1) + 2);
  }
}

void slowTimer() {
  noteTimer();
  delayMs(1500);  // longer than the period: the next firing waits for the end
}

TEST_F(EventsTest, TimerCountsFromWhenItLastFired) {
  onTimer(1, slowTimer);
  const uint64_t start = host.nowMs();
  enableTimer();
  delayMs(4200);
  ASSERT_GE(Log.timerAt.size(), 2u);
  EXPECT_NEAR(static_cast<double>(Log.timerAt[0] - start), 1000, 2);
  // Pending since 2000, while its own handler ran until 2500.
  EXPECT_NEAR(static_cast<double>(Log.timerAt[1] - start), 2500, 2);
}

TEST_F(EventsTest, ReenablingTheTimerRestartsItsPeriod) {
  onTimer(1, noteTimer);
  const uint64_t start = host.nowMs();
  enableTimer();
  delayMs(600);
  disableTimer();
  delayMs(200);
  enableTimer();
  enableTimer();  // enabling an enabled timer changes nothing
  delayMs(1100);
  ASSERT_EQ(Log.timerAt.size(), 1u);
  EXPECT_NEAR(static_cast<double>(Log.timerAt[0] - start), 1800, 2);
}

}  // namespace
