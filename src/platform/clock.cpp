#include "platform/clock.h"

#include <cstdio>

#include "platform/run_time.h"

Text timeText() {
  const LocalTime now = machineHost().localTime();
  // Hundredths of 50 or more round up to the next second, carried through the
  // minutes and hours; past midnight the hour wraps but the date stays.
  int seconds = (now.hour * 60 + now.minute) * 60 + now.second + (now.hundredths >= 50 ? 1 : 0);
  seconds %= 24 * 60 * 60;
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", seconds / 3600, seconds / 60 % 60, seconds % 60);
  return text;
}

Text dateText() {
  const LocalTime now = machineHost().localTime();
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", now.year, now.month, now.day);
  return text;
}
