// The schedule of a host's pass slices, kept apart from any clock so that it
// can be tested alone: the host tells it the time and whether the program has
// been quiet, and sleeps until the time it is given back.
//
// A pass lasts one 5 ms slice on average however late the host wakes: the
// calibration then counts the same passes a second that the wait uses. After
// 100 ms in which nothing was shown, heard or typed, the slices are given back
// eight at a time, so that the host wakes 25 times a second instead of 200
// and still makes 200 passes a second. The passes of a batch run together
// halfway through the slices they stand for, so that a count of passes up to a
// timer comes out neither high nor low on average; a key waits at most a batch.
#pragma once

namespace machine {

class PassSchedule {
 public:
  static constexpr double SliceMs = 5;
  static constexpr double BatchMs = SliceMs * 8;
  static constexpr double QuietAfterMs = 100;

  // The host's time of the last frame shown, sound queued or input taken.
  void activity(double nowMs) { lastActivityMs_ = nowMs; }
  // One pass's slice from `nowMs`: the time to sleep until.
  double wakeAfterSlice(double nowMs);

 private:
  double nextSliceEnd_ = -1e300;
  double lastActivityMs_ = 0;
};

}  // namespace machine
