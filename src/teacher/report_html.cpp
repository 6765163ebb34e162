#include "teacher/report_html.h"

#include <algorithm>
#include <cstdio>

#include "teacher/report_text.h"

namespace {

const char* const Style = R"(
@page { size: A4; margin: 12mm; }
* { box-sizing: border-box; }
body { font-family: "Noto Sans CJK JP", "IPAexGothic", "IPAGothic", "Hiragino Sans", "Yu Gothic", Meiryo, sans-serif;
  color: #222; background: #fff; margin: 0 auto; padding: 8mm 0; max-width: 186mm; font-size: 10pt; line-height: 1.5; }
h1 { font-size: 16pt; margin: 0 0 2mm; }
h2 { font-size: 14pt; margin: 0 0 2mm; border-bottom: 2px solid #345; }
h3 { font-size: 11pt; margin: 5mm 0 1mm; color: #345; }
h4 { font-size: 10.5pt; margin: 0; }
p { margin: 1mm 0; }
table { border-collapse: collapse; width: 100%; margin: 1mm 0; }
th, td { border: 1px solid #aaa; padding: 1px 4px; vertical-align: top; }
th { background: #eef1f4; font-weight: normal; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.note { color: #555; font-size: 9pt; }
.learner { break-before: page; page-break-before: always; padding-top: 4mm; }
.finding { border-left: 4px solid #b03a2e; padding: 1mm 0 1mm 3mm; margin: 2mm 0; break-inside: avoid; }
.none { border-left: 4px solid #2e7d32; padding-left: 3mm; }
.empty { color: #555; }
.mark { color: #b03a2e; }
svg { display: block; max-width: 100%; height: auto; }
svg text { font-family: inherit; }
a { color: #1a4e8a; }
@media print { body { padding: 0; } a { color: inherit; text-decoration: none; } }
)";

std::string number(int n) { return std::to_string(n); }

std::string percentText(int part, int whole) {
  if (whole == 0) return "—";
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", (part * 100 + whole / 2) / whole);
  return text;
}

std::string learnerName(const std::string& name) { return name.empty() ? "（名前なし）" : htmlEscaped(name); }

std::string anchor(size_t index) { return "learner-" + std::to_string(index + 1); }

std::vector<const Session*> scoredTests(const LearnerReport& learner) {
  std::vector<const Session*> tests;
  for (const Session& s : learner.sessions)
    if (s.kind == Session::Kind::Test && s.score >= 0) tests.push_back(&s);
  return tests;
}

std::string errorLabels(const Finding& finding) {
  std::string labels;
  for (const CatalogueEntry* entry : finding.entries)
    labels += (labels.empty() ? "" : " または ") + std::string(entry->label);
  return labels;
}

void classTable(std::string& out, const ClassReport& report) {
  out +=
      "<h3>学習者の一覧</h3>\n<table>\n<tr><th rowspan=\"2\">名前・番号</th><th rowspan=\"2\">テスト</th>"
      "<th rowspan=\"2\">問題</th><th rowspan=\"2\">一回で正解</th><th colspan=\"3\">まちがえた数字</th>"
      "<th rowspan=\"2\">最近の点数</th><th rowspan=\"2\">見つかったつまずき</th></tr>\n"
      "<tr><th>一の位</th><th>十の位</th><th>百の位</th></tr>\n";
  for (size_t i = 0; i < report.learners.size(); ++i) {
    const LearnerReport& l = report.learners[i];
    out += "<tr><td><a href=\"#" + anchor(i) + "\">" + learnerName(l.name) + "</a></td>";
    out += "<td class=\"n\">" + number(l.tests) + "</td><td class=\"n\">" + number(l.problems) + "</td>";
    out += "<td class=\"n\">" + number(l.rightFirstTime) + "（" + percentText(l.rightFirstTime, l.problems) + "）</td>";
    for (const int wrong : l.wrongByColumn) out += "<td class=\"n\">" + number(wrong) + "</td>";
    const auto tests = scoredTests(l);
    std::string scores;
    for (size_t k = tests.size() > 3 ? tests.size() - 3 : 0; k < tests.size(); ++k)
      scores += (scores.empty() ? "" : " → ") + number(tests[k]->score);
    out += "<td class=\"n\">" + (scores.empty() ? "—" : scores) + "</td><td>";
    if (l.sessions.empty())
      out += "<span class=\"note\">答えの記録なし（誤答ファイルに " +
             number(static_cast<int>(l.earlierRecords.size())) + " 件）</span>";
    for (size_t f = 0; f < l.diagnosis.findings.size(); ++f)
      out += (f ? "<br>" : "") + htmlEscaped(errorLabels(l.diagnosis.findings[f]));
    out += "</td></tr>\n";
  }
  out += "</table>\n";
  out +=
      "<p "
      "class=\"note\">"
      "まちがえた数字は、各位で最初に入力した数字が正しくなかった回数です（タイル図を出した後の入力は数えません）。</"
      "p>\n";
  if (!report.emptyLearners.empty()) {
    out += "<h3>まだ記録のない学習者</h3>\n<p class=\"empty\">";
    for (size_t i = 0; i < report.emptyLearners.size(); ++i)
      out += (i ? "、" : "") + learnerName(report.emptyLearners[i]);
    out += "</p>\n";
  }
}

// The scores of the tests in the order they were taken, with the line of the fireworks at 80.
void scorePlot(std::string& out, const LearnerReport& learner) {
  const auto tests = scoredTests(learner);
  out += "<h3>点数の移り変わり</h3>\n";
  if (tests.empty()) {
    out += "<p class=\"note\">最後まで終えたテストはまだありません。</p>\n";
    return;
  }
  const int width = 640, height = 200, left = 40, right = 16, top = 12, bottom = 36;
  const int plotWidth = width - left - right, plotHeight = height - top - bottom;
  const auto x = [&](size_t i) {
    return tests.size() == 1 ? left + plotWidth / 2 : left + static_cast<int>(i * plotWidth / (tests.size() - 1));
  };
  const auto y = [&](int score) { return top + plotHeight - score * plotHeight / 100; };
  out += "<svg viewBox=\"0 0 " + number(width) + " " + number(height) +
         "\" width=\"640\" height=\"200\" role=\"img\" aria-label=\"点数の移り変わり\">\n";
  for (const int score : {0, 50, 80, 100}) {
    const std::string dash = score == 80 ? " stroke-dasharray=\"5 4\"" : "";
    out += "<line x1=\"" + number(left) + "\" x2=\"" + number(width - right) + "\" y1=\"" + number(y(score)) +
           "\" y2=\"" + number(y(score)) + "\" stroke=\"" + (score == 80 ? "#c77" : "#ccc") + "\"" + dash + "/>\n";
    out += "<text x=\"" + number(left - 6) + "\" y=\"" + number(y(score) + 4) +
           "\" font-size=\"11\" text-anchor=\"end\">" + number(score) + "</text>\n";
  }
  std::string points;
  for (size_t i = 0; i < tests.size(); ++i) points += number(x(i)) + "," + number(y(tests[i]->score)) + " ";
  out += "<polyline fill=\"none\" stroke=\"#1a4e8a\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
  const size_t labelEvery = std::max<size_t>(1, (tests.size() + 9) / 10);
  for (size_t i = 0; i < tests.size(); ++i) {
    const Session& t = *tests[i];
    out += "<circle cx=\"" + number(x(i)) + "\" cy=\"" + number(y(t.score)) + "\" r=\"3.5\" fill=\"#1a4e8a\"><title>" +
           htmlEscaped(t.date) + " " + number(t.score) + "点</title></circle>\n";
    if (i % labelEvery == 0 || i + 1 == tests.size())
      out += "<text x=\"" + number(x(i)) + "\" y=\"" + number(height - bottom + 16) +
             "\" font-size=\"10\" text-anchor=\"middle\">" +
             htmlEscaped(t.date.size() >= 10 ? t.date.substr(5) : t.date) + "</text>\n";
  }
  out += "<text x=\"" + number(width - right) + "\" y=\"" + number(y(80) - 4) +
         "\" font-size=\"10\" text-anchor=\"end\" fill=\"#a55\">80点（花火）</text>\n</svg>\n";
}

// Wrong first digits by kind of problem and column, each cell darker the more go wrong.
void digitMap(std::string& out, const Diagnosis& d) {
  out += "<h3>まちがえた数字（問題の種類と位）</h3>\n";
  if (d.digitsSeen == 0) {
    out += "<p class=\"note\">答えの記録がありません。</p>\n";
    return;
  }
  const int labelWidth = 220, cell = 120, rowHeight = 30, head = 24;
  const int width = labelWidth + 3 * cell, height = head + rowHeight * ProblemKindCount + 4;
  out += "<svg viewBox=\"0 0 " + number(width) + " " + number(height) + "\" width=\"" + number(width) + "\" height=\"" +
         number(height) + "\" role=\"img\" aria-label=\"まちがえた数字\">\n";
  for (int c = 0; c < 3; ++c) {
    // The ones stand on the right, as in the problem.
    const int x = labelWidth + (2 - c) * cell;
    out += "<text x=\"" + number(x + cell / 2) + "\" y=\"16\" font-size=\"12\" text-anchor=\"middle\">" +
           placeLabel(c) + "</text>\n";
  }
  for (int k = 0; k < ProblemKindCount; ++k) {
    const int y = head + k * rowHeight;
    out += "<text x=\"4\" y=\"" + number(y + 19) + "\" font-size=\"12\">" +
           problemKindLabel(static_cast<ProblemKind>(k)) + "</text>\n";
    for (int c = 0; c < 3; ++c) {
      const int seen = d.seenByKind[static_cast<size_t>(k)][static_cast<size_t>(c)];
      const int wrong = d.wrongByKind[static_cast<size_t>(k)][static_cast<size_t>(c)];
      const int x = labelWidth + (2 - c) * cell;
      // From white to a deep red as the share of wrong digits goes from 0 to a half and more.
      const int strength = seen == 0 ? 0 : std::min(255, wrong * 510 / seen);
      char colour[32];
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", 255 - strength * 79 / 255, 255 - strength * 197 / 255,
                    255 - strength * 209 / 255);
      out += "<rect x=\"" + number(x + 1) + "\" y=\"" + number(y + 1) + "\" width=\"" + number(cell - 2) +
             "\" height=\"" + number(rowHeight - 2) + "\" fill=\"" + (seen == 0 ? std::string("#f2f2f2") : colour) +
             "\" stroke=\"#bbb\"/>\n";
      const std::string label = seen == 0 ? "—" : number(wrong) + " / " + number(seen);
      out += "<text x=\"" + number(x + cell / 2) + "\" y=\"" + number(y + 19) +
             "\" font-size=\"12\" text-anchor=\"middle\"" + (strength > 150 ? " fill=\"#fff\"" : "") + ">" + label +
             "</text>\n";
    }
  }
  out += "</svg>\n<p class=\"note\">まちがえた数 / 最初に入力した数字の数。色が濃いほど多くまちがえています。</p>\n";
}

// The answer as the pupil first wrote it, hundreds first, the digit in question marked.
std::string answerText(const Evidence& e) {
  std::string text;
  for (int c = 2; c >= 0; --c) {
    const int digit = e.answer[static_cast<size_t>(c)];
    const std::string shown = digit == Unanswered ? "・" : digit == NotADigit ? "？" : number(digit);
    text += c == e.column ? "<b class=\"mark\">" + shown + "</b>" : shown;
  }
  return text;
}

void findings(std::string& out, const Diagnosis& d) {
  out += "<h3>見つかったつまずき</h3>\n";
  if (d.findings.empty()) out += "<p class=\"none\">決まった手順のまちがいは見つかりませんでした。</p>\n";
  for (const Finding& f : d.findings) {
    out += "<div class=\"finding\"><h4>" + htmlEscaped(errorLabels(f)) + "</h4>\n<p class=\"note\">";
    for (size_t i = 0; i < f.entries.size(); ++i) out += (i ? ", " : "") + htmlEscaped(f.entries[i]->id);
    out += "</p>\n<p>この手順だと正しい答えとちがう数字になる " + number(f.opportunities) + " か所のうち、" +
           number(f.hits) + " か所でその数字を書いています。</p>\n";
    if (f.entries.size() > 1 && f.separating)
      out += "<p>どちらの手順かは、たとえば " + problemText(*f.separating) + " で見分けられます。</p>\n";
    out += "<p>次に練習する問題: " + htmlEscaped(f.entries.front()->practice) + "</p>\n";
    out +=
        "<table><tr><th>日付</th><th>問題</th><th>最初の答え</th><th>位</th><th>書いた数字</th><th>正しい数字</th></"
        "tr>\n";
    for (const Evidence& e : f.examples)
      out += "<tr><td>" + htmlEscaped(e.date) + "</td><td>" + problemText(e.problem) + "</td><td class=\"n\">" +
             answerText(e) + "</td><td>" + placeLabel(e.column) + "</td><td class=\"n\">" + number(e.written) +
             "</td><td class=\"n\">" + number(e.expected) + "</td></tr>\n";
    out += "</table></div>\n";
  }
}

void slipsAndFacts(std::string& out, const Diagnosis& d) {
  out += "<h3>うっかりミスとひき算の基本</h3>\n<p>まちがえた数字 " + number(d.wrongDigits) +
         " のうち、決まった手順で説明できないもの " + number(d.slips) + "。</p>\n";
  if (d.facts.empty()) {
    out += "<p class=\"note\">くり下がりのあるひき算の基本（13−7 など）で1ちがいのまちがいはありません。</p>\n";
    return;
  }
  out += "<p>1ちがいにまちがえた、くり下がりのあるひき算: ";
  for (size_t i = 0; i < d.facts.size(); ++i)
    out += std::string(i ? "、" : "") + number(d.facts[i].top) + "−" + number(d.facts[i].bottom) + "（" +
           number(d.facts[i].misses) + "回）";
  out += "</p>\n";
}

const char* endingLabel(const Session& s) {
  switch (s.ending) {
    case Session::Ending::Completed: return "最後まで";
    case Session::Ending::Left: return "ESCで終了";
    case Session::Ending::Open: return "途中で終了";
  }
  return "";
}

void sessionTable(std::string& out, const LearnerReport& learner) {
  if (learner.sessions.empty()) return;
  out +=
      "<h3>テストと再出題の記録</h3>\n<table><tr><th>日付</th><th>時刻</th><th>種類</th><th>点数</th><th>問題</th>"
      "<th>まちがえた数字</th><th>タイル図</th><th>終わり方</th></tr>\n";
  for (const Session& s : learner.sessions) {
    const char* kind = s.kind == Session::Kind::Test ? "テスト" : s.replayKeeps ? "再出題（記録を残す）" : "再出題";
    out += "<tr><td>" + htmlEscaped(s.date) + "</td><td>" + htmlEscaped(s.time) + "</td><td>" + kind +
           "</td><td class=\"n\">" + (s.score >= 0 ? number(s.score) : "—") + "</td><td class=\"n\">" +
           number(s.problemsShown) + "</td><td class=\"n\">" + number(s.wrongDigits) + "</td><td class=\"n\">" +
           number(s.tileRequests) + "</td><td>" + endingLabel(s) + "</td></tr>\n";
  }
  out += "</table>\n";
}

// What an old wrong-answer file tells: on which day which problem went wrong.
void earlierRecords(std::string& out, const LearnerReport& learner) {
  if (learner.earlierRecords.empty()) return;
  if (learner.sessions.empty()) out += "<h3>誤答ファイルの記録</h3>\n";
  else
    out +=
        "<h3>誤答ファイルの記録（答えの記録より前）</h3>\n<p class=\"note\">書いた数字の記録がないので、診断には"
        "入っていません。</p>\n";
  out += "<table><tr><th>日付</th><th>まちがえた問題（回数）</th></tr>\n";
  size_t i = 0;
  const auto& records = learner.earlierRecords;
  while (i < records.size()) {
    const std::string& date = records[i].date;
    std::vector<std::pair<Subtraction, int>> problems;
    for (; i < records.size() && records[i].date == date; ++i) {
      const Subtraction& p = records[i].problem;
      auto same = std::find_if(problems.begin(), problems.end(), [&](const auto& q) {
        return q.first.minuend == p.minuend && q.first.subtrahend == p.subtrahend;
      });
      if (same == problems.end()) problems.emplace_back(p, 1);
      else ++same->second;
    }
    out += "<tr><td>" + htmlEscaped(date) + "</td><td>";
    for (size_t k = 0; k < problems.size(); ++k)
      out += std::string(k ? "、" : "") + problemText(problems[k].first) +
             (problems[k].second > 1 ? "（" + number(problems[k].second) + "）" : "");
    out += "</td></tr>\n";
  }
  out += "</table>\n";
}

void learnerPage(std::string& out, const LearnerReport& l, size_t index) {
  out += "<section class=\"learner\" id=\"" + anchor(index) + "\">\n<h2>" + learnerName(l.name) + "</h2>\n";
  const auto tests = scoredTests(l);
  if (l.sessions.empty()) {
    out += "<p>書いた数字の記録はありません。誤答ファイルから、まちがえた問題と日付だけがわかります。</p>\n";
    earlierRecords(out, l);
    out += "</section>\n";
    return;
  }
  out += "<p>テスト " + number(l.tests) + " 回";
  if (!tests.empty())
    out += "（最近 " + htmlEscaped(tests.back()->date) + " に " + number(tests.back()->score) + " 点）";
  out += "、問題 " + number(l.problems) + " 問、一回で正解 " + number(l.rightFirstTime) + " 問（" +
         percentText(l.rightFirstTime, l.problems) + "）</p>\n";
  scorePlot(out, l);
  digitMap(out, l.diagnosis);
  findings(out, l.diagnosis);
  slipsAndFacts(out, l.diagnosis);
  sessionTable(out, l);
  earlierRecords(out, l);
  out += "</section>\n";
}

}  // namespace

std::string reportHtml(const ClassReport& report, const std::string& today) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>ひき算の診断 クラスの記録</title>\n<style>" +
      std::string(Style) + "</style>\n</head>\n<body>\n";
  out += "<header><h1>ひき算の診断 クラスの記録</h1>\n<p class=\"note\">" + htmlEscaped(today) + " 作成、学習者 " +
         number(static_cast<int>(report.learners.size())) + " 名</p></header>\n";
  classTable(out, report);
  for (size_t i = 0; i < report.learners.size(); ++i) learnerPage(out, report.learners[i], i);
  out += "</body>\n</html>\n";
  return out;
}
