// The current problem, shared by the judging, the board, the tile diagrams and
// the wrong-answer file; and the random generator of the whole run.
#pragma once

#include <cstdint>

#include "files/subtraction.h"

struct ProblemVariables {
  int16_t Minuend = 0;
  int16_t Subtrahend = 0;
  int16_t MinuendHundreds = 0;
  int16_t MinuendTens = 0;
  int16_t MinuendOnes = 0;
  int16_t SubtrahendHundreds = 0;
  int16_t SubtrahendTens = 0;
  int16_t SubtrahendOnes = 0;

  Subtraction subtraction() const { return {Minuend, Subtrahend}; }
};
extern ProblemVariables& Problem;  // in the program's state (shell/program.h)

// The 24-bit generator: one state for the whole run, 327680 at program start.
struct RandomGenerator {
  uint32_t State = 327680;
};
extern RandomGenerator& Random;  // in the program's state (shell/program.h)

// The next draw, a number in [0, 1).
float drawRandom();
// Keeps bits 0 to 7 of the state; bits 8 to 23 become the exclusive or of the
// two most significant 16-bit words of x as an IEEE 754 double.
void seedRandom(double x);

// Sets the six digits from Minuend and Subtrahend.
void splitProblemDigits();
// Makes `problem` the current one, its digits included.
void poseProblem(const Subtraction& problem);

// How each column of the current problem borrows; the judging and the tile
// animations go by these.
enum class OnesCase {
  NoBorrow,         // s1 <= m1
  BorrowFromTens,   // s1 > m1, m10 > 0
  BorrowAcrossZero  // s1 > m1, m10 = 0
};
enum class TensCase {
  NoBorrow,            // nothing borrowed anywhere
  LentToOnes,          // lent one to the ones, s10 < m10
  BorrowFromHundreds,  // s1 <= m1, s10 > m10
  LentThenBorrow,      // lent one to the ones, m10 > 0, s10 >= m10
  ZeroPassedBorrowOn   // m10 = 0 and the ones borrowed through it
};
enum class HundredsCase {
  NoBorrow,   // (m mod 100) >= (s mod 100)
  LentToTens  // (m mod 100) < (s mod 100)
};
OnesCase onesCase();
TensCase tensCase();
HundredsCase hundredsCase();
