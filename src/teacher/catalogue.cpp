#include "teacher/catalogue.h"

#include <cstdlib>

namespace {

struct Columns {
  Digits top{}, bottom{};
  std::array<bool, 3> blank{};  // the subtrahend has no digit there
};

Columns columnsOf(const Subtraction& problem) {
  Columns columns;
  int m = problem.minuend, s = problem.subtrahend;
  for (size_t c = 0; c < 3; ++c) {
    columns.top[c] = m % 10;
    columns.bottom[c] = s % 10;
    columns.blank[c] = c > 0 && s == 0;
    m /= 10;
    s /= 10;
  }
  return columns;
}

bool acrossZero(const Columns& x) { return x.top[0] < x.bottom[0] && x.top[1] == 0; }

// The right decrease after column c borrowed: a 0 in the tens becomes 9 and
// the hundreds lend.
void lend(Digits& top, size_t c) {
  if (c == 0 && top[1] == 0) {
    top[1] = 9;
    --top[2];
  } else if (c < 2) {
    --top[c + 1];
  }
}

// The right procedure, column by column; `tops` gets each column's top digit
// as it stood when the column was done.
Digits workedRight(const Subtraction& problem, Digits* tops = nullptr) {
  Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) {
    if (tops) (*tops)[c] = x.top[c];
    if (x.top[c] >= x.bottom[c]) {
      d[c] = x.top[c] - x.bottom[c];
    } else {
      d[c] = x.top[c] + 10 - x.bottom[c];
      lend(x.top, c);
    }
  }
  return d;
}

Digits smallerFromLarger(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) d[c] = std::abs(x.top[c] - x.bottom[c]);
  return d;
}

Digits borrowNoDecrement(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) d[c] = x.top[c] - x.bottom[c] + (x.top[c] < x.bottom[c] ? 10 : 0);
  return d;
}

Digits zeroInsteadOfBorrow(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) d[c] = x.top[c] < x.bottom[c] ? 0 : x.top[c] - x.bottom[c];
  return d;
}

Digits borrowFromZero(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  if (!acrossZero(x)) return workedRight(problem);
  return {x.top[0] + 10 - x.bottom[0], 9 - x.bottom[1], x.top[2] - x.bottom[2]};
}

// Across a tens 0 the 0 stays 0 and the tens are done from it by the right
// rule; `hundredsLent` is what the hundreds lost to the ones' borrow.
Digits tensLeftAtZero(const Columns& x, int hundredsLent) {
  const int tens = x.bottom[1] == 0 ? 0 : 10 - x.bottom[1];
  const int tensLent = x.bottom[1] == 0 ? 0 : 1;
  return {x.top[0] + 10 - x.bottom[0], tens, x.top[2] - hundredsLent - tensLent - x.bottom[2]};
}

Digits stopsBorrowAtZero(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  return acrossZero(x) ? tensLeftAtZero(x, 0) : workedRight(problem);
}

Digits borrowAcrossZero(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  return acrossZero(x) ? tensLeftAtZero(x, 1) : workedRight(problem);
}

// 0 - N with N > 0, where the top is 0 after any decrease: the pupil writes
// `written(N)` and does not borrow.
template <int (*written)(int)>
Digits zeroMinusN(const Subtraction& problem) {
  Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) {
    if (x.top[c] == 0 && x.bottom[c] > 0) {
      d[c] = written(x.bottom[c]);
    } else if (x.top[c] >= x.bottom[c]) {
      d[c] = x.top[c] - x.bottom[c];
    } else {
      d[c] = x.top[c] + 10 - x.bottom[c];
      lend(x.top, c);
    }
  }
  return d;
}
int itself(int n) { return n; }
int zero(int) { return 0; }

Digits nMinusZeroIsZero(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  Digits d = workedRight(problem);
  for (size_t c = 0; c < 3; ++c)
    if (!x.blank[c] && x.bottom[c] == 0 && x.top[c] > 0) d[c] = 0;
  return d;
}

Digits borrowOnceThenSmallerFromLarger(const Subtraction& problem) {
  Columns x = columnsOf(problem);
  Digits d{};
  bool borrowed = false;
  for (size_t c = 0; c < 3; ++c) {
    if (x.top[c] >= x.bottom[c]) {
      d[c] = x.top[c] - x.bottom[c];
    } else if (!borrowed) {
      d[c] = x.top[c] + 10 - x.bottom[c];
      lend(x.top, c);
      borrowed = true;
    } else {
      d[c] = std::abs(x.top[c] - x.bottom[c]);
    }
  }
  return d;
}

}  // namespace

const std::vector<CatalogueEntry>& catalogue() {
  static const std::vector<CatalogueEntry> entries = {
      {"smaller-from-larger", "大きい数から小さい数をひく", "くり下がりのある問題（例 352−127、541−263）",
       smallerFromLarger},
      {"borrow-no-decrement", "くり下げても上の位をへらさない",
       "くり下がりのある問題で、かした位を1へらすところ（例 352−127）", borrowNoDecrement},
      {"zero-instead-of-borrow", "ひけない位に0を書く", "くり下がりのある問題（例 352−127、541−263）",
       zeroInsteadOfBorrow},
      {"borrow-from-zero", "0を9にしても百の位をへらさない", "十の位が0の数からくり下がる問題（例 403−158）",
       borrowFromZero},
      {"stops-borrow-at-zero", "0からはくり下げない", "十の位が0の数からくり下がる問題（例 403−158、605−237）",
       stopsBorrowAtZero},
      {"borrow-across-zero", "0をとばして百の位からくり下げる", "十の位が0の数からくり下がる問題（例 605−237）",
       borrowAcrossZero},
      {"zero-minus-n-is-n", "0−Nを Nとする", "上の位に0がある問題（例 507−123、640−215）", zeroMinusN<itself>},
      {"zero-minus-n-is-zero", "0−Nを0とする", "上の位に0がある問題（例 507−123、640−215）", zeroMinusN<zero>},
      {"n-minus-zero-is-zero", "N−0を0とする", "ひく数に0がある問題（例 486−203、759−120）", nMinusZeroIsZero},
      {"borrow-once-then-smaller-from-larger", "1回目だけくり下げる", "くり下がりが2回ある問題（例 532−276）",
       borrowOnceThenSmallerFromLarger},
  };
  return entries;
}

const CatalogueEntry* catalogueEntry(const std::string& id) {
  for (const CatalogueEntry& entry : catalogue())
    if (id == entry.id) return &entry;
  return nullptr;
}

Digits correctDigits(const Subtraction& problem) { return workedRight(problem); }

bool isPrediction(int digit) { return digit >= 0 && digit <= 9; }

ProblemKind problemKind(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  const bool onesBorrow = x.top[0] < x.bottom[0];
  if (onesBorrow && x.top[1] == 0) return ProblemKind::AcrossZero;
  const bool tensBorrow = x.top[1] - (onesBorrow ? 1 : 0) < x.bottom[1];
  if (onesBorrow) return tensBorrow ? ProblemKind::BothBorrow : ProblemKind::OnesBorrow;
  return tensBorrow ? ProblemKind::TensBorrow : ProblemKind::NoBorrow;
}

const char* problemKindLabel(ProblemKind kind) {
  switch (kind) {
    case ProblemKind::NoBorrow: return "くり下がりなし";
    case ProblemKind::OnesBorrow: return "一の位でくり下がり";
    case ProblemKind::TensBorrow: return "十の位でくり下がり";
    case ProblemKind::BothBorrow: return "一の位と十の位でくり下がり";
    case ProblemKind::AcrossZero: return "十の位の0をこえてくり下がり";
  }
  return "";
}

BorrowFact borrowFact(const Subtraction& problem, int column) {
  Digits tops{};
  workedRight(problem, &tops);
  const Columns x = columnsOf(problem);
  const auto c = static_cast<size_t>(column);
  if (tops[c] >= x.bottom[c]) return {};
  return {true, tops[c] + 10, x.bottom[c]};
}
