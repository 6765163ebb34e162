/*
 * Feeds queued input to the program, logs its sound and keeps its time, all without a window or a
 * real clock. Each rest moves nowMs_ on by one millisecond, and localTime adds that to a base
 * worked out by setClock, so the wall clock follows the rests. onRest is called from inside rest,
 * which lets a script queue input, or throw, while the program is held there.
 */
#include "host/headless/headless_host.h"

using namespace machine;

namespace {

// Days since 1970-01-01 of a proleptic Gregorian date.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
  // Counts years from March, so that the leap day comes last: 2000-01-01 is day 306 of year 1999
  // here, and the result is 10957.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

// Undoes daysFromCivil by the same March-based count: 10957 gives 2000-01-01 again.
void civilFromDays(int64_t z, int& year, int& month, int& day) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t dayOfEra = z - era * 146097;
  const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const int64_t mp = (5 * dayOfYear + 2) / 153;
  day = static_cast<int>(dayOfYear - (153 * mp + 2) / 5 + 1);
  month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  year = static_cast<int>(yearOfEra + era * 400 + (month <= 2));
}

constexpr int64_t CentisecondsPerDay = 24 * 60 * 60 * 100;

int64_t centiseconds(const LocalTime& t) {
  return daysFromCivil(t.year, t.month, t.day) * CentisecondsPerDay + ((t.hour * 60 + t.minute) * 60 + t.second) * 100 +
         t.hundredths;
}

}  // namespace

HeadlessHost::HeadlessHost() { setClock(LocalTime{2000, 1, 1, 9, 0, 0, 0}); }

bool HeadlessHost::nextInput(HostInput& input) {
  if (input_.empty()) return false;
  input = input_.front();
  input_.pop_front();
  return true;
}

void HeadlessHost::playSound(const SoundSegment& segment) {
  if (keepsSound_) sound_.push_back(segment);
  if (onSound) onSound(segment);
}

void HeadlessHost::keepSoundLog(bool keep) {
  keepsSound_ = keep;
  // Swapping with an empty vector lets the memory go, where clear would keep the capacity.
  if (!keep) std::vector<SoundSegment>().swap(sound_);
}

void HeadlessHost::rest(bool waitingForInput) {
  nowMs_ += 1;
  // Time has already moved when the hook runs, so it sees the new nowMs.
  if (onRest) onRest(waitingForInput && input_.empty());
}

LocalTime HeadlessHost::localTime() {
  const int64_t now = clockBaseCentiseconds_ + static_cast<int64_t>(nowMs_ / 10);
  LocalTime t;
  civilFromDays(now / CentisecondsPerDay, t.year, t.month, t.day);
  int64_t rest = now % CentisecondsPerDay;
  t.hundredths = static_cast<int>(rest % 100);
  rest /= 100;
  t.second = static_cast<int>(rest % 60);
  rest /= 60;
  t.minute = static_cast<int>(rest % 60);
  t.hour = static_cast<int>(rest / 60);
  return t;
}

void HeadlessHost::setClock(const LocalTime& time) {
  // Takes off the time already run, so that localTime gives this very time now: at 2500 ms the
  // base lies 250 centiseconds earlier.
  clockBaseCentiseconds_ = centiseconds(time) - static_cast<int64_t>(nowMs_ / 10);
}

void HeadlessHost::typeKey(HostKey key, char character, bool graph) {
  HostInput input;
  input.kind = HostInput::Kind::Key;
  input.key = key;
  input.character = character;
  input.graph = graph;
  type(input);
}

void HeadlessHost::typeFunction(int n) {
  HostInput input;
  input.kind = HostInput::Kind::Key;
  input.key = HostKey::Function;
  input.function = n;
  type(input);
}

void HeadlessHost::typeText(const std::string& utf8) {
  HostInput input;
  input.kind = HostInput::Kind::Typed;
  input.text = utf8;
  type(input);
}

void HeadlessHost::click(int row, int column) {
  HostInput input;
  input.kind = HostInput::Kind::Click;
  // Aims at the middle of an 8 by 16 pixel cell, counting from 1: row 25, column 80 gives 636,
  // 392.
  input.x = (column - 1) * 8 + 4;
  input.y = (row - 1) * 16 + 8;
  type(input);
}
