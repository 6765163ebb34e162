/*
 * Checks the finished page against pupils whose errors are known beforehand. Sessions are made up
 * from random but repeatable problems, answered rightly or as one catalogue entry predicts, and go
 * through learnerReport, so the diagnosis is tested along with the page. The tests then cut a
 * section out of the HTML and look for labels, links and dates within it, since the same text may
 * rightly stand elsewhere on the page.
 */
#include "teacher/report_html.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "teacher/class_report.h"

namespace {

// The same seed gives the same problems on every run, because the output of mt19937 is fixed by
// the standard. Different seeds keep a pupil's two tests from being the same list.
std::vector<Subtraction> problems(size_t count, unsigned seed) {
  std::mt19937 random(seed);
  std::vector<Subtraction> list;
  while (list.size() < count) {
    // From 101 to 999: the remainder lies between 0 and 898. Starting at 101 keeps m - 100 at
    // least 1, so the remainder on the next line never divides by zero.
    const int m = 101 + static_cast<int>(random() % 899u);
    // The subtrahend lies between 100 and m - 1, so the difference is at least 1; for m = 101 it
    // can only be 100.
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
    // Starts from the right answer; the entry then overwrites only those columns for which it
    // makes a prediction.
    a.first = correctDigits(p);
    a.completed = true;
    if (entry) {
      const Digits d = catalogueEntry(entry)->predict(p);
      for (size_t c = 0; c < 3; ++c)
        if (isPrediction(d[c])) a.first[c] = d[c];
    }
    s.problems.push_back(a);
  }
  s.problemsShown = 30;
  // The score is the same whatever the answers were: it only has to be present, and says nothing
  // about the errors in the session.
  s.score = 70;
  return s;
}

LearnerReport pupil(const char* name, std::vector<Session> sessions) {
  AnswerLogContents log;
  log.sessions = std::move(sessions);
  return learnerReport(name, log, {}, {});
}

// The part of the page from `from` to the next `to`.
std::string between(const std::string& html, const std::string& from, const std::string& to) {
  // The part returned includes `from` but not `to`, and runs to the end of the page when `to` does
  // not follow. The search for `to` starts behind `from`, so both may begin with the same tag.
  const size_t start = html.find(from);
  if (start == std::string::npos) return "";
  return html.substr(start, html.find(to, start + from.size()) - start);
}

TEST(ReportPage, TheClassPageGroupsThePupilsByWhatTheyDoNow) {
  // Pupil 1 picks up the error in the second test, pupil 2 loses it, pupil 3 never has it, and
  // pupil 4 has it in the only test.
  ClassReport report;
  report.learners.push_back(pupil("1", {test(nullptr, "2024-05-01", 1), test("smaller-from-larger", "2024-05-08", 2)}));
  report.learners.push_back(pupil("2", {test("smaller-from-larger", "2024-05-01", 3), test(nullptr, "2024-05-08", 4)}));
  report.learners.push_back(pupil("3", {test(nullptr, "2024-05-01", 5), test(nullptr, "2024-05-08", 6)}));
  report.learners.push_back(pupil("4", {test("smaller-from-larger", "2024-05-01", 7)}));
  const std::string html = reportHtml(report, "2024-05-09");
  const std::string groups = between(html, "<h3>いまのつまずきと児童</h3>", "</table>");
  const std::string label = catalogueEntry("smaller-from-larger")->label;
  const std::string group = between(groups, label, "</tr>");
  // The count is 2 for pupils 1 and 4, whose newest test shows the error.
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
  // The last day on which pupil 2 showed the error is that of the first test, 2024-05-01.
  EXPECT_NE(improved.find("5月1日まで"), std::string::npos) << improved;
  EXPECT_EQ(improved.find("#learner-1"), std::string::npos) << improved;

  // A practice sheet and its key for each pupil with an error now, and only for them.
  for (const char* of : {"of-1", "of-4"})
    EXPECT_NE(html.find(std::string("<section class=\"sheet-page ") + of), std::string::npos) << of;
  // The closing quote belongs to the text searched for, so "of-2" has to be the whole end of the
  // class attribute.
  for (const char* of : {"of-2\"", "of-3\""})
    EXPECT_EQ(html.find(std::string("<section class=\"sheet-page ") + of), std::string::npos) << of;
  // Each pupil can be printed alone.
  for (int i = 1; i <= 4; ++i)
    EXPECT_NE(html.find("#pick-" + std::to_string(i) + ":not(:checked)) .of-" + std::to_string(i)), std::string::npos);
  // No ids and no dates as files keep them.
  EXPECT_EQ(html.find("smaller-from-larger"), std::string::npos);
  // Covers the day of the report as well as those of the tests, all of which lie in this month.
  EXPECT_EQ(html.find("2024-05"), std::string::npos);
}

TEST(ReportPage, APupilsPageLeadsWithTheNewestAndMarksWhatChanged) {
  ClassReport report;
  report.learners.push_back(
      pupil("1", {test("borrow-no-decrement", "2024-05-01", 1), test("smaller-from-larger", "2024-05-08", 2)}));
  const std::string html = reportHtml(report, "2024-05-09");
  // The closing tag matters: the class page has a longer heading that begins with the same words.
  const std::string now = between(html, "<h3>いまのつまずき</h3>", "<h3>");
  EXPECT_NE(now.find(catalogueEntry("smaller-from-larger")->label), std::string::npos) << now;
  EXPECT_NE(now.find(catalogueEntry("smaller-from-larger")->hint), std::string::npos) << now;
  // Taking the smaller digit from the larger gives 7−2 = 5, 5−2 = 3 and 3−1 = 2, so 235. With the
  // borrow the ones are 5 as well, and only the tens differ: 4−2 = 2.
  EXPECT_NE(now.find("正しい答えは 225"), std::string::npos) << now;  // beside the pupil's 235 for 352−127
  EXPECT_EQ(now.find(catalogueEntry("borrow-no-decrement")->label), std::string::npos) << now;
  const std::string gone = between(html, "<h3>見られなくなったつまずき</h3>", "</div></div>");
  EXPECT_NE(gone.find(catalogueEntry("borrow-no-decrement")->label), std::string::npos) << gone;
  const std::string tests = between(html, "<h3>テストごとのようす</h3>", "</table>");
  EXPECT_NE(tests.find("新しい"), std::string::npos) << tests;
  EXPECT_NE(tests.find("見られなくなった"), std::string::npos) << tests;
}

}  // namespace
