/*
 * Checks the time and date texts against hosts whose clocks the tests control, first with a table
 * of fixed readings, then with a clock moved on by a virtual delay. Each test starts the machine
 * on its own host first, because both functions read the clock through the machine's host.
 */
#include "machine/clock.h"

#include <gtest/gtest.h>

#include "host/headless/headless_host.h"
#include "machine/machine.h"

using namespace machine;

namespace {

// A wall clock that stands still at one reading.
class StoppedClockHost : public HeadlessHost {
 public:
  LocalTime reading;
  LocalTime localTime() override { return reading; }
};

// The last second of 1999 with 50 hundredths makes 86399 + 1 = 86400 seconds, which wraps to 0:
// the time shows 00:00:00 while the date stays 1999-12-31.
TEST(ClockTest, TimeRoundsHundredthsAndDateStays) {
  const struct {
    LocalTime reading;
    const char* time;
    const char* date;
  } cases[] = {
      {{2000, 1, 1, 9, 5, 7, 49}, "09:05:07", "2000-01-01"},
      {{2000, 1, 1, 9, 5, 7, 50}, "09:05:08", "2000-01-01"},
      {{2000, 1, 1, 9, 5, 59, 50}, "09:06:00", "2000-01-01"},
      {{2000, 1, 1, 9, 59, 59, 99}, "10:00:00", "2000-01-01"},
      {{1999, 12, 31, 23, 59, 59, 50}, "00:00:00", "1999-12-31"},
      {{2024, 2, 29, 0, 0, 0, 0}, "00:00:00", "2024-02-29"},
      {{2031, 11, 5, 13, 7, 9, 0}, "13:07:09", "2031-11-05"},
      // A wrong wall clock still gives a date of ten characters.
      {{9999, 12, 31, 23, 59, 59, 0}, "23:59:59", "9999-12-31"},
      {{10000, 1, 1, 0, 0, 0, 0}, "00:00:00", "0000-01-01"},
      {{123456, 7, 8, 0, 0, 0, 0}, "00:00:00", "3456-07-08"},
      {{-5, 3, 4, 0, 0, 0, 0}, "00:00:00", "9995-03-04"},
  };
  StoppedClockHost host;
  startMachine(host);
  for (const auto& c : cases) {
    // The machine keeps this host for the whole loop, so a new reading needs no restart.
    host.reading = c.reading;
    EXPECT_EQ(timeText(), Text::fromBytes(c.time)) << c.time;
    EXPECT_EQ(dateText(), Text::fromBytes(c.date)) << c.date;
  }
}

TEST(ClockTest, FollowsTheHostsClock) {
  HeadlessHost host;
  startMachine(host);
  host.setClock({2010, 4, 1, 8, 29, 59, 0});
  EXPECT_EQ(timeText(), Text("08:29:59"));
  delayMs(500);  // half a second of virtual time rounds up
  EXPECT_EQ(timeText(), Text("08:30:00"));
  EXPECT_EQ(dateText(), Text("2010-04-01"));
}

}  // namespace
