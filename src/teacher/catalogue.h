// The catalogue of systematic subtraction errors that the teacher's report
// diagnoses: for each, what a pupil who follows it writes in each column of a
// problem. Plain C++: no screen, no host.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "files/subtraction.h"

// The three answer digits of a problem, ones first. A value outside 0 to 9
// is no prediction.
using Digits = std::array<int, 3>;

// The lessons the errors are retaught in, in the order they are taught: the
// borrowing itself, then a 0 in the tens, then a 0 in any place.
enum class Lesson { Borrowing, ZeroInTheTens, ZeroInAPlace };
constexpr int LessonCount = 3;
const char* lessonLabel(Lesson lesson);

// The words are for a class teacher, in Japanese: what the pupil does, never
// the right rule, and how to teach it.
struct CatalogueEntry {
  const char* id;
  const char* label;     // short: what the pupil does
  const char* doing;     // the same at length, as a teacher would explain it
  const char* hint;      // how to teach it: tile diagram, borrow marks, counting sticks
  const char* practice;  // the kind of problem to practise next
  Subtraction example;   // a problem the pupil gets wrong this way
  Digits (*predict)(const Subtraction& problem);
  Lesson lesson;
};

// The entries in the catalogue's order.
const std::vector<CatalogueEntry>& catalogue();
const CatalogueEntry* catalogueEntry(const std::string& id);

// What the right procedure writes.
Digits correctDigits(const Subtraction& problem);
bool isPrediction(int digit);

// The kinds of problem the report counts wrong digits by.
enum class ProblemKind { NoBorrow, OnesBorrow, TensBorrow, BothBorrow, AcrossZero };
constexpr int ProblemKindCount = 5;
ProblemKind problemKind(const Subtraction& problem);
const char* problemKindLabel(ProblemKind kind);

// The basic fact a column of the right procedure works out, such as 13 - 7,
// when that column borrows: top (with its ten) and bottom; none otherwise.
struct BorrowFact {
  bool borrows = false;
  int top = 0;
  int bottom = 0;
};
BorrowFact borrowFact(const Subtraction& problem, int column);
