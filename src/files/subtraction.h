// A subtraction as the drill poses it: a minuend and a subtrahend. The
// program's current problem, the records, the re-presentation, the teacher's
// report and the class server all speak of a problem by this value; a
// wrong-answer record stores each number in 16 bits.
#pragma once

struct Subtraction {
  int minuend = 0;
  int subtrahend = 0;

  friend bool operator==(const Subtraction&, const Subtraction&) = default;
};
