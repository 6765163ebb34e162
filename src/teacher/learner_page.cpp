// A learner's page of the report, led by what the newest answers show, and
// the learner's practice sheet.
#include <algorithm>
#include <cstdio>

#include "teacher/practice_sheet.h"
#include "teacher/report_pages.h"
#include "teacher/report_text.h"

namespace report_pages {

namespace {

// Digits are stored ones first, so index 2 is the hundreds: {7, 1, 1} gives "117". A negative
// entry counts as 0 rather than being subtracted, and leading zeros vanish, so {5, 0, 0} gives
// "5".
std::string answerNumber(const Digits& ones) {
  return std::to_string(std::max(0, ones[2]) * 100 + std::max(0, ones[1]) * 10 + std::max(0, ones[0]));
}

// "352−127 を 235 としてしまう（正しい答えは 225）", from what the entry predicts.
std::string exampleText(const CatalogueEntry& entry) {
  const Subtraction& p = entry.example;
  // The result is plain text, and both callers pass it through htmlEscaped. The wrong and the
  // right number go through the same answerNumber, so they are written alike and can be compared
  // at a glance.
  return "例：" + problemText(p) + " を " + answerNumber(entry.predict(p)) + " としてしまう（正しい答えは " +
         answerNumber(correctDigits(p)) + "）";
}

// Needs at least one diagnosed session, because back() is called on the timeline. learnerPage
// ensures this by calling verdicts only when the timeline has sessions.
std::string whereText(const LearnerReport& l, const EntryVerdict& v) {
  // Two steps of indexing: an entry of the timeline holds the position of its session in
  // l.sessions, where the date and kind are kept. The two lists can differ in length, so a
  // timeline position must not be used on l.sessions directly.
  const auto& newest = l.sessions[l.timeline.sessions.back().session];
  if (v.sessionsPooled <= 1)
    return "最近の" + std::string(newest.kind == Session::Kind::Test ? "テスト" : "再出題") + "（" +
           dayText(newest.date) + "）";
  // Counts back from the newest session to the oldest one pooled: with 6 diagnosed sessions and 3
  // pooled, index 3 gives the date the range starts from. The pooled count must not exceed the
  // number of sessions, or the unsigned subtraction wraps round.
  return "最近の " + number(static_cast<int>(v.sessionsPooled)) + " 回（" +
         dayText(l.sessions[l.timeline.sessions[l.timeline.sessions.size() - v.sessionsPooled].session].date) +
         "から）";
}

// The scores of the tests in the order they were taken, with the line of the fireworks at 80.
void scorePlot(std::string& out, const LearnerReport& learner) {
  const auto tests = scoredTests(learner);
  out += "<h3>点数の移り変わり</h3>\n";
  // Returning here also protects what follows: with no tests, the size() - 1 in the x scale would
  // wrap round.
  if (tests.empty()) {
    out += "<p class=\"note\">最後まで終えたテストはまだありません。</p>\n";
    return;
  }
  // The margins leave a plot of 584 by 152 units: room on the left for the score labels and below
  // for the dates.
  const int width = 640, height = 200, left = 40, right = 16, top = 12, bottom = 36;
  const int plotWidth = width - left - right, plotHeight = height - top - bottom;
  // A single test is put in the middle, at 332, which also avoids dividing by zero. Otherwise the
  // tests are spread evenly by order, not by date: three tests stand at 40, 332 and 624.
  const auto x = [&](size_t i) {
    return tests.size() == 1 ? left + plotWidth / 2 : left + static_cast<int>(i * plotWidth / (tests.size() - 1));
  };
  // SVG counts y downwards, so the score is taken away from the bottom edge: 100 lands on 12, 80
  // on 43 and 0 on 164. Integer division rounds the height down to whole units.
  const auto y = [&](int score) { return top + plotHeight - score * plotHeight / 100; };
  out += "<svg viewBox=\"0 0 " + number(width) + " " + number(height) +
         "\" width=\"640\" height=\"200\" role=\"img\" aria-label=\"点数の移り変わり\">\n";
  // The grid is written before the scores because SVG paints in document order, so the curve and
  // its dots lie on top of the lines.
  for (const int score : {0, 50, 80, 100}) {
    const std::string dash = score == 80 ? " stroke-dasharray=\"5 4\"" : "";
    out += "<line x1=\"" + number(left) + "\" x2=\"" + number(width - right) + "\" y1=\"" + number(y(score)) +
           "\" y2=\"" + number(y(score)) + "\" stroke=\"" + (score == 80 ? "#c77" : "#ccc") + "\"" + dash + "/>\n";
    out += "<text x=\"" + number(left - 6) + "\" y=\"" + number(y(score) + 4) +
           "\" font-size=\"11\" text-anchor=\"end\">" + number(score) + "</text>\n";
  }
  // A polyline of one point shows no line. The circles below make a single test visible.
  std::string points;
  for (size_t i = 0; i < tests.size(); ++i) points += number(x(i)) + "," + number(y(tests[i]->score)) + " ";
  out += "<polyline fill=\"none\" stroke=\"#1a4e8a\" stroke-width=\"2\" points=\"" + points + "\"/>\n";
  // Rounds up to keep the dates to about ten: up to 10 tests are each labelled, 25 tests give a
  // step of 3. The newest test gets its date even when it falls off the step, so the last two
  // labels can stand closer together.
  const size_t labelEvery = std::max<size_t>(1, (tests.size() + 9) / 10);
  for (size_t i = 0; i < tests.size(); ++i) {
    const Session& t = *tests[i];
    out += "<circle cx=\"" + number(x(i)) + "\" cy=\"" + number(y(t.score)) + "\" r=\"3.5\" fill=\"#1a4e8a\"><title>" +
           htmlEscaped(dayText(t.date)) + " " + number(t.score) + "点</title></circle>\n";
    if (i % labelEvery == 0 || i + 1 == tests.size())
      out += "<text x=\"" + number(x(i)) + "\" y=\"" + number(height - bottom + 16) +
             "\" font-size=\"10\" text-anchor=\"middle\">" + htmlEscaped(dayText(t.date)) + "</text>\n";
  }
  // Uses the same y scale as the dashed line, lifted by 4 units so that the text sits just above
  // it. The right end is free of the axis numbers, which stand on the left.
  out += "<text x=\"" + number(width - right) + "\" y=\"" + number(y(80) - 4) +
         "\" font-size=\"10\" text-anchor=\"end\" fill=\"#a55\">80点（花火）</text>\n</svg>\n";
}

// Wrong first digits by kind of problem and column, each cell darker the more go wrong.
void digitMap(std::string& out, const Diagnosis& d) {
  out += "<h3>まちがえた数字（問題の種類と位）</h3>\n";
  // Without any first digit there is nothing to share out, so a sentence replaces a map of empty
  // cells.
  if (d.digitsSeen == 0) {
    out += "<p class=\"note\">答えの記録がありません。</p>\n";
    return;
  }
  const int labelWidth = 220, cell = 120, rowHeight = 30, head = 24;
  // The height follows ProblemKindCount, so a further kind gets its row without a change here. The
  // last 4 units keep the bottom border inside the picture.
  const int width = labelWidth + 3 * cell, height = head + rowHeight * ProblemKindCount + 4;
  out += "<svg viewBox=\"0 0 " + number(width) + " " + number(height) + "\" width=\"" + number(width) + "\" height=\"" +
         number(height) + "\" role=\"img\" aria-label=\"まちがえた数字\">\n";
  for (int c = 0; c < 3; ++c) {
    // The ones stand on the right, as in the problem.
    const int x = labelWidth + (2 - c) * cell;
    out += "<text x=\"" + number(x + cell / 2) + "\" y=\"16\" font-size=\"12\" text-anchor=\"middle\">" +
           placeLabel(c) + "</text>\n";
  }
  // The kinds are walked by number and cast back for the label, so this relies on the ProblemKind
  // values running from 0 to ProblemKindCount - 1, the same numbers that index the two count
  // tables.
  for (int k = 0; k < ProblemKindCount; ++k) {
    const int y = head + k * rowHeight;
    out += "<text x=\"4\" y=\"" + number(y + 19) + "\" font-size=\"12\">" +
           problemKindLabel(static_cast<ProblemKind>(k)) + "</text>\n";
    for (int c = 0; c < 3; ++c) {
      // Both tables are indexed by kind and then by column with the ones at 0. Only the x position
      // is mirrored, never the index.
      const int seen = d.seenByKind[static_cast<size_t>(k)][static_cast<size_t>(c)];
      const int wrong = d.wrongByKind[static_cast<size_t>(k)][static_cast<size_t>(c)];
      const int x = labelWidth + (2 - c) * cell;
      // From white to a deep red as the share of wrong digits goes from 0 to a half and more.
      const int strength = seen == 0 ? 0 : std::min(255, wrong * 510 / seen);
      char colour[32];
      // Strength runs from 0 to 255, which keeps each channel within two hex digits. 1 wrong of 4
      // gives 510 / 4 = 127 and the colour #d89d97; from half wrong onwards it is 255 and the
      // colour #b03a2e.
      std::snprintf(colour, sizeof colour, "#%02x%02x%02x", 255 - strength * 79 / 255, 255 - strength * 197 / 255,
                    255 - strength * 209 / 255);
      // A cell without any digits is grey, not white, since white means digits were entered and
      // none, or hardly any, was wrong. The rectangle is a unit smaller on each side so that
      // neighbouring borders stay apart.
      out += "<rect x=\"" + number(x + 1) + "\" y=\"" + number(y + 1) + "\" width=\"" + number(cell - 2) +
             "\" height=\"" + number(rowHeight - 2) + "\" fill=\"" + (seen == 0 ? std::string("#f2f2f2") : colour) +
             "\" stroke=\"#bbb\"/>\n";
      const std::string label = seen == 0 ? "—" : number(wrong) + " / " + number(seen);
      // Dark cells get white text to stay readable. The change comes at about three wrong in ten:
      // 3 of 10 gives a strength of 153, just past the limit.
      out += "<text x=\"" + number(x + cell / 2) + "\" y=\"" + number(y + 19) +
             "\" font-size=\"12\" text-anchor=\"middle\"" + (strength > 150 ? " fill=\"#fff\"" : "") + ">" + label +
             "</text>\n";
    }
  }
  out += "</svg>\n<p class=\"note\">まちがえた数 / 最初に入力した数字の数。色が濃いほど多くまちがえています。</p>\n";
}

// The answer as the pupil first wrote it, hundreds first, every digit that differs from the right one marked.
std::string answerText(const Evidence& e) {
  const Digits right = correctDigits(e.problem);
  std::string text;
  // Runs from index 2 down to 0, because the digits are stored ones first but read hundreds first.
  for (int c = 2; c >= 0; --c) {
    const int digit = e.answer[static_cast<size_t>(c)];
    const std::string shown = digit == Unanswered ? "・" : digit == NotADigit ? "？" : number(digit);
    // A place left empty is shown as a dot but not marked, as nothing wrong was written there. A
    // key that is no digit does count as wrong: for 764−647, the first keys {5, NotADigit, 1}
    // print as 1, a marked ？ and a marked 5.
    const bool differs = digit != Unanswered && digit != right[static_cast<size_t>(c)];
    text += differs ? "<b class=\"mark\">" + shown + "</b>" : shown;
  }
  return text;
}

// The places where the first digits differ from the right ones, ones first.
std::string differingPlaces(const Evidence& e) {
  // Applies the same test as answerText, so the places named in the last column are the ones
  // marked in the answer. A change to one must be made in both.
  const Digits right = correctDigits(e.problem);
  std::string places;
  for (size_t c = 0; c < 3; ++c)
    if (e.answer[c] != Unanswered && e.answer[c] != right[c])
      places += (places.empty() ? "" : "、") + std::string(placeLabel(static_cast<int>(c)));
  // When no entered digit differs, the column of the evidence itself is named, so the cell is
  // never left blank.
  return places.empty() ? placeLabel(e.column) : places;
}

// Writes nothing at all for an empty list, so callers need not check before calling.
void examplesTable(std::string& out, const std::vector<Evidence>& examples) {
  if (examples.empty()) return;
  out += "<table><tr><th>日付</th><th>問題</th><th>児童の答え</th><th>正しい答え</th><th>ちがう位</th></tr>\n";
  for (const Evidence& e : examples)
    out += "<tr><td>" + htmlEscaped(dayText(e.date)) + "</td><td>" + problemText(e.problem) + "</td><td class=\"n\">" +
           answerText(e) + "</td><td class=\"n\">" + answerNumber(correctDigits(e.problem)) + "</td><td>" +
           differingPlaces(e) + "</td></tr>\n";
  out += "</table>\n";
}

// Serves both lasting errors and tendencies: the verdict only changes the style class, the heading
// and one added sentence.
void errorNow(std::string& out, const LearnerReport& l, const EntryVerdict& v) {
  const Finding& f = v.finding;
  // The finding must hold at least one entry. Several entries mean procedures the answers could
  // not tell apart; the heading and the descriptions cover them all, while the hint and the
  // practice advice come from the first alone.
  const CatalogueEntry& entry = *f.entries.front();
  const bool tendency = v.verdict == Verdict::Tendency;
  // The heading kept with what the error is, on one page.
  out += std::string("<div class=\"finding") + (tendency ? " tendency" : "") + "\"><div class=\"keep\"><h4>" +
         htmlEscaped(labels(f.entries)) + (tendency ? "（ときどき）" : "") + "</h4>\n";
  for (const CatalogueEntry* e : f.entries)
    out += "<p>" + htmlEscaped(e->doing) + "<br>" + htmlEscaped(exampleText(*e)) + "</p>\n";
  out += "</div>\n";
  // An opportunity is a place where the procedure would give a digit other than the right one, so
  // places where both agree say nothing and are left out of the share. 8 hits in 10 opportunities
  // means the wrong digit was written in 8 of those 10 places.
  out += "<p>" + htmlEscaped(whereText(l, v)) + "、この手順だと正しい答えとちがう数字になる " +
         number(f.opportunities) + " か所のうち " + number(f.hits) + " か所（" + percentText(f.hits, f.opportunities) +
         "）で、その数字を書いています。" +
         (tendency ? "いつもではありませんが、この手順でまちがえる傾向があります。" : "") + "</p>\n";
  // Both conditions matter: with one entry there is nothing to tell apart, and separating may be
  // unset, so it has to be tested before it is dereferenced.
  if (f.entries.size() > 1 && f.separating)
    out += "<p>どちらの手順かは、まだ見分けられません。たとえば " + problemText(*f.separating) +
           " をさせると見分けられます（下の確かめの問題）。</p>\n";
  out += "<p><strong>教え方のヒント：</strong>" + htmlEscaped(entry.hint) + "</p>\n";
  out +=
      "<p><strong>次に練習する問題：</strong>" + htmlEscaped(entry.practice) + "（練習プリントを印刷できます）</p>\n";
  examplesTable(out, f.examples);
  out += "</div>\n";
}

// Two errors taking turns from test to test: both are the pupil's way of going wrong now.
void switchingNow(std::string& out, const EntryVerdict& v) {
  // The number in the heading is the size of the alternating list, and each finding in that list
  // gets its own description, counts, hint and examples below.
  out += "<div class=\"finding switching\"><h4>日によって" + number(static_cast<int>(v.alternating.size())) +
         "つの手順を行き来しています</h4>\n<p>最近のテストでは、日によって次の手順が入れかわって見られます。"
         "どちらかがなおったのではなく、まだどちらの手順も使っています。</p>\n";
  for (const Finding& f : v.alternating) {
    const CatalogueEntry& entry = *f.entries.front();
    out += "<p><strong>" + htmlEscaped(labels(f.entries)) + "</strong><br>" + htmlEscaped(entry.doing) + "<br>" +
           htmlEscaped(exampleText(entry)) + "</p>\n";
    // The date comes from the first example, so a finding without examples has no day to name and
    // the sentence with its counts is left out.
    if (!f.examples.empty())
      out += "<p>" + htmlEscaped(dayText(f.examples.front().date)) +
             "のテストでは、この手順だと正しい答えとちがう数字になる " + number(f.opportunities) + " か所のうち " +
             number(f.hits) + " か所（" + percentText(f.hits, f.opportunities) + "）で、その数字を書いています。</p>\n";
    out += "<p><strong>教え方のヒント：</strong>" + htmlEscaped(entry.hint) + "</p>\n";
    examplesTable(out, f.examples);
  }
  out += "</div>\n";
}

// The errors the answers could not decide, and the problems that would.
void undecidedAndCheck(std::string& out, const Timeline& t) {
  const auto undecided = t.withVerdict(Verdict::Undecided);
  // Either part may be missing without the other. The block is left out only when both are, which
  // avoids an empty frame on the page.
  if (undecided.empty() && t.checkProblems.empty()) return;
  out += "<div class=\"block unsure\"><h3>まだ確かめられていないつまずき</h3>\n";
  if (!undecided.empty()) {
    out += "<p>次のまちがいは、ためす機会が少なく、あるかどうかわかりません：</p>\n<ul>\n";
    // An empty lastSeen means the error was never observed, so the number of opportunities is
    // given. Otherwise it was seen up to that day, and too few chances since then leave open
    // whether it is gone.
    for (const EntryVerdict* v : undecided)
      out +=
          "<li>" + htmlEscaped(v->finding.entries.front()->label) +
          (v->lastSeen.empty() ? "（ためす機会 " + number(v->finding.opportunities) + " か所）"
                               : "（" + dayText(v->lastSeen) +
                                     "までは見られました。その後はためす機会が少なく、なおったかどうかわかりません）") +
          "</li>\n";
    out += "</ul>\n";
  }
  if (!t.checkProblems.empty()) {
    out +=
        "<h4>確かめの問題</h4>\n<p "
        "class=\"note\">この問題をさせると、答えからどのまちがいか（またはまちがいがないか）がわかります。</p>\n<div "
        "class=\"grid\">";
    // Numbers start from 1 here and in the table head below. Both loops walk the same list in the
    // same order, which is what ties each answer column to its problem.
    for (size_t i = 0; i < t.checkProblems.size(); ++i)
      out += "<div><span class=\"no\">（" + number(static_cast<int>(i + 1)) + "）</span>" +
             columnProblemHtml(t.checkProblems[i], false) + "</div>";
    out += "</div>\n<table><tr><th>答えの見方</th>";
    for (size_t i = 0; i < t.checkProblems.size(); ++i) out += "<th>（" + number(static_cast<int>(i + 1)) + "）</th>";
    out += "</tr>\n<tr><td>正しい答え</td>";
    for (const Subtraction& p : t.checkProblems) out += "<td class=\"n\">" + answerNumber(correctDigits(p)) + "</td>";
    out += "</tr>\n";
    // One row per candidate error, holding the answer its procedure would give to each check
    // problem. The teacher finds the pupil's answers in a row to see which error is at work, or in
    // the row of right answers to see that none is.
    for (const CatalogueEntry* e : t.checked) {
      out += "<tr><td>" + htmlEscaped(e->label) + "</td>";
      // Every one of them writes a whole answer to each check problem.
      for (const Subtraction& p : t.checkProblems) out += "<td class=\"n\">" + answerNumber(e->predict(p)) + "</td>";
      out += "</tr>\n";
    }
    out += "</table>\n";
  }
  out += "</div>\n";
}

// Goes from the most pressing to the least certain: lasting errors, alternating ones, tendencies,
// those no longer seen, and last the undecided ones with their check problems.
void verdicts(std::string& out, const LearnerReport& l) {
  const Timeline& t = l.timeline;
  out += "<h3>いまのつまずき</h3>\n";
  const auto current = t.withVerdict(Verdict::Current), tendencies = t.withVerdict(Verdict::Tendency);
  const auto switching = t.withVerdict(Verdict::Switching);
  // The all-clear needs all three lists of present errors to be empty. If undecided errors remain,
  // a further sentence points to them, so that the page does not promise more than the answers
  // show.
  if (current.empty() && tendencies.empty() && switching.empty())
    out += "<p class=\"none\">最近のテストでは、決まった手順のまちがいは見られません。" +
           std::string(t.withVerdict(Verdict::Undecided).empty() ? ""
                                                                 : "ただし、下のつまずきはまだ確かめられていません。") +
           "</p>\n";
  for (const EntryVerdict* v : current) errorNow(out, l, *v);
  for (const EntryVerdict* v : switching) switchingNow(out, *v);
  for (const EntryVerdict* v : tendencies) errorNow(out, l, *v);

  // These errors are named with the last day they were seen, and without counts or hints, since
  // nothing needs practising for them now.
  const auto gone = t.withVerdict(Verdict::Gone);
  if (!gone.empty()) {
    out += "<div class=\"block\"><h3>見られなくなったつまずき</h3>\n";
    for (const EntryVerdict* v : gone)
      out += "<div class=\"gone\"><h4>" + htmlEscaped(v->finding.entries.front()->label) + "（" +
             htmlEscaped(dayText(v->lastSeen)) + "まで）</h4>\n<p>" + htmlEscaped(dayText(v->lastSeen)) +
             "まで見られましたが、その後の問題では、この手順の数字を書いていません。</p></div>\n";
    out += "</div>\n";
  }

  undecidedAndCheck(out, t);
}

const char* endingLabel(const Session& s) {
  switch (s.ending) {
    case Session::Ending::Completed: return "最後まで";
    case Session::Ending::Left: return "途中でやめた";
    case Session::Ending::Open: return "途中で終了";
  }
  // Reached only by a value that no case matches. The empty string keeps the result valid for the
  // callers, which append it to text.
  return "";
}

void sessionTable(std::string& out, const LearnerReport& learner) {
  if (learner.sessions.empty()) return;
  out +=
      "<h3>テストごとのようす</h3>\n<table><tr><th>日付</th><th>時刻</th><th>種類</th><th>点数</th><th>問題</th>"
      "<th>まちがえた数字</th><th>タイル図</th><th>終わり方</th><th>見られたつまずき</th></tr>\n";
  // Not every session need have a diagnosis, so the two lists are matched by the stored session
  // position and not by walking them in step.
  const auto& diagnosed = learner.timeline.sessions;
  for (size_t i = 0; i < learner.sessions.size(); ++i) {
    const Session& s = learner.sessions[i];
    // Whether records are kept matters only for a replay, so the flag is not looked at for a test.
    const char* kind = s.kind == Session::Kind::Test ? "テスト" : s.replayKeeps ? "再出題（記録を残す）" : "再出題";
    // A negative score stands for a session without a final score, such as a test left early, and
    // is shown as a dash so that it can't be mistaken for 0 points.
    out += "<tr><td class=\"t\">" + htmlEscaped(dayText(s.date)) + "</td><td class=\"t\">" + htmlEscaped(s.time) +
           "</td><td class=\"t\">" + kind + "</td><td class=\"n\">" + (s.score >= 0 ? number(s.score) : "—") +
           "</td><td class=\"n\">" + number(s.problemsShown) + "</td><td class=\"n\">" + number(s.wrongDigits) +
           "</td><td class=\"n\">" + number(s.tileRequests) + "</td><td>" + endingLabel(s) + "</td><td>";
    const auto d =
        std::find_if(diagnosed.begin(), diagnosed.end(), [&](const SessionDiagnosis& x) { return x.session == i; });
    // A session without a diagnosis keeps an empty last cell, while one that was diagnosed without
    // any finding says なし. The two must stay distinct: the first means not examined, the second
    // nothing found.
    if (d != diagnosed.end()) {
      std::string seen;
      for (const Finding& f : d->diagnosis.findings) {
        // Entries are compared by address, so both lists must point at the same catalogue objects;
        // a copied entry would not be found. The first entry stands for the whole finding.
        const bool appeared = std::find(d->appeared.begin(), d->appeared.end(), f.entries.front()) != d->appeared.end();
        // The first diagnosed session has nothing before it to compare with, so its findings are
        // not labelled as new.
        seen += (seen.empty() ? "" : "<br>") + htmlEscaped(labels(f.entries)) + (f.tendency ? "（ときどき）" : "") +
                (appeared && d != diagnosed.begin() ? " <span class=\"new\">新しい</span>" : "");
      }
      for (const CatalogueEntry* e : d->vanished)
        seen += (seen.empty() ? "" : "<br>") + std::string("<span class=\"fixed\">見られなくなった</span> ") +
                htmlEscaped(e->label);
      out += seen.empty() ? "なし" : seen;
    }
    out += "</td></tr>\n";
  }
  out += "</table>\n";
}

void slipsAndFacts(std::string& out, const LearnerReport& l) {
  const Timeline& t = l.timeline;
  int wrong = 0;
  // The total is summed over the diagnosed sessions, so it belongs to the same timeline as the
  // slips printed beside it.
  for (const SessionDiagnosis& d : t.sessions) wrong += d.diagnosis.wrongDigits;
  out += "<div class=\"block\"><h3>手順では説明できないまちがい</h3>\n<p>まちがえた数字 " + number(wrong) +
         " のうち、決まった手順で説明できないもの " + number(t.slips) + "。</p>\n";
  std::string facts;
  // A single miss may be chance, so a subtraction is listed from the second miss on.
  for (const FactMiss& f : t.facts)
    if (f.misses > 1)
      facts += (facts.empty() ? "" : "、") + number(f.top) + "−" + number(f.bottom) + "（" + number(f.misses) + "回）";
  out += facts.empty() ? "<p class=\"note\">くり下がりのあるひき算（13−7 "
                         "など）で、2回以上1ちがいにまちがえたものはありません。</p>\n"
                       : "<p>2回以上1ちがいにまちがえた、くり下がりのあるひき算：" + facts + "</p>\n";
  out += "</div>\n";
}

// What an old wrong-answer file tells: on which day which problem went wrong.
void earlierRecords(std::string& out, const LearnerReport& learner) {
  if (learner.earlierRecords.empty()) return;
  // The heading depends on whether there are logged sessions: beside them a note explains why
  // these records are not part of the diagnosis, while on a page without sessions the text above
  // has already said what the file can tell.
  if (learner.sessions.empty()) out += "<h3>誤答ファイルの記録</h3>\n";
  else
    out +=
        "<h3>誤答ファイルの記録（答えの記録より前）</h3>\n<p class=\"note\">書いた数字の記録がないので、診断には"
        "入っていません。</p>\n";
  out += "<table><tr><th>日付</th><th>まちがえた問題（回数）</th></tr>\n";
  size_t i = 0;
  const auto& records = learner.earlierRecords;
  // Each turn takes one run of records with the same date, and the inner loop moves the shared
  // index on. The first record always matches its own date, so every turn advances. Equal dates
  // must stand next to each other in the list, or a day would get several rows.
  while (i < records.size()) {
    const std::string& date = records[i].date;
    std::vector<std::pair<Subtraction, int>> problems;
    for (; i < records.size() && records[i].date == date; ++i) {
      const Subtraction& p = records[i].problem;
      // Repeats are found by comparing both numbers, and problems keep the order in which they
      // first occur: 764−647, 520−136, 764−647 on one day becomes 764−647（2）、520−136.
      auto same = std::find_if(problems.begin(), problems.end(), [&](const auto& q) {
        return q.first.minuend == p.minuend && q.first.subtrahend == p.subtrahend;
      });
      if (same == problems.end()) problems.emplace_back(p, 1);
      else ++same->second;
    }
    out += "<tr><td>" + htmlEscaped(dayText(date)) + "</td><td>";
    for (size_t k = 0; k < problems.size(); ++k)
      out += std::string(k ? "、" : "") + problemText(problems[k].first) +
             (problems[k].second > 1 ? "（" + number(problems[k].second) + "）" : "");
    out += "</td></tr>\n";
  }
  out += "</table>\n";
}

// 「（最近は 3月19日 に 92 点）」, or for a newest test not finished the day,
// how it ended, and the newest score before it.
std::string newestTestText(const LearnerReport& l) {
  const Session* newest = newestTest(l);
  // Without any test there is nothing to add, and the sentence in learnerPage goes on directly
  // with the number of problems.
  if (!newest) return "";
  if (newest->score >= 0)
    return "（最近は " + htmlEscaped(dayText(newest->date)) + " に " + number(newest->score) + " 点）";
  std::string text = "（最近は " + htmlEscaped(dayText(newest->date)) + "、" + endingLabel(*newest) + "、" +
                     number(newest->problemsShown) + " 問";
  // The last scored test is older than the newest one here, because the newest has no score. If
  // none was ever finished, only the unfinished one is mentioned.
  const auto tests = scoredTests(l);
  if (!tests.empty())
    text += "。最後まで終えたのは " + htmlEscaped(dayText(tests.back()->date)) + " に " + number(tests.back()->score) +
            " 点";
  return text + "）";
}

}  // namespace

void learnerPage(std::string& out, const LearnerReport& l, size_t index) {
  // The class from ofLearner is also put on this learner's practice sheets, which ties the pages
  // of one learner together. The index passed for both must therefore be the same.
  out += "<section class=\"learner " + ofLearner(index) + "\" id=\"" + anchor(index) + "\">\n<h2>" +
         learnerName(l.name, l.registerName) + "</h2>\n";
  // With no logged session there are no digits to diagnose, so the page holds just the old records
  // and ends early, leaving out plots and tables that would all be empty.
  if (l.sessions.empty()) {
    out += "<p>書いた数字の記録はありません。誤答ファイルから、まちがえた問題と日付だけがわかります。</p>\n";
    earlierRecords(out, l);
    out += "</section>\n";
    return;
  }
  out += "<p>テスト " + number(l.tests) + " 回" + newestTestText(l);
  out += "、問題 " + number(l.problems) + " 問、一回で正解 " + number(l.rightFirstTime) + " 問（" +
         percentText(l.rightFirstTime, l.problems) + "）</p>\n";
  // Sessions may exist without a single answer to diagnose. This check must come before verdicts,
  // whose helper whereText reads the last entry of the timeline.
  if (l.timeline.sessions.empty()) {
    out += "<p class=\"note\">まだ答えを入力した問題がありません。</p>\n";
  } else {
    verdicts(out, l);
    sessionTable(out, l);
  }
  scorePlot(out, l);
  digitMap(out, l.diagnosis);
  slipsAndFacts(out, l);
  earlierRecords(out, l);
  out += "</section>\n";
}

void practiceSheetPages(std::string& out, const LearnerReport& l, size_t index, const std::string& today) {
  const auto aims = errorsNow(l.timeline);
  // A sheet is built around the present errors, so a learner without any gets no pages.
  if (aims.empty()) return;
  // Built once and used for both pages below, so the answers on the key belong to the very
  // problems the pupil was given.
  const PracticeSheet sheet = practiceSheet(l.name, today, aims);
  const auto page = [&](bool key) {
    out += "<section class=\"sheet-page " + ofLearner(index) + "\">\n<div class=\"sheet-head\"><h2>" +
           std::string(key ? "練習プリントの答え" : "練習プリント") + "</h2><span>" + htmlEscaped(dayText(today)) +
           "　なまえ　" + learnerName(l.name, l.registerName) + "</span></div>\n";
    // The pupil's page opens with a worked example. The errors aimed at are named only on the
    // answer page, which is meant for the teacher.
    if (!key) {
      out += "<div class=\"worked\">" + workedProblemHtml(sheet.worked) + "<p>れい：" +
             htmlEscaped(workedWords(sheet.worked)) + "</p></div>\n";
    } else {
      out += "<p class=\"note\">ねらい：" + htmlEscaped(labels(aims)) + "</p>\n";
    }
    out += "<div class=\"grid\">";
    for (size_t i = 0; i < sheet.problems.size(); ++i)
      out += "<div><span class=\"no\">（" + number(static_cast<int>(i + 1)) + "）</span>" +
             columnProblemHtml(sheet.problems[i], key) + "</div>";
    out += "</div>\n</section>\n";
  };
  // The pupil's page comes first and its answers follow as a section of their own, so the two can
  // be handed out separately.
  page(false);
  page(true);
}

}  // namespace report_pages
