// The two pools of a diagnostic test and the picking of its problems.
#pragma once

#include <array>
#include <cstdint>

struct PoolVariables {
  std::array<int16_t, 501> MinuendPool{};      // entries 1 to 500
  std::array<int16_t, 1001> SubtrahendPool{};  // entries 1 to 1000
  float MinuendCursor = 0;
  float SubtrahendCursor = 0;
};
extern PoolVariables& Pools;  // in the program's state (shell/program.h)

// Clears the screen, seeds the generator from the clock's seconds and fills both pools.
void buildProblemPools();
// Takes the next usable minuend and subtrahend into Problem; false when a pool is used up.
bool pickProblem();
