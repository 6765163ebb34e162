/*
 * Checks the random generator, the digit split, the borrow cases and the picking of problems one
 * by one, then lets the clock, the generator and the pools work together. Random, Pools and
 * Problem are shared by the whole program, so each test first puts the ones it depends on into a
 * known state. The fixed problem lists at the end catch a change in the arithmetic or in the order
 * of draws that the separate checks might miss.
 */
#include "program/problem/problem.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "machine/clock.h"
#include "program/drill/answer_entry.h"
#include "program/drill/problem_pools.h"
#include "test_support/test_machine.h"

using namespace machine;

namespace {

// The split must follow both assignments, because it fills the digit fields from them.
void setProblem(int16_t minuend, int16_t subtrahend) {
  Problem.Minuend = minuend;
  Problem.Subtrahend = subtrahend;
  splitProblemDigits();
}

TEST(RandomGenerator, DrawStepsTheStateAndReturnsItsFraction) {
  Random = {};
  // (327680 x 16598013 + 12820163) mod 2^24 = 11837123.
  const float first = drawRandom();
  EXPECT_EQ(Random.State, 11837123u);
  // Exact comparison is right here: a float holds any 24-bit integer exactly, and dividing by 2^24
  // changes only the exponent.
  EXPECT_EQ(first, 11837123.0f / 16777216.0f);
  Random.State = 0xFFFFFF;  // the largest state still stays inside 24 bits
  // Modulo 2^24 the largest state acts as -1, so the formula above gives 12820163 - 16598013 +
  // 2^24 = 12999366.
  const float next = drawRandom();
  EXPECT_LT(Random.State, 1u << 24);
  EXPECT_LT(next, 1.0f);
  EXPECT_EQ(next * 16777216.0f, static_cast<float>(Random.State));
}

// The top 16 bits of the double are XORed with the next 16 and placed above the old low byte. For
// 0.1, 0x3FB9 ^ 0x9999 is 0xA620, so the state becomes 0xA620EF.
TEST(RandomGenerator, SeedKeepsTheLowByteAndMixesTheDoublesTopWords) {
  struct Case {
    double seed;
    uint32_t highBits;  // bits 8 to 23 of the state afterwards
  };
  const Case cases[] = {
      {0.0, 0x0000},
      {30.0, 0x403E},           // 0x403E000000000000
      {59.0, 0x404D ^ 0x8000},  // 0x404D800000000000
      {0.1, 0x3FB9 ^ 0x9999},   // 0x3FB999999999999A
  };
  for (const Case& c : cases) {
    // A start value with no zero byte shows both effects: ABCD must be replaced, even by zeros,
    // and EF must survive.
    Random.State = 0xABCDEF;
    seedRandom(c.seed);
    EXPECT_EQ(Random.State, (c.highBits << 8) | 0xEF) << c.seed;
  }
}

TEST(ProblemDigits, SplitAndExpectedDigitsAgreeWithTheDifferenceForEveryProblem) {
  // Starts at 101 because 100 has no smaller three-digit subtrahend. The loops cover all 404550
  // problems, and the assertions stop at the first that fails.
  for (int m = 101; m <= 999; ++m) {
    for (int s = 100; s < m; ++s) {
      setProblem(static_cast<int16_t>(m), static_cast<int16_t>(s));
      ASSERT_EQ(Problem.MinuendHundreds * 100 + Problem.MinuendTens * 10 + Problem.MinuendOnes, m);
      ASSERT_EQ(Problem.SubtrahendHundreds * 100 + Problem.SubtrahendTens * 10 + Problem.SubtrahendOnes, s);
      const int d = m - s;
      ASSERT_EQ(expectedDigit(AnswerPlace::Ones), d % 10) << m << " - " << s;
      ASSERT_EQ(expectedDigit(AnswerPlace::Tens), d / 10 % 10) << m << " - " << s;
      ASSERT_EQ(expectedDigit(AnswerPlace::Hundreds), d / 100) << m << " - " << s;
    }
  }
}

TEST(ProblemDigits, ColumnCasesFollowTheBorrows) {
  struct Case {
    int16_t m, s;
    OnesCase ones;
    TensCase tens;
    HundredsCase hundreds;
  };
  // In 342 - 148 the ones borrow, the tens fall from 4 to 3 and must borrow in turn to take away
  // 4. In 352 - 148 the tens fall to 4, which is just enough. A zero in the tens matters only when
  // the ones borrow: 302 - 105 goes across it, 105 - 100 does not.
  const Case cases[] = {
      {764, 341, OnesCase::NoBorrow, TensCase::NoBorrow, HundredsCase::NoBorrow},
      {764, 647, OnesCase::BorrowFromTens, TensCase::LentToOnes, HundredsCase::NoBorrow},
      {724, 351, OnesCase::NoBorrow, TensCase::BorrowFromHundreds, HundredsCase::LentToTens},
      {352, 148, OnesCase::BorrowFromTens, TensCase::LentToOnes, HundredsCase::NoBorrow},
      {342, 148, OnesCase::BorrowFromTens, TensCase::LentThenBorrow, HundredsCase::LentToTens},
      {302, 148, OnesCase::BorrowAcrossZero, TensCase::ZeroPassedBorrowOn, HundredsCase::LentToTens},
      {302, 105, OnesCase::BorrowAcrossZero, TensCase::ZeroPassedBorrowOn, HundredsCase::LentToTens},
      {105, 100, OnesCase::NoBorrow, TensCase::NoBorrow, HundredsCase::NoBorrow},
  };
  for (const Case& c : cases) {
    setProblem(c.m, c.s);
    EXPECT_EQ(onesCase(), c.ones) << c.m << " - " << c.s;
    EXPECT_EQ(tensCase(), c.tens) << c.m << " - " << c.s;
    EXPECT_EQ(hundredsCase(), c.hundreds) << c.m << " - " << c.s;
  }
}

// Pools written by hand: the rest of each pool holds 0, which nothing takes.
class ProblemPicking : public ::testing::Test {
 protected:
  // Clears the cursors as well as the entries, so that no earlier test decides where picking
  // starts.
  ProblemPicking() { Pools = {}; }
  // Entries go in from index 1, since pickProblem raises a cursor before it reads and never uses
  // index 0.
  static void fill(const std::vector<int16_t>& minuends, const std::vector<int16_t>& subtrahends) {
    for (size_t i = 0; i < minuends.size(); ++i) Pools.MinuendPool[i + 1] = minuends[i];
    for (size_t i = 0; i < subtrahends.size(); ++i) Pools.SubtrahendPool[i + 1] = subtrahends[i];
  }
  // Ends at the first failing pick, which also moves the cursors. A pool that ran out therefore
  // leaves its cursor one past its last entry, at 501 or 1001.
  static std::vector<std::pair<int, int>> pickAll() {
    std::vector<std::pair<int, int>> picked;
    while (pickProblem()) picked.emplace_back(Problem.Minuend, Problem.Subtrahend);
    return picked;
  }
};

TEST_F(ProblemPicking, SkipsAndExhaustion) {
  using Picks = std::vector<std::pair<int, int>>;
  struct Case {
    const char* what;
    std::vector<int16_t> minuends, subtrahends;
    Picks picks;
    float minuendCursor, subtrahendCursor;  // after the failing pick
  };
  // In the third case 101 takes 100, 500 takes 499 and 999 takes 500. Then 200 passes over 999 and
  // takes the second 100, so the cursor stops at 5 and 150 is never read. In the last case 500 is
  // never tried, because the minuend 100 has already used up the subtrahends.
  const Case cases[] = {
      {"100 is three digits, 99 is not", {99, 101}, {99, 100}, {{101, 100}}, 501, 2},
      {"zero and an equal subtrahend are passed", {500}, {0, 500, 499}, {{500, 499}}, 501, 3},
      {"the subtrahend search goes on where it stopped",
       {101, 500, 999, 200},
       {100, 499, 500, 999, 100, 150},
       {{101, 100}, {500, 499}, {999, 500}, {200, 100}},
       501,
       5},
      {"a minuend without a smaller subtrahend uses up the subtrahend pool", {100, 500}, {100, 200}, {}, 1, 1001},
  };
  for (const Case& c : cases) {
    Pools = {};
    fill(c.minuends, c.subtrahends);
    EXPECT_EQ(pickAll(), c.picks) << c.what;
    EXPECT_EQ(Pools.MinuendCursor, c.minuendCursor) << c.what;
    EXPECT_EQ(Pools.SubtrahendCursor, c.subtrahendCursor) << c.what;
  }
}

TEST_F(ProblemPicking, SetsTheDigitsOfThePickedProblem) {
  fill({807}, {150});
  ASSERT_TRUE(pickProblem());
  EXPECT_EQ((std::vector<int>{Problem.MinuendHundreds, Problem.MinuendTens, Problem.MinuendOnes,
                              Problem.SubtrahendHundreds, Problem.SubtrahendTens, Problem.SubtrahendOnes}),
            (std::vector<int>{8, 0, 7, 1, 5, 0}));
}

// The first test after start-up, begun at a given seconds value of the clock.
class FirstTestProblems : public TestMachine {
 protected:
  // The reset must come before the pools are built: buildProblemPools does not touch the cursors,
  // and seeding keeps the low byte of the old state. The limit of 99 is the number of problems a
  // test can show.
  std::vector<std::pair<int, int>> problemsAt(int seconds) {
    resetProgram();
    host.setClock(LocalTime{2000, 1, 1, 9, 0, seconds, 0});
    buildProblemPools();
    std::vector<std::pair<int, int>> problems;
    while (problems.size() < 99 && pickProblem()) problems.emplace_back(Problem.Minuend, Problem.Subtrahend);
    return problems;
  }
};

TEST_F(FirstTestProblems, AreFixedByTheSecondsOfTheClock) {
  const auto at00 = problemsAt(0);
  ASSERT_EQ(at00.size(), 99u);
  const std::vector<std::pair<int, int>> first00 = {{764, 647}, {357, 241}, {106, 103}, {707, 560}, {536, 214}};
  EXPECT_EQ(std::vector(at00.begin(), at00.begin() + 5), first00);

  const auto at30 = problemsAt(30);
  ASSERT_EQ(at30.size(), 69u);
  const std::vector<std::pair<int, int>> first30 = {{480, 272}, {803, 488}, {987, 420}};
  EXPECT_EQ(std::vector(at30.begin(), at30.begin() + 3), first30);

  // Holds for every problem of the run, not just the three compared above.
  for (const auto& [m, s] : at30) {
    EXPECT_GE(s, 100);
    EXPECT_LT(s, m);
    EXPECT_LE(m, 999);
  }
}

TEST_F(FirstTestProblems, SixteenSecondsValuesEndEarly) {
  const std::vector<std::pair<int, size_t>> early = {{4, 2},   {6, 29},  {7, 55},  {11, 98}, {12, 80}, {16, 72},
                                                     {22, 63}, {30, 69}, {33, 48}, {34, 19}, {39, 78}, {42, 28},
                                                     {43, 95}, {45, 76}, {54, 63}, {56, 95}};
  // Only the seconds enter the seed, so a first test has 60 possible courses. Seconds not in the
  // table must reach the limit of 99.
  for (int seconds = 0; seconds < 60; ++seconds) {
    size_t expected = 99;
    for (const auto& [s, count] : early)
      if (s == seconds) expected = count;
    EXPECT_EQ(problemsAt(seconds).size(), expected) << "seconds " << seconds;
  }
}

TEST_F(FirstTestProblems, HundredthsOfFiftyOrMoreCountAsTheNextSecond) {
  const auto at00 = problemsAt(0);
  resetProgram();
  // The half second carries through the minute and the hour, so the seed is 00 and not 59.
  host.setClock(LocalTime{2000, 1, 1, 8, 59, 59, 50});
  ASSERT_EQ(timeText(), Text("09:00:00"));
  buildProblemPools();
  ASSERT_TRUE(pickProblem());
  EXPECT_EQ(std::make_pair(int{Problem.Minuend}, int{Problem.Subtrahend}), at00.front());
}

TEST_F(FirstTestProblems, ALaterTestDependsOnTheDrawsBefore) {
  const auto first = problemsAt(0);
  // Draws made since start-up change the low byte that seeding keeps.
  resetProgram();
  // One draw from 327680 gives 11837123, which turns the low byte from 0 into 195, so the same
  // seconds now lead to a different seeded state.
  drawRandom();
  host.setClock(LocalTime{2000, 1, 1, 9, 0, 0, 0});
  buildProblemPools();
  ASSERT_TRUE(pickProblem());
  EXPECT_NE(std::make_pair(int{Problem.Minuend}, int{Problem.Subtrahend}), first.front());
}

}  // namespace
