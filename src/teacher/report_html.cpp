/*
 * Builds the whole report page as one string: head and styles, print checkboxes, class page, then
 * each learner's page followed by that learner's practice sheets. The page writers append to the
 * same string, so the order of the calls is the order on paper. A learner is known by position in
 * report.learners, which the small helpers turn into the ids and class names that sections and
 * print rules have to share. What gets printed is decided in CSS alone, from the state of the
 * checkboxes.
 */
#include "teacher/report_html.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "teacher/practice_sheet.h"
#include "teacher/report_pages.h"
#include "teacher/report_text.h"

namespace report_pages {

std::string number(int n) { return std::to_string(n); }

// Rounds to the nearest whole percent in integers by adding half the divisor first: 2 of 3 gives
// (200 + 1) / 3 = 67%. A whole of 0 gives a dash instead of a division by zero.
std::string percentText(int part, int whole) {
  if (whole == 0) return "—";
  char text[16];
  std::snprintf(text, sizeof text, "%d%%", (part * 100 + whole / 2) / whole);
  return text;
}

// The register's name wins over the learner's own. Both are escaped here, so the result is
// finished HTML and must not be escaped again.
std::string learnerName(const std::string& name, const std::string& registerName) {
  if (!registerName.empty()) return "<span class=\"name\">" + htmlEscaped(registerName) + "</span>";
  return name.empty() ? "（名前なし）" : "<span class=\"name\">" + htmlEscaped(name) + "</span>";
}

std::string anchor(size_t index) { return "learner-" + std::to_string(index + 1); }

std::string ofLearner(size_t index) { return "of-" + std::to_string(index + 1); }

// Returns plain text, so a caller that writes it into the page escapes it, as nowText does.
std::string labels(const std::vector<const CatalogueEntry*>& entries) {
  std::string text;
  for (const CatalogueEntry* entry : entries) text += (text.empty() ? "" : " または ") + std::string(entry->label);
  return text;
}

// The pointers lead into learner.sessions and hold only while that vector is neither changed nor
// destroyed. A negative score means the test has none.
std::vector<const Session*> scoredTests(const LearnerReport& learner) {
  std::vector<const Session*> tests;
  for (const Session& s : learner.sessions)
    if (s.kind == Session::Kind::Test && s.score >= 0) tests.push_back(&s);
  return tests;
}

// Searches from the back, so it relies on the sessions being stored oldest first. The score is not
// looked at, which lets a test broken off early be the newest one.
const Session* newestTest(const LearnerReport& learner) {
  for (auto s = learner.sessions.rbegin(); s != learner.sessions.rend(); ++s)
    if (s->kind == Session::Kind::Test) return &*s;
  return nullptr;
}

// A learner who switches has several findings, so the text comes from v.alternating, joined with a
// slash; for other verdicts v.finding alone names the error. The result is already escaped.
std::string nowText(const EntryVerdict& v) {
  if (v.verdict != Verdict::Switching)
    return htmlEscaped(labels(v.finding.entries)) + (v.verdict == Verdict::Tendency ? "（ときどき）" : "");
  std::string text;
  for (const Finding& f : v.alternating) text += (text.empty() ? "" : "／") + htmlEscaped(labels(f.entries));
  return text + "（日によって行き来）";
}

}  // namespace report_pages

namespace {

using namespace report_pages;

// The rules under @media print hide a part when its checkbox is unticked; on screen everything
// stays visible. The ids there must match the checkboxes written by printControls.
const char* const Style = R"(
@page { size: A4; margin: 12mm; }
* { box-sizing: border-box; }
body { font-family: "Noto Sans CJK JP", "IPAexGothic", "IPAGothic", "Hiragino Sans", "Yu Gothic", Meiryo, sans-serif;
  color: #222; background: #fff; margin: 0 auto; padding: 8mm 0; max-width: 186mm; font-size: 10pt; line-height: 1.5; }
h1 { font-size: 16pt; margin: 0 0 2mm; }
h2 { font-size: 14pt; margin: 0 0 2mm; border-bottom: 2px solid #345; }
h3 { font-size: 11pt; margin: 5mm 0 1mm; color: #345; }
h4 { font-size: 10.5pt; margin: 0; }
h2, h3, h4 { break-after: avoid; page-break-after: avoid; }
p { margin: 1mm 0; }
table { border-collapse: collapse; width: 100%; margin: 1mm 0; }
th, td { border: 1px solid #aaa; padding: 1px 4px; vertical-align: top; }
th { background: #eef1f4; font-weight: normal; white-space: nowrap; }
tr.lesson th { text-align: left; font-weight: bold; background: #dde4ec; }
td.t { white-space: nowrap; }
tr { break-inside: avoid; }
td.n { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
.note { color: #555; font-size: 9pt; }
.block { break-inside: avoid; page-break-inside: avoid; }
.learner, .sheet-page { break-before: page; page-break-before: always; padding-top: 4mm; }
.finding { border-left: 4px solid #b03a2e; padding: 1mm 0 1mm 3mm; margin: 2mm 0; break-inside: avoid; }
.finding.tendency { border-left-color: #d98b2b; }
.keep { break-inside: avoid; page-break-inside: avoid; }
.gone { border-left: 4px solid #2e7d32; padding: 1mm 0 1mm 3mm; margin: 2mm 0; break-inside: avoid; }
.none { border-left: 4px solid #2e7d32; padding-left: 3mm; }
.unsure { border-left: 4px solid #888; padding: 1mm 0 1mm 3mm; margin: 2mm 0; }
.empty { color: #555; }
.mark { color: #b03a2e; }
.new { color: #fff; background: #b03a2e; border-radius: 3px; padding: 0 3px; font-size: 8.5pt; }
.fixed { color: #fff; background: #2e7d32; border-radius: 3px; padding: 0 3px; font-size: 8.5pt; }
.grid { display: grid; grid-template-columns: repeat(4, 1fr); gap: 4mm 2mm; margin: 2mm 0; }
.grid > div { border: 1px solid #ccc; border-radius: 2mm; padding: 1mm 2mm 2mm; break-inside: avoid; }
.grid .no { font-size: 9pt; color: #555; }
.sheet-page .grid { grid-template-columns: repeat(3, 1fr); gap: 6mm 4mm; }
.sheet-page .grid > div { padding: 2mm 3mm 5mm; }
.sheet-head { display: flex; justify-content: space-between; align-items: baseline; border-bottom: 2px solid #345; }
.sheet-head h2 { border: none; margin: 0; }
.worked { display: flex; gap: 6mm; align-items: center; border: 1px dashed #b03a2e; padding: 2mm 4mm; margin: 2mm 0; }
.controls { border: 1px solid #ccc; background: #f7f8fa; padding: 2mm 3mm; margin: 2mm 0; }
.controls label { margin-right: 4mm; white-space: nowrap; }
svg { display: block; max-width: 100%; height: auto; }
svg text { font-family: inherit; }
a { color: #1a4e8a; }
@media print {
  body { padding: 0; }
  a { color: inherit; text-decoration: none; }
  .controls, .pick { display: none; }
  body:has(#print-class:not(:checked)) .class-page { display: none; }
  body:has(#print-learners:not(:checked)) .learner { display: none; }
  body:has(#print-sheets:not(:checked)) .sheet-page { display: none; }
}
)";

void printControls(std::string& out, const ClassReport& report) {
  out +=
      "<div class=\"controls\"><strong>印刷するもの</strong>　"
      "<label><input type=\"checkbox\" id=\"print-class\" checked> クラスのまとめ</label>"
      "<label><input type=\"checkbox\" id=\"print-learners\" checked> 児童ごとのページ</label>"
      "<label><input type=\"checkbox\" id=\"print-sheets\" checked> 練習プリント</label>"
      "<p class=\"note\">一覧の「印刷」に印をつけると、その児童だけを印刷します（印がなければ全員）。</p></div>\n";
  // Chosen learners: a learner without a mark is left out once any is marked.
  out += "<style>@media print {\n";
  // One rule per learner, with two conditions: some box under .pick is ticked, and this learner's
  // is not. With only pick-2 ticked, the rules for 1 and 3 match and hide .of-1 and .of-3. With
  // none ticked the first condition fails everywhere, so all are printed. The i + 1 has to agree
  // with the numbering in ofLearner.
  for (size_t i = 0; i < report.learners.size(); ++i)
    out += "body:has(.pick input:checked):has(#pick-" + std::to_string(i + 1) + ":not(:checked)) ." + ofLearner(i) +
           " { display: none; }\n";
  out += "}</style>\n";
}

}  // namespace

std::string reportHtml(const ClassReport& report, const std::string& today) {
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"ja\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>ひき算の診断 クラスの記録</title>\n<style>" +
      std::string(Style) + ColumnProblemStyle + "</style>\n</head>\n<body>\n";
  printControls(out, report);
  // dayText hands back anything that is no date unchanged, so its result is escaped like other
  // outside text.
  out += "<section class=\"class-page\">\n<header><h1>ひき算の診断 クラスの記録</h1>\n<p class=\"note\">" +
         htmlEscaped(dayText(today)) + " 作成、児童 " + number(static_cast<int>(report.learners.size())) +
         " 名</p></header>\n";
  classPage(out, report, today);
  out += "</section>\n";
  // The same index goes to both writers, so a learner's page and sheets can carry the same print
  // class and are shown or hidden together.
  for (size_t i = 0; i < report.learners.size(); ++i) {
    learnerPage(out, report.learners[i], i);
    practiceSheetPages(out, report.learners[i], i, today);
  }
  out += "</body>\n</html>\n";
  return out;
}
