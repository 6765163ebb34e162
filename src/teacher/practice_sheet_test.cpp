#include "teacher/practice_sheet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

namespace {

// Compares whole predictions, without asking that each digit be one the error really writes.
bool goesWrong(const CatalogueEntry& entry, const Subtraction& p) { return entry.predict(p) != correctDigits(p); }

TEST(PracticeSheet, ProblemsOnWhichTheErrorsGoWrongTheSameForAPupilOnADay) {
  const CatalogueEntry* fromZero = catalogueEntry("borrow-from-zero");
  const CatalogueEntry* nMinusZero = catalogueEntry("n-minus-zero-is-zero");
  const PracticeSheet sheet = practiceSheet("3", "2024-12-21", {fromZero, nMinusZero});
  // Stops the test on a short sheet, as the checks below would pass on an empty one.
  ASSERT_EQ(sheet.problems.size(), static_cast<size_t>(PracticeProblems));
  std::set<std::pair<int, int>> distinct;
  for (size_t i = 0; i < sheet.problems.size(); ++i) {
    const Subtraction& p = sheet.problems[i];
    EXPECT_GE(p.subtrahend, 100);
    EXPECT_LT(p.subtrahend, p.minuend);
    EXPECT_LE(p.minuend, 999);
    // The errors take turns.
    EXPECT_TRUE(goesWrong(i % 2 == 0 ? *fromZero : *nMinusZero, p)) << p.minuend << "-" << p.subtrahend;
    distinct.insert({p.minuend, p.subtrahend});
  }
  EXPECT_EQ(distinct.size(), sheet.problems.size());
  EXPECT_EQ(sheet.worked.minuend, fromZero->example.minuend);

  const auto same = practiceSheet("3", "2024-12-21", {fromZero, nMinusZero});
  const auto otherDay = practiceSheet("3", "2024-12-22", {fromZero, nMinusZero});
  const auto otherPupil = practiceSheet("4", "2024-12-21", {fromZero, nMinusZero});
  const auto minuends = [](const PracticeSheet& s) {
    std::vector<int> m;
    // Packs both numbers into one, 352−127 into 352127, so equal lists mean equal problems in
    // equal order.
    for (const Subtraction& p : s.problems) m.push_back(p.minuend * 1000 + p.subtrahend);
    return m;
  };
  EXPECT_EQ(minuends(same), minuends(sheet));
  EXPECT_NE(minuends(otherDay), minuends(sheet));
  EXPECT_NE(minuends(otherPupil), minuends(sheet));
}

// The worked example is shown solved above the twelve problems: were it one of
// them, its answer would stand on the sheet. Many pupils' sheets on one day
// meet it, without the rule against it, for each error's example.
TEST(PracticeSheet, TheWorkedExampleIsNoneOfTheProblems) {
  for (const CatalogueEntry& entry : catalogue()) {
    for (int pupil = 1; pupil <= 3000; ++pupil) {
      const PracticeSheet sheet = practiceSheet(std::to_string(pupil), "2024-12-21", {&entry});
      ASSERT_EQ(sheet.worked, entry.example);
      for (const Subtraction& p : sheet.problems) ASSERT_FALSE(p == sheet.worked) << entry.id << ", pupil " << pupil;
    }
  }
}

// The words beside the worked example fit it: no borrowing for a problem without one.
TEST(PracticeSheet, TheWorkedExamplesWordsFitItsProblem) {
  const struct {
    Subtraction problem;
    const char* says;
    const char* never;
  } cases[] = {
      {{486, 203}, "0をひいても", "くり下げ"},          {{486, 253}, "くり下がりはない", "0をひいても"},
      {{352, 127}, "くり下げたら", "くり下がりはない"}, {{532, 276}, "くり下げたら", "十の位が0"},
      {{403, 158}, "十の位が0", "くり下がりはない"},
  };
  for (const auto& c : cases) {
    const std::string words = workedWords(c.problem);
    EXPECT_NE(words.find(c.says), std::string::npos) << c.problem.minuend << ": " << words;
    EXPECT_EQ(words.find(c.never), std::string::npos) << c.problem.minuend << ": " << words;
  }
}

// The borrow marks of the worked example, hundreds first: the 10 each column
// is lent, and what a column that lends has left.
TEST(PracticeSheet, TheWorkedExampleShowsTheBorrowMarks) {
  struct Case {
    Subtraction problem;
    const char* lent;
    const char* left;
  };
  const Case cases[] = {
      {{352, 127}, "<td></td><td></td><td>10</td>", "<td></td><td>4</td><td></td>"},
      {{532, 276}, "<td></td><td>10</td><td>10</td>", "<td>4</td><td>2</td><td></td>"},
      {{403, 158}, "<td></td><td>10</td><td>10</td>", "<td>3</td><td>9</td><td></td>"},
      {{486, 203}, "<td></td><td></td><td></td>", "<td></td><td></td><td></td>"},
  };
  for (const Case& c : cases) {
    const std::string html = workedProblemHtml(c.problem);
    const std::string marks = "<tr class=\"m\"><td class=\"s\"></td>";
    // The two mark rows are searched for as one string, so they must also be adjacent and in this
    // order.
    EXPECT_NE(html.find(marks + c.lent + "</tr>" + marks + c.left + "</tr>"), std::string::npos)
        << c.problem.minuend << "-" << c.problem.subtrahend << ": " << html;
    // The answer beneath, without a leading 0.
    const int answer = c.problem.minuend - c.problem.subtrahend;
    EXPECT_NE(html.find(std::to_string(answer % 10) + "</td></tr></table>"), std::string::npos);
  }
  // 405−398 is 7, so the hundreds and tens cells of the answer must be there but empty.
  EXPECT_NE(
      columnProblemHtml({405, 398}, true).find("<td class=\"d r\"></td><td class=\"d r\"></td><td class=\"d r\">7"),
      std::string::npos);
  // Neither 405 nor 398 contains a 7, so finding one would mean that the answer was printed.
  EXPECT_EQ(columnProblemHtml({405, 398}, false).find(">7<"), std::string::npos);
}

}  // namespace
