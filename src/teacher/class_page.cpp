// The class page of the report: who has which error now (the groups for
// reteaching), who improved, who needs a check, and the class table.
#include <algorithm>
#include <map>

#include "teacher/report_pages.h"
#include "teacher/report_text.h"

namespace report_pages {

namespace {

std::string link(const ClassReport& report, size_t i) {
  return "<a href=\"#" + anchor(i) + "\">" + learnerName(report.learners[i].name, report.learners[i].registerName) +
         "</a>";
}

bool hasVerdict(const Timeline& t, Verdict verdict) { return !t.withVerdict(verdict).empty(); }

// Each error named now, with the learners who have it: the largest group first.
void groups(std::string& out, const ClassReport& report) {
  struct Group {
    const CatalogueEntry* entry;
    std::vector<std::pair<size_t, bool>> learners;  // with: only a tendency
  };
  std::vector<Group> byError;
  std::vector<size_t> none, unsure;
  for (size_t i = 0; i < report.learners.size(); ++i) {
    const LearnerReport& l = report.learners[i];
    if (l.sessions.empty()) continue;
    bool any = false;
    for (const EntryVerdict& v : l.timeline.verdicts) {
      if (v.verdict != Verdict::Current && v.verdict != Verdict::Tendency) continue;
      any = true;
      const CatalogueEntry* entry = v.finding.entries.front();
      auto g = std::find_if(byError.begin(), byError.end(), [&](const Group& x) { return x.entry == entry; });
      if (g == byError.end()) g = byError.insert(byError.end(), Group{entry, {}});
      g->learners.emplace_back(i, v.verdict == Verdict::Tendency);
    }
    if (!any) (hasVerdict(l.timeline, Verdict::Undecided) ? unsure : none).push_back(i);
  }
  std::stable_sort(byError.begin(), byError.end(),
                   [](const Group& a, const Group& b) { return a.learners.size() > b.learners.size(); });
  out +=
      "<div class=\"block\"><h3>いまのつまずきと児童</h3>\n<table><tr><th>いまのつまずき（最近のテストから）</th>"
      "<th>人数</th><th>児童</th></tr>\n";
  for (const Group& g : byError) {
    out += "<tr><td>" + htmlEscaped(g.entry->label) + "<br><span class=\"note\">" + htmlEscaped(g.entry->hint) +
           "</span></td><td class=\"n\">" + number(static_cast<int>(g.learners.size())) + "</td><td>";
    for (size_t k = 0; k < g.learners.size(); ++k)
      out += (k ? "、" : "") + link(report, g.learners[k].first) + (g.learners[k].second ? "（ときどき）" : "");
    out += "</td></tr>\n";
  }
  const auto row = [&](const char* label, const char* note, const std::vector<size_t>& list) {
    out += "<tr><td>" + std::string(label) + "<br><span class=\"note\">" + note + "</span></td><td class=\"n\">" +
           number(static_cast<int>(list.size())) + "</td><td>";
    for (size_t k = 0; k < list.size(); ++k) out += (k ? "、" : "") + link(report, list[k]);
    out += "</td></tr>\n";
  };
  row("なし", "決まった手順のまちがいは見られません。", none);
  if (!unsure.empty())
    row("まだはっきりしない",
        "ためす機会が少なく、まだ確かめられていないまちがいがあります（児童のページに確かめの問題）。", unsure);
  out += "</table></div>\n";
}

void improved(std::string& out, const ClassReport& report) {
  std::string list;
  for (size_t i = 0; i < report.learners.size(); ++i) {
    const auto gone = report.learners[i].timeline.withVerdict(Verdict::Gone);
    if (gone.empty()) continue;
    list += "<li>" + link(report, i) + "：";
    for (size_t k = 0; k < gone.size(); ++k)
      list += (k ? "、" : "") + htmlEscaped(gone[k]->finding.entries.front()->label) + "（" +
              htmlEscaped(dayText(gone[k]->lastSeen)) + "まで）";
    list += "</li>\n";
  }
  out += "<div class=\"block\"><h3>よくなった児童</h3>\n";
  out += list.empty()
             ? "<p class=\"note\">前に見られたつまずきが、最近のテストで見られなくなった児童はまだいません。</p>\n"
             : "<p class=\"note\">前のテストで見られたつまずきが、最近のテストでは見られなくなりました。</p>\n<ul>\n" +
                   list + "</ul>\n";
  out += "</div>\n";
}

void classTable(std::string& out, const ClassReport& report) {
  out +=
      "<h3>児童の一覧</h3>\n<table>\n<tr><th rowspan=\"2\" class=\"pick\">印刷</th><th rowspan=\"2\">名前・番号</th>"
      "<th rowspan=\"2\">テスト</th><th rowspan=\"2\">問題</th><th rowspan=\"2\">一回で正解</th>"
      "<th colspan=\"3\">まちがえた数字</th><th rowspan=\"2\">最近の点数</th><th "
      "rowspan=\"2\">いまのつまずき</th></tr>\n"
      "<tr><th>一の位</th><th>十の位</th><th>百の位</th></tr>\n";
  for (size_t i = 0; i < report.learners.size(); ++i) {
    const LearnerReport& l = report.learners[i];
    out += "<tr><td class=\"pick\"><input type=\"checkbox\" id=\"pick-" + std::to_string(i + 1) +
           "\" aria-label=\"印刷\"></td><td>" + link(report, i) + "</td>";
    out += "<td class=\"n\">" + number(l.tests) + "</td><td class=\"n\">" + number(l.problems) + "</td>";
    out += "<td class=\"n\">" + number(l.rightFirstTime) + "（" + percentText(l.rightFirstTime, l.problems) + "）</td>";
    for (const int wrong : l.wrongByColumn) out += "<td class=\"n\">" + number(wrong) + "</td>";
    const auto tests = scoredTests(l);
    std::string scores;
    for (size_t k = tests.size() > 3 ? tests.size() - 3 : 0; k < tests.size(); ++k)
      scores += (scores.empty() ? "" : " → ") + number(tests[k]->score);
    out += "<td class=\"n\">" + (scores.empty() ? "—" : scores) + "</td><td>";
    if (l.sessions.empty()) {
      out += "<span class=\"note\">答えの記録なし（誤答ファイルに " +
             number(static_cast<int>(l.earlierRecords.size())) + " 件）</span>";
    } else {
      std::string now;
      for (const EntryVerdict& v : l.timeline.verdicts)
        if (v.verdict == Verdict::Current || v.verdict == Verdict::Tendency)
          now += (now.empty() ? "" : "<br>") + htmlEscaped(labels(v.finding.entries)) +
                 (v.verdict == Verdict::Tendency ? "（ときどき）" : "");
      out += now.empty() ? (hasVerdict(l.timeline, Verdict::Undecided) ? "なし（確かめが必要）" : "なし") : now;
    }
    out += "</td></tr>\n";
  }
  out += "</table>\n";
  out +=
      "<p class=\"note\">まちがえた数字は、各位で最初に入力した数字が正しくなかった回数です"
      "（タイル図を出した後の入力は数えません）。</p>\n";
  if (!report.emptyLearners.empty()) {
    out += "<h3>まだ記録のない児童</h3>\n<p class=\"empty\">";
    for (size_t i = 0; i < report.emptyLearners.size(); ++i)
      out += (i ? "、" : "") + learnerName(report.emptyLearners[i]);
    out += "</p>\n";
  }
}

}  // namespace

void classPage(std::string& out, const ClassReport& report) {
  groups(out, report);
  improved(out, report);
  classTable(out, report);
}

}  // namespace report_pages
