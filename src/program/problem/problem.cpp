/*
 * Holds the current problem as numbers and digits, sorts its columns by how they borrow, and runs
 * the random generator. The case functions read what poseProblem left, so changed numbers must be
 * split again before onesCase or tensCase is asked. Draws and seeding share one state, so their
 * order decides the sequence.
 */
#include "program/problem/problem.h"

#include "machine/numbers.h"

#include <cstring>

using namespace machine;

namespace {
constexpr uint32_t RandomMultiplier = 0xFD43FD;
constexpr uint32_t RandomIncrement = 0xC39EC3;
constexpr uint32_t RandomMask = 0xFFFFFF;  // 24 bits
}  // namespace

float drawRandom() {
  // 64-bit product: the state times the multiplier needs 48 bits.
  Random.State = static_cast<uint32_t>((uint64_t{Random.State} * RandomMultiplier + RandomIncrement) & RandomMask);
  // Dividing by 2^24 keeps the result below 1, and a float holds every 24-bit state exactly.
  return static_cast<float>(Random.State) / 16777216.0f;
}

void seedRandom(double x) {
  uint64_t bits = 0;
  std::memcpy(&bits, &x, sizeof bits);
  const uint32_t mixed = static_cast<uint32_t>(((bits >> 48) ^ (bits >> 32)) & 0xFFFF);
  Random.State = (Random.State & 0xFF) | (mixed << 8);
}

namespace {
// Floors, not truncation, also for a record of another program holding a negative number.
void splitNumber(int16_t number, int16_t& hundreds, int16_t& tens, int16_t& ones) {
  // 764 gives ones 4, hundreds 6, tens 7; -7 gives 3, -1 and 9, as -100 + 90 + 3.
  ones = static_cast<int16_t>(number - 10 * integerPart(number / 10.0));
  hundreds = static_cast<int16_t>(integerPart(number / 100.0));
  tens = static_cast<int16_t>((number - 100 * hundreds - ones) / 10);
}
}  // namespace

void splitProblemDigits() {
  splitNumber(Problem.Minuend, Problem.MinuendHundreds, Problem.MinuendTens, Problem.MinuendOnes);
  splitNumber(Problem.Subtrahend, Problem.SubtrahendHundreds, Problem.SubtrahendTens, Problem.SubtrahendOnes);
}

void poseProblem(const Subtraction& problem) {
  // A record stores each number in 16 bits, as these variables hold it.
  Problem.Minuend = static_cast<int16_t>(problem.minuend);
  Problem.Subtrahend = static_cast<int16_t>(problem.subtrahend);
  splitProblemDigits();
}

OnesCase onesCase() {
  if (Problem.SubtrahendOnes <= Problem.MinuendOnes) return OnesCase::NoBorrow;
  return Problem.MinuendTens > 0 ? OnesCase::BorrowFromTens : OnesCase::BorrowAcrossZero;
}

TensCase tensCase() {
  const int m10 = Problem.MinuendTens;
  const int s10 = Problem.SubtrahendTens;
  if (Problem.SubtrahendOnes <= Problem.MinuendOnes)
    return s10 <= m10 ? TensCase::NoBorrow : TensCase::BorrowFromHundreds;
  if (m10 == 0) return TensCase::ZeroPassedBorrowOn;
  // After lending, m10 - 1 is left, so equal digits borrow too: in 734 - 637 the tens are 2
  // against 3.
  return s10 < m10 ? TensCase::LentToOnes : TensCase::LentThenBorrow;
}

HundredsCase hundredsCase() {
  return Problem.Minuend % 100 >= Problem.Subtrahend % 100 ? HundredsCase::NoBorrow : HundredsCase::LentToTens;
}
