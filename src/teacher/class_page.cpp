// The class page of the report: who has which error now, in the order the
// errors are retaught (the groups for reteaching), who improved, who needs a
// check, and the class table.
#include <algorithm>
#include <map>

#include "teacher/report_pages.h"
#include "teacher/report_text.h"

namespace report_pages {

namespace {

// A pupil with no test for this long is marked: what the report says of them may be out of date.
constexpr int AwayWeeks = 3;

// `i` is the pupil's place in report.learners, so the anchor follows the order of that list.
std::string link(const ClassReport& report, size_t i) {
  return "<a href=\"#" + anchor(i) + "\">" + learnerName(report.learners[i].name, report.learners[i].registerName) +
         "</a>";
}

bool hasVerdict(const Timeline& t, Verdict verdict) { return !t.withVerdict(verdict).empty(); }

bool hasErrorNow(const Timeline& t) { return std::any_of(t.verdicts.begin(), t.verdicts.end(), isNow); }

// 「6週間テストなし」 for a pupil whose newest test is that long before the day of the report.
std::string awayText(const LearnerReport& l, const std::string& today) {
  const Session* newest = newestTest(l);
  if (!newest) return "";
  const std::optional<int> days = daysBetween(newest->date, today);
  // Whole weeks, rounded down: 20 days give no mark, 21 give 3 weeks and 45 give 6. If the days
  // cannot be worked out, there is no mark either.
  if (!days || *days < AwayWeeks * 7) return "";
  return "（" + number(*days / 7) + "週間テストなし）";
}

// The pupils of each error now, the errors in the order they are retaught:
// lesson by lesson, each lesson's errors under one heading.
void groups(std::string& out, const ClassReport& report, const std::string& today) {
  const auto& entries = catalogue();
  // Has one slot for each catalogue entry, at the same index. The subtractions below find that
  // index, so findings must point into catalogue() itself and not at copies.
  std::vector<std::vector<std::string>> byEntry(entries.size());  // the pupils' links, with how they have it
  std::vector<size_t> none, unsure;
  for (size_t i = 0; i < report.learners.size(); ++i) {
    const LearnerReport& l = report.learners[i];
    // Pupils without sessions have no answers to judge, so they are left out here, even from the
    // row of pupils with no error; the class table still lists them.
    if (l.sessions.empty()) continue;
    const std::string pupil = link(report, i) + awayText(l, today);
    for (const EntryVerdict& v : l.timeline.verdicts) {
      if (!isNow(v)) continue;
      // A switching pupil is listed under each of the alternating errors, so one pupil may stand
      // in several rows and the head counts can add up to more than the class. Of a finding with
      // several entries, only the first counts.
      if (v.verdict == Verdict::Switching)
        for (const Finding& f : v.alternating)
          byEntry[static_cast<size_t>(f.entries.front() - entries.data())].push_back(pupil + "（日によって）");
      else
        byEntry[static_cast<size_t>(v.finding.entries.front() - entries.data())].push_back(
            pupil + (v.verdict == Verdict::Tendency ? "（ときどき）" : ""));
    }
    // A pupil with an error now is only in byEntry; the others go into exactly one of the two
    // lists, the unsure one if a verdict is still undecided.
    if (!hasErrorNow(l.timeline)) (hasVerdict(l.timeline, Verdict::Undecided) ? unsure : none).push_back(i);
  }
  out +=
      "<div class=\"block\"><h3>いまのつまずきと児童</h3>\n<p class=\"note\">教え直す順（くり下がりのしかた、"
      "十の位が0の数、0のある位）に並べています。</p>\n<table><tr><th>いまのつまずき（最近のテストから）</th>"
      "<th>人数</th><th>児童</th></tr>\n";
  // Runs over the enum's values as numbers, so LessonCount must grow with Lesson, or the errors of
  // a new last lesson would be missing from the page.
  for (int lesson = 0; lesson < LessonCount; ++lesson) {
    std::string rows;
    for (size_t e = 0; e < entries.size(); ++e) {
      if (static_cast<int>(entries[e].lesson) != lesson || byEntry[e].empty()) continue;
      rows += "<tr><td>" + htmlEscaped(entries[e].label) + "<br><span class=\"note\">" + htmlEscaped(entries[e].hint) +
              "</span></td><td class=\"n\">" + number(static_cast<int>(byEntry[e].size())) + "</td><td>";
      for (size_t k = 0; k < byEntry[e].size(); ++k) rows += (k ? "、" : "") + byEntry[e][k];
      rows += "</td></tr>\n";
    }
    // A lesson whose errors no pupil has gets no heading.
    if (!rows.empty())
      out += "<tr class=\"lesson\"><th colspan=\"3\">" + htmlEscaped(lessonLabel(static_cast<Lesson>(lesson))) +
             "</th></tr>\n" + rows;
  }
  // The label and note go in as they stand, so they must already be valid HTML.
  const auto row = [&](const char* label, const char* note, const std::vector<size_t>& list) {
    out += "<tr><td>" + std::string(label) + "<br><span class=\"note\">" + note + "</span></td><td class=\"n\">" +
           number(static_cast<int>(list.size())) + "</td><td>";
    for (size_t k = 0; k < list.size(); ++k)
      out += (k ? "、" : "") + link(report, list[k]) + awayText(report.learners[list[k]], today);
    out += "</td></tr>\n";
  };
  out += "<tr class=\"lesson\"><th colspan=\"3\">いまのつまずきがない児童</th></tr>\n";
  // This row is shown even with a count of 0, while the unsure one appears only when it has
  // pupils.
  row("なし", "決まった手順のまちがいは見られません。", none);
  if (!unsure.empty())
    row("まだはっきりしない",
        "ためす機会が少なく、まだ確かめられていないまちがいがあります（児童のページに確かめの問題）。", unsure);
  out += "</table></div>\n";
}

// Pupils whose errors of before are gone and who have none now.
void improved(std::string& out, const ClassReport& report) {
  std::string list;
  for (size_t i = 0; i < report.learners.size(); ++i) {
    const Timeline& t = report.learners[i].timeline;
    const auto gone = t.withVerdict(Verdict::Gone);
    // One remaining error keeps a pupil off this list, however many others are gone.
    if (gone.empty() || hasErrorNow(t)) continue;
    list += "<li>" + link(report, i) + "：";
    for (size_t k = 0; k < gone.size(); ++k)
      list += (k ? "、" : "") + htmlEscaped(gone[k]->finding.entries.front()->label) + "（" +
              htmlEscaped(dayText(gone[k]->lastSeen)) + "まで）";
    list += "</li>\n";
  }
  out += "<div class=\"block\"><h3>よくなった児童</h3>\n";
  // An empty list is said in words, so the block is on the page either way.
  out += list.empty() ? "<p class=\"note\">前に見られたつまずきが最近のテストで見られなくなり、いまのつまずきもない"
                        "児童は、まだいません。</p>\n"
                      : "<p class=\"note\">前のテストで見られたつまずきが最近のテストでは見られなくなり、いまの"
                        "つまずきもありません。</p>\n<ul>\n" +
                            list + "</ul>\n";
  out += "</div>\n";
}

void classTable(std::string& out, const ClassReport& report, const std::string& today) {
  out +=
      "<h3>児童の一覧</h3>\n<table>\n<tr><th rowspan=\"2\" class=\"pick\">印刷</th><th rowspan=\"2\">名前・番号</th>"
      "<th rowspan=\"2\">テスト</th><th rowspan=\"2\">問題</th><th rowspan=\"2\">一回で正解</th>"
      "<th colspan=\"3\">まちがえた数字</th><th rowspan=\"2\">最近の点数</th><th "
      "rowspan=\"2\">いまのつまずき</th></tr>\n"
      "<tr><th>一の位</th><th>十の位</th><th>百の位</th></tr>\n";
  for (size_t i = 0; i < report.learners.size(); ++i) {
    const LearnerReport& l = report.learners[i];
    // The ids count from 1, so the first pupil's box is pick-1.
    out += "<tr><td class=\"pick\"><input type=\"checkbox\" id=\"pick-" + std::to_string(i + 1) +
           "\" aria-label=\"印刷\"></td><td>" + link(report, i) + "</td>";
    out += "<td class=\"n\">" + number(l.tests) + "</td><td class=\"n\">" + number(l.problems) + "</td>";
    out += "<td class=\"n\">" + number(l.rightFirstTime) + "（" + percentText(l.rightFirstTime, l.problems) + "）</td>";
    // Has to hold ones, tens, hundreds in that order, to stand under the headings above.
    for (const int wrong : l.wrongByColumn) out += "<td class=\"n\">" + number(wrong) + "</td>";
    const auto tests = scoredTests(l);
    std::string scores;
    // Starts at the third test from the end: with 5 tests k begins at 2. With 3 or fewer it begins
    // at 0, as the unsigned subtraction would wrap below that.
    for (size_t k = tests.size() > 3 ? tests.size() - 3 : 0; k < tests.size(); ++k)
      scores += (scores.empty() ? "" : " → ") + number(tests[k]->score);
    const std::string away = awayText(l, today);
    out += "<td class=\"n\">" + (scores.empty() ? "—" : scores) +
           (away.empty() ? "" : "<br><span class=\"note\">" + away + "</span>") + "</td><td>";
    // Without sessions there is nothing to diagnose, so the number of earlier records stands here;
    // a plain "none" would read as a result.
    if (l.sessions.empty()) {
      out += "<span class=\"note\">答えの記録なし（誤答ファイルに " +
             number(static_cast<int>(l.earlierRecords.size())) + " 件）</span>";
    } else {
      std::string now;
      for (const EntryVerdict& v : l.timeline.verdicts)
        if (isNow(v)) now += (now.empty() ? "" : "<br>") + nowText(v);
      // "None" gets a remark when a verdict is undecided, matching the unsure row of the groups.
      out += now.empty() ? (hasVerdict(l.timeline, Verdict::Undecided) ? "なし（確かめが必要）" : "なし") : now;
    }
    out += "</td></tr>\n";
  }
  out += "</table>\n";
  out +=
      "<p class=\"note\">まちがえた数字は、各位で最初に入力した数字が正しくなかった回数です"
      "（タイル図を出した後の入力は数えません）。</p>\n";
  // These pupils are not in report.learners, so they have no row and no link.
  if (!report.emptyLearners.empty()) {
    out += "<h3>まだ記録のない児童</h3>\n<p class=\"empty\">";
    for (size_t i = 0; i < report.emptyLearners.size(); ++i)
      out += (i ? "、" : "") + learnerName(report.emptyLearners[i]);
    out += "</p>\n";
  }
}

}  // namespace

// Each part appends to `out`, so the order of the calls is the order on the page. `today` is
// handed in, so the weeks without a test are counted to the report's day and not read from the
// clock here.
void classPage(std::string& out, const ClassReport& report, const std::string& today) {
  groups(out, report, today);
  improved(out, report);
  classTable(out, report, today);
}

}  // namespace report_pages
