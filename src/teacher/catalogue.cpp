/*
 * Predicts, for a subtraction of up to three digits, what the right procedure writes and what a
 * pupil with a given systematic error writes instead. columnsOf splits both numbers into digits,
 * ones first, and each predictor works on its own copy, so none affects another. The table in
 * catalogue() ties each predictor to its teaching words. Problem kinds and borrow facts come from
 * the same digits, so they agree with the right procedure.
 */
#include "teacher/catalogue.h"

#include <cstdlib>

namespace {

struct Columns {
  Digits top{}, bottom{};
  std::array<bool, 3> blank{};  // the subtrahend has no digit there
};

// 352 gives top {2, 5, 3}. A 0 in the subtrahend's ones is a written digit, so column 0 is never
// blank; for 27 the hundreds are. Digits above the hundreds are dropped.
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
    // Nothing is done for the hundreds, which have no column to borrow from.
    --top[c + 1];
  }
}

// The right procedure, column by column; `tops` gets each column's top digit
// as it stood when the column was done.
Digits workedRight(const Subtraction& problem, Digits* tops = nullptr) {
  Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) {
    // Taken after the columns to the right have borrowed but before this one does: 403 - 158 gives
    // the tops 3, 9, 3 and the answer 245.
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

// 352 - 127 gives 5, 3, 2 from the ones up, so 235 instead of 225.
Digits smallerFromLarger(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) d[c] = std::abs(x.top[c] - x.bottom[c]);
  return d;
}

// 541 - 263 gives 388 instead of 278: both borrowing columns get their ten, but no column is made
// smaller.
Digits borrowNoDecrement(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) d[c] = x.top[c] - x.bottom[c] + (x.top[c] < x.bottom[c] ? 10 : 0);
  return d;
}

// 352 - 127 gives 230, with 0 in the ones and no decrease in the tens.
Digits zeroInsteadOfBorrow(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) d[c] = x.top[c] < x.bottom[c] ? 0 : x.top[c] - x.bottom[c];
  return d;
}

Digits borrowFromZero(const Subtraction& problem) {
  const Columns x = columnsOf(problem);
  if (!acrossZero(x)) return workedRight(problem);
  // 403 - 158 gives 345: the tens are worked from 9, but the hundreds stay 4.
  return {x.top[0] + 10 - x.bottom[0], 9 - x.bottom[1], x.top[2] - x.bottom[2]};
}

// Across a tens 0 the 0 stays 0 and the tens are done from it by the right
// rule; `hundredsLent` is what the hundreds lost to the ones' borrow.
Digits tensLeftAtZero(const Columns& x, int hundredsLent) {
  // For 403 - 158 the tens are 10 - 5 and take one from the hundreds. That leaves 255 when the
  // ones' borrow cost the hundreds nothing, 155 when it cost one. The hundreds can fall below 0,
  // as in 203 - 158 with hundredsLent 1, and isPrediction then rejects that digit.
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
  // 640 - 215 gives 435 with `itself` and 430 with `zero`; the right answer is 425.
  Columns x = columnsOf(problem);
  Digits d{};
  for (size_t c = 0; c < 3; ++c) {
    // Must come before the borrowing branch, which would also take 0 - N. As lend is not called
    // here, the next column keeps its top digit.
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
  // Only columns with a written 0 are changed afterwards: 486 - 203 turns from 283 into 203, while
  // 486 - 23 keeps its hundreds because nothing stands below them. The top digit tested is the
  // original one, before any decrease.
  Digits d = workedRight(problem);
  for (size_t c = 0; c < 3; ++c)
    if (!x.blank[c] && x.bottom[c] == 0 && x.top[c] > 0) d[c] = 0;
  return d;
}

// 532 - 276 gives 356: the ones borrow and leave 2 in the tens, where 2 - 7 is then written as 5
// without a second borrow.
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
  // Built on the first call and kept until the program ends, so pointers to entries stay good and
  // their distance from the first is their index, which the class page relies on.
  static const std::vector<CatalogueEntry> entries = {
      {"smaller-from-larger",
       "ひけない位で、下の数から上の数をひく",
       "上の数が小さくてひけない位で、くり下げずに下の数から上の数をひいてしまう（2−7を7−2として5と書く）。",
       "タイル図で、一の位の2こから7こはとれないことを確かめ、十の位の1本をばらして12こにしてからとらせる。",
       "一の位でくり下がる問題（例 352−127、641−235）",
       {352, 127},
       smallerFromLarger,
       Lesson::Borrowing},
      {"borrow-no-decrement",
       "くり下げた位を1へらさない",
       "となりの位から10をかりてくるが、かした位の数を1へらさずに計算してしまう。",
       "補助数字を書かせる：かした位の数に／を引いて1小さい数を上に書き、その数で次の位を計算させる。",
       "くり下がりが1回・2回ある問題（例 541−263、734−258）",
       {541, 263},
       borrowNoDecrement,
       Lesson::Borrowing},
      {"zero-instead-of-borrow",
       "ひけない位に0を書く",
       "上の数が小さくてひけない位に、くり下げずに0を書いてしまう。",
       "計算棒で、ひけないときは上の位から1たばかりて10本にばらせば、ひけることを見せる。",
       "一の位でくり下がる問題（例 352−127、463−148）",
       {352, 127},
       zeroInsteadOfBorrow,
       Lesson::Borrowing},
      {"borrow-from-zero",
       "十の位の0を9にするが、百の位をへらさない",
       "十の位が0の数からくり下げるとき、0を9にはするが、かしてくれた百の位を1へらさない。",
       "補助数字で、百の位の数を1へらし、十の位の0を10にしてから9にする順に書かせる。",
       "十の位が0の数からくり下がる問題（例 403−158、702−346）",
       {403, 158},
       borrowFromZero,
       Lesson::ZeroInTheTens},
      {"stops-borrow-at-zero",
       "十の位が0のとき、一の位だけに10をたす",
       "十の位が0の数からくり下げるとき、一の位に10をたすが、十の位の0も百の位もそのままにしてしまう。",
       "タイル図で、十の位に1本もないときは、百の位の1まいを10本にばらし、その1本を10こにばらす、と2回ばらすことを見せ"
       "る。",
       "十の位が0の数からくり下がる問題（例 403−158、805−267）",
       {403, 158},
       stopsBorrowAtZero,
       Lesson::ZeroInTheTens},
      {"borrow-across-zero",
       "十の位の0をとばして百の位からかりる",
       "十の位が0の数からくり下げるとき、0をとばして百の位から直接かり、十の位を0のままにしてしまう。",
       "補助数字で、百の位から十の位へ、十の位から一の位へと1つずつ順にかりること、十の位の0は9になることを書かせる。",
       "十の位が0の数からくり下がる問題（例 403−158、601−324）",
       {403, 158},
       borrowAcrossZero,
       Lesson::ZeroInTheTens},
      {"zero-minus-n-is-n",
       "0−3を3にしてしまう",
       "上の数が0の位で、下の数をそのまま答えに書いてしまう（0−3を3とする）。",
       "タイル図で、0こからは何もとれないことを確かめ、上の位から10かりて10−3にすることを見せる。",
       "上の数に0がある位でくり下がる問題（例 640−215、507−123）",
       {640, 215},
       zeroMinusN<itself>,
       Lesson::ZeroInAPlace},
      {"zero-minus-n-is-zero",
       "0−3を0にしてしまう",
       "上の数が0の位で、ひけないので答えに0を書いてしまう（0−3を0とする）。",
       "計算棒で、0本からはとれないので、上の位から1たばかりて10本にしてからとることを見せる。",
       "上の数に0がある位でくり下がる問題（例 507−123、830−415）",
       {640, 215},
       zeroMinusN<zero>,
       Lesson::ZeroInAPlace},
      {"n-minus-zero-is-zero",
       "5−0を0にしてしまう",
       "ひく数に0がある位で、答えに0を書いてしまう（5−0を0とする）。",
       "タイル図で、0こをとっても上の数はそのまま残ること（8−0＝8）を確かめる。",
       "ひく数に0がある問題（例 486−203、759−320）",
       {486, 203},
       nMinusZeroIsZero,
       Lesson::ZeroInAPlace},
      {"borrow-once-then-smaller-from-larger",
       "2回目のくり下がりで、下の数から上の数をひく",
       "くり下がりが2回ある問題で、1回目はできるが、2回目はくり下げずに下の数から上の数をひいてしまう。",
       "補助数字を位ごとに書かせ、十の位でも一の位と同じように上の位から10かりることを確かめる。",
       "くり下がりが2回ある問題（例 532−276、624−358）",
       {532, 276},
       borrowOnceThenSmallerFromLarger,
       Lesson::Borrowing},
  };
  return entries;
}

const char* lessonLabel(Lesson lesson) {
  switch (lesson) {
    case Lesson::Borrowing: return "くり下がりのしかた";
    case Lesson::ZeroInTheTens: return "十の位が0の数からのくり下がり";
    case Lesson::ZeroInAPlace: return "0のある位のひき算";
  }
  return "";
}

// Compares the text of the ids; an unknown one gives null, which callers must check.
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
  // Has to be decided before the tens: the right procedure turns this 0 into 9, so the tens cannot
  // borrow, though the test below would say they do.
  if (onesBorrow && x.top[1] == 0) return ProblemKind::AcrossZero;
  // The ones' borrow counts: in 541 - 263 the tens are 3 against 6, so both borrow.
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
  // `column` must be 0 to 2, ones first. The top is the digit after earlier borrows: 541 - 263
  // gives 13 - 6 for the tens, and 403 - 158 gives none there because 9 covers 5.
  if (tops[c] >= x.bottom[c]) return {};
  return {true, tops[c] + 10, x.bottom[c]};
}
