// For tests that listen to the sound log: the bell and the tones the pupil
// hears, counted by lane, frequency and length.
#pragma once

#include <cmath>
#include <cstddef>
#include <vector>

#include "machine/host.h"

// The beeper's bell: 2 kHz for its full 50 ms.
constexpr double BellFrequency = 2000;
constexpr double BellSeconds = 0.05;

// The length of a tone of `ticks` clock ticks, 18.2 to the second.
inline double clockTicks(double ticks) { return ticks / 18.2; }

// Segments from index `from` up to (not including) `to` of that lane, frequency and length.
inline int countSounds(const std::vector<machine::SoundSegment>& log, machine::SoundLane lane, double frequency,
                       double seconds, size_t from = 0, size_t to = SIZE_MAX) {
  int count = 0;
  for (size_t i = from; i < log.size() && i < to; ++i)
    count += log[i].lane == lane && log[i].frequency == frequency && std::abs(log[i].lengthSeconds - seconds) < 1e-9;
  return count;
}

inline int countBells(const std::vector<machine::SoundSegment>& log, size_t from = 0, size_t to = SIZE_MAX) {
  return countSounds(log, machine::SoundLane::Bell, BellFrequency, BellSeconds, from, to);
}
