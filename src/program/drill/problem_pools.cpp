/*
 * Fills two pools with random numbers and makes problems from them. The cursors only move forward,
 * so an entry passed over is not tried again, and picking fails once either pool is used up.
 * Filling leaves the cursors alone; the caller must set them to 0 first.
 */
#include "program/drill/problem_pools.h"

#include "machine/clock.h"
#include "machine/numbers.h"
#include "machine/screen.h"
#include "program/problem/problem.h"

using namespace machine;

namespace {
constexpr int MinuendPoolSize = 500;
constexpr int SubtrahendPoolSize = 1000;

// The draw is below 1, so entries run from 0 to 999.
int16_t drawPoolEntry() { return static_cast<int16_t>(integerPart(double{drawRandom()} * 1000)); }

// The old run time's test for three digits: " 100" has four characters, " 99" three.
bool hasThreeDigits(int16_t value) { return numberText(value).size() >= 4; }
}  // namespace

void buildProblemPools() {
  clearScreen();
  const Text time = timeText();
  seedRandom(textValue(time.substr(time.size() - 2)));
  // Both pools share one sequence of draws, so swapping these loops would change every problem.
  for (int i = 1; i <= MinuendPoolSize; ++i) Pools.MinuendPool[i] = drawPoolEntry();
  for (int i = 1; i <= SubtrahendPoolSize; ++i) Pools.SubtrahendPool[i] = drawPoolEntry();
}

bool pickProblem() {
  for (;;) {
    Pools.MinuendCursor += 1;
    if (Pools.MinuendCursor > MinuendPoolSize) return false;
    const int16_t entry = Pools.MinuendPool[static_cast<size_t>(Pools.MinuendCursor)];
    if (!hasThreeDigits(entry)) continue;
    Problem.Minuend = entry;
    break;
  }
  // A minuend of 100 has no smaller three-digit partner, so this search uses up the pool.
  for (;;) {
    Pools.SubtrahendCursor += 1;
    if (Pools.SubtrahendCursor > SubtrahendPoolSize) return false;
    const int16_t entry = Pools.SubtrahendPool[static_cast<size_t>(Pools.SubtrahendCursor)];
    if (!hasThreeDigits(entry) || entry >= Problem.Minuend || entry == 0) continue;
    Problem.Subtrahend = entry;
    break;
  }
  splitProblemDigits();
  return true;
}
