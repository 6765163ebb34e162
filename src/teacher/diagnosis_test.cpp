#include "teacher/diagnosis.h"

#include <gtest/gtest.h>

#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

std::vector<Subtraction> randomProblems(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Subtraction> problems;
  while (problems.size() < count) {
    const int m = std::uniform_int_distribution<int>(101, 999)(random);
    problems.push_back({m, std::uniform_int_distribution<int>(100, m - 1)(random)});
  }
  return problems;
}

ProblemAnswer answered(const Subtraction& problem, const Digits& first) {
  ProblemAnswer answer;
  answer.problem = problem;
  answer.first = first;
  answer.date = "2024-06-03";
  return answer;
}

// The pupil writes what `entry` predicts (the right digit where it predicts nothing).
ProblemAnswer following(const CatalogueEntry& entry, const Subtraction& problem) {
  Digits digits = entry.predict(problem);
  const Digits right = correctDigits(problem);
  for (size_t c = 0; c < 3; ++c)
    if (!isPrediction(digits[c])) digits[c] = right[c];
  return answered(problem, digits);
}

std::vector<std::string> ids(const Finding& finding) {
  std::vector<std::string> list;
  for (const CatalogueEntry* entry : finding.entries) list.push_back(entry->id);
  return list;
}

TEST(Diagnosis, EachEntryIsNamedFromTheDigitsItPredicts) {
  const auto problems = randomProblems(99, 7);
  for (const CatalogueEntry& entry : catalogue()) {
    std::vector<ProblemAnswer> answers;
    for (const Subtraction& p : problems) answers.push_back(following(entry, p));
    const Diagnosis d = diagnose(answers);
    ASSERT_EQ(d.findings.size(), 1u) << entry.id;
    EXPECT_EQ(d.findings[0].entries.front(), &entry);
    EXPECT_EQ(d.findings[0].hits, d.findings[0].opportunities) << entry.id;
    EXPECT_EQ(d.slips, 0) << entry.id;
    EXPECT_EQ(d.wrongDigits, d.findings[0].hits) << entry.id;
    ASSERT_FALSE(d.findings[0].examples.empty());
    const Evidence& e = d.findings[0].examples.front();  // the latest problem it explains
    EXPECT_EQ(e.written, entry.predict(e.problem)[static_cast<size_t>(e.column)]) << entry.id;
    EXPECT_EQ(e.expected, correctDigits(e.problem)[static_cast<size_t>(e.column)]) << entry.id;
  }
}

// Slips are the wrong digits no error explains; one away in a column that
// borrows, they count towards that column's fact.
TEST(Diagnosis, APupilWithoutAnErrorHasSlipsAndFactsOnly) {
  std::vector<ProblemAnswer> answers;
  for (const Subtraction& p : randomProblems(40, 3)) answers.push_back(answered(p, correctDigits(p)));
  answers.push_back(answered({352, 127}, {6, 2, 2}));  // 12 - 7 taken for 6
  answers.push_back(answered({462, 137}, {4, 2, 3}));  // 12 - 7 taken for 4
  answers.push_back(answered({486, 203}, {4, 8, 2}));  // 6 - 3: no borrow fact
  answers.push_back(answered({604, 187}, {NotADigit, 1, 4}));
  const Diagnosis d = diagnose(answers);
  EXPECT_TRUE(d.findings.empty());
  EXPECT_EQ(d.wrongDigits, 4);
  EXPECT_EQ(d.slips, 4);
  ASSERT_EQ(d.facts.size(), 1u);
  EXPECT_EQ(d.facts[0].top, 12);
  EXPECT_EQ(d.facts[0].bottom, 7);
  EXPECT_EQ(d.facts[0].misses, 2);
  EXPECT_EQ(d.digitsSeen, 44 * 3);
  const auto onesBorrow = static_cast<size_t>(ProblemKind::OnesBorrow);
  EXPECT_GE(d.wrongByKind[onesBorrow][0], 2);
}

// Where the tens 1 lends to the ones and leaves 0 - N, two entries write the
// same digits: they are one finding, with a problem that tells them apart.
TEST(Diagnosis, EntriesThatPredictAlikeAreOneFindingWithAProblemToTellThemApart) {
  const CatalogueEntry& zeroMinusN = *catalogueEntry("zero-minus-n-is-n");
  std::vector<ProblemAnswer> answers;
  for (const Subtraction& p : {Subtraction{315, 128}, {412, 137}, {516, 249}, {713, 358}, {614, 125}})
    answers.push_back(following(zeroMinusN, p));
  const Diagnosis d = diagnose(answers);
  ASSERT_EQ(d.findings.size(), 1u);
  EXPECT_EQ(ids(d.findings[0]),
            (std::vector<std::string>{"zero-minus-n-is-n", "borrow-once-then-smaller-from-larger"}));
  ASSERT_TRUE(d.findings[0].separating);
  const Subtraction s = *d.findings[0].separating;
  EXPECT_NE(d.findings[0].entries[0]->predict(s), d.findings[0].entries[1]->predict(s));
}

// The error with the most hits is named first; of two with as many, the one
// with the larger share of its chances.
TEST(Diagnosis, TheErrorThatExplainsTheMostIsNamedFirst) {
  const Subtraction nMinusZero[] = {{486, 203}, {759, 120}, {968, 305}, {847, 102}, {579, 260}, {638, 107}, {694, 201}};
  const Subtraction acrossZero[] = {{403, 158}, {604, 187}, {705, 249}, {806, 327}, {907, 418}};
  struct Case {
    size_t nMinusZeroFollowed, nMinusZeroRight, acrossZeroFollowed, acrossZeroRight;
    const char* first;
  };
  const Case cases[] = {
      {5, 2, 3, 0, "n-minus-zero-is-zero"},  // more hits, though a smaller share
      {4, 0, 4, 1, "n-minus-zero-is-zero"},  // as many hits, a larger share
      {3, 0, 4, 1, "borrow-from-zero"},      // more hits, though a smaller share
  };
  for (const Case& c : cases) {
    std::vector<ProblemAnswer> answers;
    // The first `followed` problems as the error has them, the next `right` answered right.
    const auto add = [&](const Subtraction* problems, const char* id, size_t followed, size_t right) {
      for (size_t i = 0; i < followed + right; ++i)
        answers.push_back(i < followed ? following(*catalogueEntry(id), problems[i])
                                       : answered(problems[i], correctDigits(problems[i])));
    };
    add(nMinusZero, "n-minus-zero-is-zero", c.nMinusZeroFollowed, c.nMinusZeroRight);
    add(acrossZero, "borrow-from-zero", c.acrossZeroFollowed, c.acrossZeroRight);
    const Diagnosis d = diagnose(answers);
    ASSERT_EQ(d.findings.size(), 2u) << c.first;
    EXPECT_EQ(ids(d.findings[0]), std::vector<std::string>{c.first});
  }
}

// A rival that shares some of the pupil's wrong digits may have more hits
// than the pupil's own error: the one the pupil follows firmly is named, and
// the rival, which explains no digit of its own, is not. Here a pupil does not
// decrease the tens after borrowing (11 of 12 chances) and once writes the
// ones as the larger digit less the smaller, so that smaller-from-larger has
// 12 hits, on about half its chances.
TEST(Diagnosis, ThePupilsOwnErrorBeatsARivalWithMoreHitsButALowerShare) {
  const Subtraction onesBorrow[] = {{361, 127}, {472, 138}, {583, 149}, {641, 216}, {752, 327}, {863, 438},
                                    {574, 239}, {685, 218}, {396, 178}, {450, 126}, {560, 234}, {670, 345}};
  const CatalogueEntry& own = *catalogueEntry("borrow-no-decrement");
  std::vector<ProblemAnswer> answers;
  for (size_t i = 0; i < std::size(onesBorrow); ++i) {
    const Subtraction& p = onesBorrow[i];
    answers.push_back(i < 11 ? following(own, p) : answered(p, correctDigits(p)));
  }
  answers[0].first[0] = 7 - 1;  // 361−127: 7 − 1 in the ones
  const Diagnosis d = diagnose(answers);
  ASSERT_EQ(d.findings.size(), 1u) << ids(d.findings[0]).front();
  EXPECT_EQ(ids(d.findings[0]).front(), own.id);
  EXPECT_EQ(d.findings[0].hits, 11);
  EXPECT_EQ(d.findings[0].opportunities, 12);
  EXPECT_FALSE(d.findings[0].tendency);
}

// The digits a named error explains are its evidence alone: the next error is
// judged on what is left, so every wrong digit counts once, for one finding or
// as a slip.
TEST(Diagnosis, DigitsTakenByANamedErrorAreNotCountedForTheNext) {
  std::vector<ProblemAnswer> answers;
  // Smaller from larger: wrong ones; the tens it also gets wrong as borrowing
  // without decreasing does.
  for (const Subtraction& p : {Subtraction{361, 125}, {472, 136}, {583, 147}})
    answers.push_back(following(*catalogueEntry("smaller-from-larger"), p));
  // Borrowing without decreasing: wrong tens and hundreds; the hundreds smaller
  // from larger predicts too, the tens it predicts otherwise.
  for (const Subtraction& p : {Subtraction{531, 276}, {642, 387}, {753, 498}})
    answers.push_back(following(*catalogueEntry("borrow-no-decrement"), p));
  answers.push_back(answered({694, 138}, {6, 7, 5}));  // a tens both predict as 6
  const Diagnosis d = diagnose(answers);
  ASSERT_EQ(d.findings.size(), 2u);
  EXPECT_EQ(ids(d.findings[0]), std::vector<std::string>{"borrow-no-decrement"});
  EXPECT_EQ(d.findings[0].hits, 9);
  EXPECT_EQ(d.findings[0].opportunities, 10);
  EXPECT_EQ(ids(d.findings[1]), std::vector<std::string>{"smaller-from-larger"});
  EXPECT_EQ(d.findings[1].hits, 3);  // the wrong ones only
  EXPECT_EQ(d.findings[1].opportunities, 4);
  EXPECT_EQ(d.slips, 1);
  EXPECT_EQ(d.findings[0].hits + d.findings[1].hits + d.slips, d.wrongDigits);
}

TEST(Diagnosis, TwoErrorsOnDifferentProblemsAreBothNamed) {
  std::vector<ProblemAnswer> answers;
  for (const Subtraction& p : {Subtraction{486, 203}, {759, 120}, {968, 305}, {847, 102}, {579, 260}})
    answers.push_back(following(*catalogueEntry("n-minus-zero-is-zero"), p));
  for (const Subtraction& p : {Subtraction{403, 158}, {604, 187}, {705, 249}})
    answers.push_back(following(*catalogueEntry("borrow-from-zero"), p));
  const Diagnosis d = diagnose(answers);
  ASSERT_EQ(d.findings.size(), 2u);
  EXPECT_EQ(ids(d.findings[0]), std::vector<std::string>{"n-minus-zero-is-zero"});
  EXPECT_EQ(ids(d.findings[1]), std::vector<std::string>{"borrow-from-zero"});
  EXPECT_EQ(d.slips, 0);
}

// An error is named from three hits that are two thirds of its chances, and
// is a tendency from three hits that are a third of them.
TEST(Diagnosis, AnErrorNeedsThreeHitsAndTwoThirdsOfItsChances) {
  const Subtraction acrossZero[] = {{403, 158}, {604, 187}, {705, 249}, {806, 327}, {907, 418},
                                    {302, 147}, {508, 239}, {601, 324}, {803, 456}, {405, 176}};
  enum class Named { No, Tendency, Firm };
  struct Case {
    size_t followed, answeredRight;
    Named named;
  };
  const Case cases[] = {
      {2, 0, Named::No}, {3, 0, Named::Firm}, {3, 1, Named::Firm},     {3, 2, Named::Tendency}, {3, 6, Named::Tendency},
      {3, 7, Named::No}, {5, 0, Named::Firm}, {6, 4, Named::Tendency}, {4, 2, Named::Firm},  // exactly two thirds
  };
  const CatalogueEntry& entry = *catalogueEntry("borrow-from-zero");
  for (const Case& c : cases) {
    std::vector<ProblemAnswer> answers;
    for (size_t i = 0; i < c.followed; ++i) answers.push_back(following(entry, acrossZero[i]));
    for (size_t i = 0; i < c.answeredRight; ++i)
      answers.push_back(answered(acrossZero[9 - i], correctDigits(acrossZero[9 - i])));
    const Diagnosis d = diagnose(answers);
    const Named named = d.findings.empty() ? Named::No : d.findings[0].tendency ? Named::Tendency : Named::Firm;
    EXPECT_EQ(named, c.named) << c.followed << " followed, " << c.answeredRight << " right";
  }
}

TEST(Diagnosis, ColumnsWithoutAFirstDigitAreNoEvidence) {
  const CatalogueEntry& entry = *catalogueEntry("smaller-from-larger");
  std::vector<ProblemAnswer> answers;
  for (const Subtraction& p : randomProblems(30, 5)) {
    ProblemAnswer a = following(entry, p);
    a.first = {Unanswered, Unanswered, Unanswered};  // the tile diagram before the first key
    answers.push_back(a);
  }
  const Diagnosis d = diagnose(answers);
  EXPECT_TRUE(d.findings.empty());
  EXPECT_EQ(d.digitsSeen, 0);
}

}  // namespace
