#include "machine/pass_schedule.h"

#include <cmath>

namespace machine {

double PassSchedule::wakeAfterSlice(double nowMs) {
  const bool quiet = nowMs - lastActivityMs_ >= QuietAfterMs;
  const double slack = quiet ? BatchMs : SliceMs;
  // Fallen behind, back from a batch, or the first slice: the schedule starts anew.
  if (nextSliceEnd_ < nowMs - slack || nextSliceEnd_ > nowMs + slack) nextSliceEnd_ = nowMs;
  const double sliceStart = nextSliceEnd_;
  nextSliceEnd_ += SliceMs;
  if (!quiet) return nextSliceEnd_;
  const double batchStart = sliceStart - std::fmod(sliceStart, BatchMs);
  return batchStart + BatchMs / 2;
}

}  // namespace machine
