/*
 * Checks the error catalogue against answers worked out by hand and against plain arithmetic. One
 * table of problems drives every entry's prediction, including the problems where an entry should
 * show no error at all. The right procedure is compared with the true difference over a whole
 * range of problems, and further tables pin the kinds of problem and the borrowing facts. The last
 * test holds the wording and example of each entry to what a teacher's report needs.
 */
#include "teacher/catalogue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

// Has to lie outside 0 to 9, so that it can't be mistaken for a digit; shown() turns every other
// out-of-range value into this one.
constexpr int None = -1;  // a column the entry makes no prediction for

// Problems worked by hand from the catalogue's descriptions; an entry left out
// of a row writes the right digits there. Digits are ones, tens, hundreds.
struct Worked {
  Subtraction problem;
  Digits right;
  // Keyed by entry id. A misspelt id would never be looked up by the loop over the catalogue,
  // which is why the ids are checked separately.
  std::map<std::string, Digits> wrong;
};

// Digits run from the ones up, so 604 - 187 = 417 is written {7, 1, 4}. Its borrow-across-zero row
// comes from 14 - 7 = 7 in the ones, 10 - 8 = 2 in the tens, and 6 less two loans less 1, which is
// 3, in the hundreds. A new catalogue entry must be added to each row where it departs from the
// right digits, or the test fails there.
const Worked WorkedProblems[] = {
    {{604, 187},
     {7, 1, 4},
     {{"smaller-from-larger", {3, 8, 5}},
      {"borrow-no-decrement", {7, 2, 5}},
      {"zero-instead-of-borrow", {0, 0, 5}},
      {"borrow-from-zero", {7, 1, 5}},
      {"stops-borrow-at-zero", {7, 2, 4}},
      {"borrow-across-zero", {7, 2, 3}}}},
    {{352, 127},
     {5, 2, 2},
     {{"smaller-from-larger", {5, 3, 2}}, {"borrow-no-decrement", {5, 3, 2}}, {"zero-instead-of-borrow", {0, 3, 2}}}},
    {{532, 276},
     {6, 5, 2},
     {{"smaller-from-larger", {4, 4, 3}},
      {"borrow-no-decrement", {6, 6, 3}},
      {"zero-instead-of-borrow", {0, 0, 3}},
      {"borrow-once-then-smaller-from-larger", {6, 5, 3}}}},
    {{507, 123},
     {4, 8, 3},
     {{"smaller-from-larger", {4, 2, 4}},
      {"borrow-no-decrement", {4, 8, 4}},
      {"zero-instead-of-borrow", {4, 0, 4}},
      {"zero-minus-n-is-n", {4, 2, 4}},
      {"zero-minus-n-is-zero", {4, 0, 4}}}},
    {{640, 215},
     {5, 2, 4},
     {{"smaller-from-larger", {5, 3, 4}},
      {"borrow-no-decrement", {5, 3, 4}},
      {"zero-instead-of-borrow", {0, 3, 4}},
      {"zero-minus-n-is-n", {5, 3, 4}},
      {"zero-minus-n-is-zero", {0, 3, 4}}}},
    {{486, 203}, {3, 8, 2}, {{"n-minus-zero-is-zero", {3, 0, 2}}}},
    {{312, 105},  // the tens 1 lends and leaves 0 - 0
     {7, 0, 2},
     {{"smaller-from-larger", {3, 1, 2}}, {"borrow-no-decrement", {7, 1, 2}}, {"zero-instead-of-borrow", {0, 1, 2}}}},
    {{315, 128},  // the tens 1 lends and leaves 0 - 2
     {7, 8, 1},
     {{"smaller-from-larger", {3, 1, 2}},
      {"borrow-no-decrement", {7, 9, 2}},
      {"zero-instead-of-borrow", {0, 0, 2}},
      {"zero-minus-n-is-n", {7, 2, 2}},
      {"zero-minus-n-is-zero", {7, 0, 2}},
      {"borrow-once-then-smaller-from-larger", {7, 2, 2}}}},
    {{403, 158},
     {5, 4, 2},
     {{"smaller-from-larger", {5, 5, 3}},
      {"borrow-no-decrement", {5, 5, 3}},
      {"zero-instead-of-borrow", {0, 0, 3}},
      {"borrow-from-zero", {5, 4, 3}},
      {"stops-borrow-at-zero", {5, 5, 2}},
      {"borrow-across-zero", {5, 5, 1}}}},
    {{400, 105},  // across a tens 0 over a written 0
     {5, 9, 2},
     {{"smaller-from-larger", {5, 0, 3}},
      {"borrow-no-decrement", {5, 0, 3}},
      {"zero-instead-of-borrow", {0, 0, 3}},
      {"borrow-from-zero", {5, 9, 3}},
      {"stops-borrow-at-zero", {5, 0, 3}},
      {"borrow-across-zero", {5, 0, 2}},
      {"zero-minus-n-is-n", {5, 0, 3}},
      {"zero-minus-n-is-zero", {0, 0, 3}}}},
    {{201, 153},  // the hundreds cannot lend twice
     {8, 4, 0},
     {{"smaller-from-larger", {2, 5, 1}},
      {"borrow-no-decrement", {8, 5, 1}},
      {"zero-instead-of-borrow", {0, 0, 1}},
      {"borrow-from-zero", {8, 4, 1}},
      {"stops-borrow-at-zero", {8, 5, 0}},
      {"borrow-across-zero", {8, 5, None}}}},
    {{365, 108},
     {7, 5, 2},
     {{"smaller-from-larger", {3, 6, 2}},
      {"borrow-no-decrement", {7, 6, 2}},
      {"zero-instead-of-borrow", {0, 6, 2}},
      {"n-minus-zero-is-zero", {7, 0, 2}}}},
    {{365, 8},  // blanks are no written zeros
     {7, 5, 3},
     {{"smaller-from-larger", {3, 6, 3}}, {"borrow-no-decrement", {7, 6, 3}}, {"zero-instead-of-borrow", {0, 6, 3}}}},
};

// Works on its own copy. An entry may leave any out-of-range number where it predicts nothing, and
// folding them together lets the table say None without fixing which number it is.
Digits shown(Digits digits) {
  for (int& d : digits)
    if (!isPrediction(d)) d = None;
  return digits;
}

TEST(Catalogue, EachEntryWritesTheDigitsWorkedByHand) {
  for (const Worked& w : WorkedProblems) {
    const std::string problem = std::to_string(w.problem.minuend) + " - " + std::to_string(w.problem.subtrahend);
    EXPECT_EQ(correctDigits(w.problem), w.right) << problem;
    for (const CatalogueEntry& entry : catalogue()) {
      const auto wrong = w.wrong.find(entry.id);
      // An entry missing from the row must give the right digits, so every row tests the whole
      // catalogue: 486 - 203 expects an error from n-minus-zero-is-zero alone.
      EXPECT_EQ(shown(entry.predict(w.problem)), wrong == w.wrong.end() ? w.right : wrong->second)
          << entry.id << " on " << problem;
    }
  }
  // Catches an id in the table that matches no entry.
  for (const Worked& w : WorkedProblems)
    for (const auto& [id, digits] : w.wrong) EXPECT_NE(catalogueEntry(id), nullptr) << id;
}

TEST(Catalogue, TheRightDigitsAreTheDifference) {
  // Runs through every three-digit minuend with every smaller subtrahend from 1, so one- and
  // two-digit subtrahends with blank columns are covered too.
  for (int m = 100; m <= 999; ++m)
    for (int s = 1; s < m; ++s) {
      // s < m keeps the difference positive, so its digits can be taken by plain division. The
      // assertion stops at the first mismatch, sparing the log several hundred thousand repeats.
      const int d = m - s;
      ASSERT_EQ(correctDigits({m, s}), (Digits{d % 10, d / 10 % 10, d / 100})) << m << " - " << s;
    }
}

TEST(Catalogue, ProblemsFallIntoKindsByWhereTheyBorrow) {
  // Neighbouring cases differ in what the ones' borrow leaves in the tens: 312 - 105 leaves 0 over
  // 0 and needs no second borrow, 315 - 128 leaves 0 over 2 and does. 400 - 105 counts as
  // AcrossZero even though its tens subtract 0.
  const std::pair<Subtraction, ProblemKind> cases[] = {
      {{486, 203}, ProblemKind::NoBorrow},   {{352, 127}, ProblemKind::OnesBorrow},
      {{312, 105}, ProblemKind::OnesBorrow}, {{507, 123}, ProblemKind::TensBorrow},
      {{532, 276}, ProblemKind::BothBorrow}, {{315, 128}, ProblemKind::BothBorrow},
      {{325, 128}, ProblemKind::BothBorrow},  // the tens' 2 lent one and cannot take 2
      {{604, 187}, ProblemKind::AcrossZero}, {{400, 105}, ProblemKind::AcrossZero},
  };
  for (const auto& [problem, kind] : cases)
    EXPECT_EQ(problemKind(problem), kind) << problem.minuend << " - " << problem.subtrahend;
}

TEST(Catalogue, ABorrowingColumnNamesItsFact) {
  struct Case {
    Subtraction problem;
    int column;
    BorrowFact fact;
  };
  // An empty fact means no borrow, with both numbers 0. In column 1 of 604 - 187 the 0 has become
  // 9, which covers the 8; in 315 - 128 the tens 1 has lent and stands at 0, hence 10 - 2.
  const Case cases[] = {
      {{352, 127}, 0, {true, 12, 7}},
      {{352, 127}, 1, {}},
      {{532, 276}, 1, {true, 12, 7}},
      {{604, 187}, 0, {true, 14, 7}},
      {{604, 187}, 1, {}},
      {{507, 123}, 1, {true, 10, 2}},
      {{486, 203}, 0, {}},
      {{315, 128}, 1, {true, 10, 2}},
      {{325, 128}, 1, {true, 11, 2}},
  };
  for (const Case& c : cases) {
    // BorrowFact has no equality operator, so its fields are compared one by one.
    const BorrowFact fact = borrowFact(c.problem, c.column);
    EXPECT_EQ(fact.borrows, c.fact.borrows) << c.problem.minuend << " column " << c.column;
    EXPECT_EQ(fact.top, c.fact.top) << c.problem.minuend << " column " << c.column;
    EXPECT_EQ(fact.bottom, c.fact.bottom) << c.problem.minuend << " column " << c.column;
  }
}

// The teacher reads the words as they stand: Japanese only, and an example
// problem the entry gets wrong in a whole answer.
TEST(Catalogue, EachEntrySpeaksToTheTeacherWithAnExampleItGetsWrong) {
  for (const CatalogueEntry& entry : catalogue()) {
    for (const char* text : {entry.label, entry.doing, entry.hint, entry.practice}) {
      const std::string words = text;
      EXPECT_FALSE(words.empty()) << entry.id;
      // Only ASCII letters are refused; digits are needed for the sample problems. The byte search
      // suits UTF-8 text, where no byte of a Japanese character is an ASCII letter.
      EXPECT_EQ(words.find_first_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"), std::string::npos)
          << entry.id << ": " << words;
    }
    // Every digit must be a prediction, so an example that drives a column below 0 is refused.
    const Digits predicted = entry.predict(entry.example);
    for (const int digit : predicted) EXPECT_TRUE(isPrediction(digit)) << entry.id;
    // One differing digit is enough: 352 - 127 under smaller-from-larger gives {5, 3, 2} against
    // {5, 2, 2}.
    EXPECT_NE(predicted, correctDigits(entry.example)) << entry.id;
  }
}

}  // namespace
