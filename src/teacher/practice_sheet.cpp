/*
 * Picks three-digit subtractions on which a pupil's errors lead to a wrong answer, and renders
 * subtractions as HTML tables. practiceSheet seeds a generator from learner and day, draws
 * candidates, and keeps those that goesWrong accepts for the aim whose turn it is. Both table
 * functions end in rows, where index 0 is the hundreds; workedProblemHtml borrows with index 0 as
 * the ones and flips its marks before passing them on.
 */
#include "teacher/practice_sheet.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

namespace {

// FNV-1a: a seed that every host and standard library computes alike.
uint32_t seedOf(const std::string& learner, const std::string& day) {
  uint32_t hash = 2166136261u;
  // The newline keeps the parts apart: without it learner "1" on day "12" and learner "11" on day
  // "2" would share a seed.
  for (const char c : learner + '\n' + day) {
    // Where char is signed, a byte above 127 would otherwise be sign-extended and change the seed.
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return hash;
}

bool goesWrong(const CatalogueEntry& entry, const Subtraction& problem) {
  const Digits predicted = entry.predict(problem), right = correctDigits(problem);
  bool differs = false;
  for (size_t c = 0; c < 3; ++c) {
    if (!isPrediction(predicted[c])) return false;  // the sheet shows only what the error would write whole
    differs = differs || predicted[c] != right[c];
  }
  return differs;
}

std::string digitCell(int digit, const char* extra = "") {
  return std::string("<td class=\"d") + extra + "\">" + (digit < 0 ? "" : std::to_string(digit)) + "</td>";
}

// The digits of a number in three columns, hundreds first; -1 where it has none.
Digits columnsOf(int number, bool leadingZeros) {
  Digits d{};
  for (size_t c = 0; c < 3; ++c) {
    const int divisor = c == 0 ? 100 : c == 1 ? 10 : 1;
    d[c] = number / divisor % 10;
    // 405 - 398 = 7 gives -1, -1, 7. The ones are exempt, so a difference of 0 still shows its 0.
    if (!leadingZeros && number < divisor && c < 2) d[c] = -1;
  }
  return d;
}

std::string rows(const Subtraction& problem, bool answer, const Digits& crossed) {
  const Digits top = columnsOf(problem.minuend, true), bottom = columnsOf(problem.subtrahend, false);
  const int difference = problem.minuend - problem.subtrahend;
  const Digits result = answer ? columnsOf(difference, false) : Digits{-1, -1, -1};
  std::string html = "<tr><td class=\"s\"></td>";
  for (size_t c = 0; c < 3; ++c) html += digitCell(top[c], crossed[c] ? " x" : "");
  html += "</tr><tr><td class=\"s\">−</td>";
  for (const int d : bottom) html += digitCell(d);
  html += "</tr><tr class=\"a\"><td class=\"s\"></td>";
  for (const int d : result) html += digitCell(d, answer ? " r" : "");
  return html + "</tr>";
}

}  // namespace

const char* const ColumnProblemStyle = R"(
table.fs { border-collapse: collapse; width: auto; margin: 0 auto; font-size: 20pt; line-height: 1.15;
  font-variant-numeric: tabular-nums; }
table.fs td { border: none; padding: 0 2px; width: 1.05em; text-align: center; vertical-align: bottom; }
table.fs td.s { width: 0.9em; }
table.fs tr.a td { border-top: 2px solid #222; height: 1.25em; }
table.fs tr.a td.s { border-top: none; }
table.fs td.r { color: #b03a2e; }
table.fs td.x { text-decoration: line-through; text-decoration-color: #b03a2e; }
table.fs tr.m td { font-size: 10pt; color: #b03a2e; line-height: 1; height: 1em; }
)";

PracticeSheet practiceSheet(const std::string& learner, const std::string& day,
                            const std::vector<const CatalogueEntry*>& aims) {
  PracticeSheet sheet;
  if (aims.empty()) return sheet;
  sheet.worked = aims.front()->example;
  std::mt19937 random(seedOf(learner, day));
  size_t aim = 0;
  // The cap ends the search when an aim finds too few problems; the sheet then holds fewer than
  // PracticeProblems.
  for (int tries = 0; tries < 200000 && sheet.problems.size() < PracticeProblems; ++tries) {
    // Plain modulo on the generator's output, since the standard distributions may differ between
    // libraries. m is 101 to 999, so the next modulus is at least 1 and the subtrahend lies from
    // 100 to m - 1.
    const int m = 101 + static_cast<int>(random() % 899u);
    const Subtraction p{m, 100 + static_cast<int>(random() % static_cast<unsigned>(m - 100))};
    const bool seen = std::any_of(sheet.problems.begin(), sheet.problems.end(), [&](const Subtraction& q) {
      return q.minuend == p.minuend && q.subtrahend == p.subtrahend;
    });
    if (seen || (p.minuend == sheet.worked.minuend && p.subtrahend == sheet.worked.subtrahend)) continue;
    if (!goesWrong(*aims[aim], p)) continue;
    sheet.problems.push_back(p);
    // The turn passes only after a kept problem; with five aims the first two get three of the
    // twelve problems, the others two.
    aim = (aim + 1) % aims.size();
  }
  return sheet;
}

std::string columnProblemHtml(const Subtraction& problem, bool answer) {
  return "<table class=\"fs\">" + rows(problem, answer, {}) + "</table>";
}

std::string workedProblemHtml(const Subtraction& problem) {
  // The right procedure, ones first: which column is lent a 10, and what a
  // column that lends has left (a tens 0 is lent 10 by the hundreds and keeps 9).
  Digits top{problem.minuend % 10, problem.minuend / 10 % 10, problem.minuend / 100};
  const Digits bottom{problem.subtrahend % 10, problem.subtrahend / 10 % 10, problem.subtrahend / 100};
  std::array<bool, 3> lent{}, decreased{};
  for (size_t c = 0; c < 2; ++c) {
    // The tens are compared after their loan to the ones: in 532 - 276 they fall from 3 to 2,
    // which is below 7, so they borrow too.
    if (top[c] >= bottom[c]) continue;
    lent[c] = true;
    size_t from = c + 1;
    if (top[from] == 0 && from == 1) {
      // In 403 - 158 the hundreds drop to 3 and the tens become 10; the shared step below then
      // lends 1 to the ones and leaves 9.
      lent[1] = true;
      top[1] = 10;
      decreased[2] = true;
      --top[2];
    }
    decreased[from] = true;
    --top[from];
  }
  // Hundreds first, as written.
  std::string lentRow, leftRow;
  Digits crossed{};
  for (size_t c = 3; c-- > 0;) {
    lentRow += "<td>" + std::string(lent[c] ? "10" : "") + "</td>";
    leftRow += "<td>" + (decreased[c] ? std::to_string(top[c]) : std::string()) + "</td>";
    crossed[2 - c] = decreased[c];
  }
  return "<table class=\"fs\"><tr class=\"m\"><td class=\"s\"></td>" + lentRow +
         "</tr><tr class=\"m\"><td class=\"s\"></td>" + leftRow + "</tr>" + rows(problem, true, crossed) + "</table>";
}

std::string workedWords(const Subtraction& problem) {
  const int top[] = {problem.minuend % 10, problem.minuend / 10 % 10};
  const int bottom[] = {problem.subtrahend % 10, problem.subtrahend / 10 % 10};
  const bool onesBorrow = top[0] < bottom[0];
  // A loan alone can make the tens too small: in 352 - 157 they go from 5 to 4, below 5.
  const bool tensBorrow = top[1] - (onesBorrow ? 1 : 0) < bottom[1];
  if (onesBorrow && top[1] == 0)
    return "十の位が0なので、百の位から1かりて十の位を10にし、そこから1かりて一の位に10をたそう。十の位は9に、"
           "百の位は1小さくなるよ。";
  if (onesBorrow || tensBorrow)
    return "くり下げたら、かした位の数に／を引いて、1小さい数を上に書こう。かりた位には10を書こう。";
  // The size checks keep an absent digit from counting as a 0: 486 - 203 subtracts one in the
  // tens, 486 - 3 does not.
  const bool subtractsZero =
      (problem.subtrahend >= 10 && bottom[0] == 0) || (problem.subtrahend >= 100 && bottom[1] == 0);
  return std::string("どの位もくり下がりはないよ。上の数から下の数をそのままひこう。") +
         (subtractsZero ? "0をひいても、上の数はそのまま残るよ。" : "");
}
