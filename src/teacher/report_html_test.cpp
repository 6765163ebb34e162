/*
 * Checks the finished HTML of the report against pupils whose errors are known beforehand.
 * Sessions are made up by letting a pupil follow one catalogue entry on seeded random problems,
 * then run through the real learnerReport and reportHtml, so diagnosis and page are tested
 * together. The checks cut a section or table row out of the page with between and look for
 * labels, links and marks in it. They therefore depend on the exact headings and tags the page
 * writes.
 */
#include "teacher/report_html.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "teacher/class_report.h"

namespace {

// Draws minuends from 101 to 999 and subtrahends from 100 to one less than the minuend, so both
// have three digits and the difference is at least 1. With m = 101 the remainder is taken by 1 and
// leaves 100. The standard fixes the output of mt19937 for a seed but not that of its
// distributions, hence the plain remainder: the same seed gives the same problems everywhere.
std::vector<Subtraction> problems(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Subtraction> list;
  while (list.size() < count) {
    const int m = 101 + static_cast<int>(random() % 899u);
    list.push_back({m, 100 + static_cast<int>(random() % static_cast<unsigned>(m - 100))});
  }
  return list;
}

// A completed test of 30 problems in which the pupil follows `entry` (none: the right procedure).
Session test(const char* entry, const std::string& date, unsigned seed) {
  Session s;
  s.date = date;
  s.time = "09:00:00";
  s.ending = Session::Ending::Completed;
  for (const Subtraction& p : problems(30, seed)) {
    ProblemAnswer a;
    a.problem = p;
    a.date = date;
    a.first = correctDigits(p);
    a.completed = true;
    // Starts from the right digits and overwrites just those columns where the entry predicts
    // something, so the other columns stay right. The id must exist in the catalogue, as the
    // result is used without a check.
    if (entry) {
      const Digits d = catalogueEntry(entry)->predict(p);
      for (size_t c = 0; c < 3; ++c)
        if (isPrediction(d[c])) a.first[c] = d[c];
    }
    s.problems.push_back(a);
  }
  s.problemsShown = 30;
  // A fixed score, whatever the answers were; the page's text is later checked for this 70.
  s.score = 70;
  return s;
}

// Runs the sessions through the real diagnosis. They must be given oldest first, because the page
// takes the last one as the newest.
LearnerReport pupil(const char* name, std::vector<Session> sessions) {
  AnswerLogContents log;
  log.sessions = std::move(sessions);
  return learnerReport(name, log, {}, {});
}

// The part of the page from `from` to the next `to`.
std::string between(const std::string& html, const std::string& from, const std::string& to) {
  // Without `from` the result is empty, and a check that something is absent would then pass on
  // nothing, so it needs a check beside it that something is present. Without `to` the count
  // becomes huge and substr cuts it to the rest of the page.
  const size_t start = html.find(from);
  if (start == std::string::npos) return "";
  return html.substr(start, html.find(to, start + from.size()) - start);
}

TEST(ReportPage, TheClassPageGroupsThePupilsByWhatTheyDoNow) {
  ClassReport report;
  // Pupil 1 picks up the error in the second test, 2 loses it, 3 never has it, and 4 has it in a
  // single test. So the error's group must hold 1 and 4, and only 2 has improved.
  report.learners.push_back(pupil("1", {test(nullptr, "2024-05-01", 1), test("smaller-from-larger", "2024-05-08", 2)}));
  report.learners.push_back(pupil("2", {test("smaller-from-larger", "2024-05-01", 3), test(nullptr, "2024-05-08", 4)}));
  report.learners.push_back(pupil("3", {test(nullptr, "2024-05-01", 5), test(nullptr, "2024-05-08", 6)}));
  report.learners.push_back(pupil("4", {test("smaller-from-larger", "2024-05-01", 7)}));
  const std::string html = reportHtml(report, "2024-05-09");
  const std::string groups = between(html, "<h3>いまのつまずきと児童</h3>", "</table>");
  const std::string label = catalogueEntry("smaller-from-larger")->label;
  const std::string group = between(groups, label, "</tr>");
  EXPECT_NE(group.find("<td class=\"n\">2</td>"), std::string::npos) << group;
  EXPECT_NE(group.find("#learner-1"), std::string::npos) << group;
  EXPECT_NE(group.find("#learner-4"), std::string::npos) << group;
  EXPECT_EQ(group.find("#learner-3"), std::string::npos) << group;
  // Without an error now: none, or not yet sure where the answers gave some entry too few chances.
  const std::string none =
      between(groups, "<tr><td>なし", "</tr>") + between(groups, "<tr><td>まだはっきりしない", "</tr>");
  EXPECT_NE(none.find("#learner-2"), std::string::npos) << none;
  EXPECT_NE(none.find("#learner-3"), std::string::npos) << none;
  const std::string improved = between(html, "<h3>よくなった児童</h3>", "</div>");
  EXPECT_NE(improved.find("#learner-2"), std::string::npos) << improved;
  EXPECT_NE(improved.find("5月1日まで"), std::string::npos) << improved;
  EXPECT_EQ(improved.find("#learner-1"), std::string::npos) << improved;

  // A practice sheet and its key for each pupil with an error now, and only for them.
  for (const char* of : {"of-1", "of-4"})
    EXPECT_NE(html.find(std::string("<section class=\"sheet-page ") + of), std::string::npos) << of;
  for (const char* of : {"of-2\"", "of-3\""})
    EXPECT_EQ(html.find(std::string("<section class=\"sheet-page ") + of), std::string::npos) << of;
  // Each pupil can be printed alone.
  for (int i = 1; i <= 4; ++i)
    EXPECT_NE(html.find("#pick-" + std::to_string(i) + ":not(:checked)) .of-" + std::to_string(i)), std::string::npos);
  // No ids and no dates as files keep them.
  EXPECT_EQ(html.find("smaller-from-larger"), std::string::npos);
  // This covers the day the report was made as well, since that also falls in May 2024.
  EXPECT_EQ(html.find("2024-05"), std::string::npos);
}

TEST(ReportPage, APupilsPageLeadsWithTheNewestAndMarksWhatChanged) {
  ClassReport report;
  // One error, then a test without errors, then a different error: the last must stand as the
  // error now and the first as gone.
  report.learners.push_back(pupil("1", {test("borrow-no-decrement", "2024-05-01", 1), test(nullptr, "2024-05-08", 3),
                                        test("smaller-from-larger", "2024-05-15", 2)}));
  const std::string html = reportHtml(report, "2024-05-09");
  const std::string now = between(html, "<h3>いまのつまずき</h3>", "<h3>");
  EXPECT_NE(now.find(catalogueEntry("smaller-from-larger")->label), std::string::npos) << now;
  EXPECT_NE(now.find(catalogueEntry("smaller-from-larger")->hint), std::string::npos) << now;
  EXPECT_NE(now.find("正しい答えは 225"), std::string::npos) << now;  // beside the pupil's 235 for 352−127
  EXPECT_EQ(now.find(catalogueEntry("borrow-no-decrement")->label), std::string::npos) << now;
  const std::string gone = between(html, "<h3>見られなくなったつまずき</h3>", "</div></div>");
  EXPECT_NE(gone.find(catalogueEntry("borrow-no-decrement")->label), std::string::npos) << gone;
  const std::string tests = between(html, "<h3>テストごとのようす</h3>", "</table>");
  EXPECT_NE(tests.find("新しい"), std::string::npos) << tests;
  EXPECT_NE(tests.find("見られなくなった"), std::string::npos) << tests;
}

// The class page as the errors are retaught: the borrowing itself, then a 0
// in the tens, then a 0 in any place, each lesson's errors under its heading.
TEST(ReportPage, TheClassPageFollowsTheOrderOfReteaching) {
  ClassReport report;
  const auto add = [&](const char* name, std::vector<Session> sessions) {
    report.learners.push_back(pupil(name, std::move(sessions)));
  };
  // Pupil 3 changes from one error to another once, while pupil 5 goes there and back, which
  // counts as switching. Pupil 4 ends without an error. Pupil 6 was last tested on 2 May, 42 days
  // or six weeks before the report of 13 June.
  add("1", {test("zero-minus-n-is-n", "2024-06-05", 1), test("zero-minus-n-is-n", "2024-06-12", 2)});
  add("2", {test("borrow-from-zero", "2024-06-05", 3), test("borrow-from-zero", "2024-06-12", 4),
            test("borrow-from-zero", "2024-06-12", 5)});
  add("3", {test("borrow-no-decrement", "2024-06-05", 6), test("smaller-from-larger", "2024-06-12", 7)});
  add("4", {test("smaller-from-larger", "2024-06-05", 8), test(nullptr, "2024-06-12", 9)});
  add("5", {test("borrow-no-decrement", "2024-05-29", 10), test("smaller-from-larger", "2024-06-05", 11),
            test("borrow-no-decrement", "2024-06-12", 12)});
  add("6", {test(nullptr, "2024-04-24", 13), test(nullptr, "2024-05-02", 14)});
  const std::string html = reportHtml(report, "2024-06-13");
  const std::string groups = between(html, "<h3>いまのつまずきと児童</h3>", "</table>");
  const auto at = [&](const std::string& text) { return groups.find(text); };
  const size_t borrowing = at(lessonLabel(Lesson::Borrowing)), tens = at(lessonLabel(Lesson::ZeroInTheTens)),
               places = at(lessonLabel(Lesson::ZeroInAPlace));
  // This one check covers all three headings: npos is the largest size_t, so the two comparisons
  // below fail if an earlier heading is missing.
  ASSERT_NE(places, std::string::npos) << groups;
  EXPECT_LT(borrowing, tens);
  EXPECT_LT(tens, places);
  const auto rowOf = [&](const char* id) { return between(groups, catalogueEntry(id)->label, "</tr>"); };
  // Both errors belong to the same lesson, and the order within it is fixed too.
  EXPECT_LT(at(catalogueEntry("smaller-from-larger")->label), at(catalogueEntry("borrow-no-decrement")->label));
  EXPECT_NE(rowOf("borrow-from-zero").find("#learner-2"), std::string::npos) << groups;
  EXPECT_NE(rowOf("zero-minus-n-is-n").find("#learner-1"), std::string::npos) << groups;
  // Taking turns: under each of the two errors.
  EXPECT_NE(rowOf("smaller-from-larger").find("#learner-5\"><span class=\"name\">5</span></a>（日によって）"),
            std::string::npos)
      << groups;
  EXPECT_NE(rowOf("borrow-no-decrement").find("#learner-5\"><span class=\"name\">5</span></a>（日によって）"),
            std::string::npos)
      << groups;
  // Improved: only a pupil with no error now.
  const std::string improved = between(html, "<h3>よくなった児童</h3>", "</div>");
  EXPECT_NE(improved.find("#learner-4"), std::string::npos) << improved;
  // Both have left an error behind at some time, but each still has one now.
  for (const char* other : {"#learner-3", "#learner-5"}) EXPECT_EQ(improved.find(other), std::string::npos) << other;
  // Away for six weeks.
  EXPECT_NE(between(groups, "<tr><td>なし", "</tr>")
                .find("#learner-6\"><span class=\"name\">6</span></a>（6週間テストなし）"),
            std::string::npos)
      << groups;
  const std::string table = between(html, "<h3>児童の一覧</h3>", "</table>");
  EXPECT_NE(between(table, "#learner-6", "</tr>").find("6週間テストなし"), std::string::npos);
  // Pupil 4 was tested the day before the report, so no gap may be mentioned.
  EXPECT_EQ(between(table, "#learner-4", "</tr>").find("テストなし"), std::string::npos);

  const std::string five = between(html, "<section class=\"learner of-5\"", "</section>");
  EXPECT_NE(five.find("日によって2つの手順を行き来しています"), std::string::npos);
  for (const char* id : {"smaller-from-larger", "borrow-no-decrement"}) {
    EXPECT_NE(five.find(catalogueEntry(id)->doing), std::string::npos) << id;
    EXPECT_NE(five.find(catalogueEntry(id)->hint), std::string::npos) << id;
  }
  // An error that takes turns with another is missing from some tests, yet must not be reported as
  // gone.
  EXPECT_EQ(five.find("<h3>見られなくなったつまずき</h3>"), std::string::npos);
}

// The pupil's answer with every digit that differs from the right one marked
// and named; and the newest test named in the header, however it ended.
TEST(ReportPage, ThePupilsPageMarksEveryDifferingDigitAndNamesTheNewestTest) {
  const Session first = test("smaller-from-larger", "2024-06-05", 1);
  Session left = test("smaller-from-larger", "2024-06-12", 2);
  // Keeps 8 of the 30 problems; the one added below makes the 9 that the header has to name.
  left.problems.resize(8);
  ProblemAnswer twice;
  twice.problem = {609, 314};  // 295; smaller-from-larger writes 1 in the tens, the pupil also 5 in the hundreds
  twice.date = "2024-06-12";
  // Digits are stored ones first, so this is the answer 515. Against 295 the ones are right, and
  // the tens and hundreds differ.
  twice.first = {5, 1, 5};
  left.problems.push_back(twice);
  left.problemsShown = 9;
  left.ending = Session::Ending::Left;
  // A negative score marks a test without a result, so the header must take its points from the
  // earlier test while still naming this one as the newest.
  left.score = -1;
  ClassReport report;
  report.learners.push_back(pupil("1", {first, left}));
  const std::string html = reportHtml(report, "2024-06-13");
  EXPECT_NE(html.find("（最近は 6月12日、途中でやめた、9 問。最後まで終えたのは 6月5日 に 70 点）"), std::string::npos);
  const std::string row = between(html, "<td>609−314</td>", "</tr>");
  // The page writes the answer hundreds first: 5 and 1 are marked, and the right 5 in the ones is
  // left plain. The places in the next check are named from the ones upwards.
  EXPECT_NE(row.find("<b class=\"mark\">5</b><b class=\"mark\">1</b>5"), std::string::npos) << row;
  EXPECT_NE(row.find("<td>十の位、百の位</td>"), std::string::npos) << row;
}

}  // namespace
