#include "machine/clock.h"

#include <cstdio>

#include "machine/run_time.h"

namespace machine {

Text timeText() {
  const LocalTime now = machineHost().localTime();
  // Hundredths of 50 or more round up to the next second, carried through the
  // minutes and hours; past midnight the hour wraps but the date stays.
  int seconds = (now.hour * 60 + now.minute) * 60 + now.second + (now.hundredths >= 50 ? 1 : 0);
  seconds %= 24 * 60 * 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return Text::fromBytes(text);
}

namespace {

// The number modulo `modulus`, never negative: its last digits.
int lastDigits(int value, int modulus) { return (value % modulus + modulus) % modulus; }

}  // namespace

Text dateText() {
  const LocalTime now = machineHost().localTime();
  // The date field of a record holds ten bytes: a clock past the year 9999 (or
  // before year 0) shows the year's last four digits, as a four-digit counter would.
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", lastDigits(now.year, 10000), lastDigits(now.month, 100),
                lastDigits(now.day, 100));
  return Text::fromBytes(text);
}

}  // namespace machine
