/*
 * Checks a log line by splitting it at commas and testing its fields against the event it names,
 * and builds the header from the shared column names. isAnswerLogLine leads: field count, date,
 * time and kind come first, then the event's table row tells which later columns must be filled
 * and which must stay empty. isFilledAsTheDrillDoes judges the filled ones. The table and the
 * header are built once, on first use; nothing else is kept between calls.
 */
#include "files/answer_log_line.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "files/answer_log_format.h"

namespace F = AnswerLogFormat;

namespace {

using Columns = std::initializer_list<F::Column>;

// Bit n stands for column n, so Mode (4) and Interval (5) give 0x30. The 19 columns fit in 32
// bits; a column numbered 32 or more would need a wider type.
uint32_t mask(Columns columns) {
  uint32_t bits = 0;
  for (const F::Column column : columns) bits |= 1u << column;
  return bits;
}

// The columns each event fills, beside its date, time, event and kind.
struct EventColumns {
  const char* event;
  uint32_t columns;
};
const std::array<EventColumns, 6>& eventColumns() {
  using C = F::Column;
  static const std::array<EventColumns, 6> table = {{
      {F::Start, mask({C::Mode, C::Interval})},
      {F::Shown, mask({C::Problem, C::Minuend, C::Subtrahend})},
      {F::Key,
       mask({C::Problem, C::Minuend, C::Subtrahend, C::Ms, C::Place, C::Typed, C::Expected, C::Judged, C::AnswerMode})},
      {F::Tiles, mask({C::Problem, C::Minuend, C::Subtrahend, C::Ms, C::Place, C::AnswerMode})},
      {F::End, mask({C::Score, C::Problems, C::WrongDigits, C::TileRequests})},
      {F::Left, mask({C::Problem, C::Minuend, C::Subtrahend, C::Ms, C::Place, C::AnswerMode, C::Problems,
                      C::WrongDigits, C::TileRequests})},
  }};
  return table;
}

// Empty text fails, so a numeric column that an event fills cannot be blank unless its case allows
// it.
bool isDigits(std::string_view text, size_t most = 10) {
  if (text.empty() || text.size() > most) return false;
  for (const char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// Needs text that isDigits has passed and that fits an int; the callers here give at most four
// digits.
int numberOf(std::string_view digits) {
  int value = 0;
  for (const char c : digits) value = value * 10 + (c - '0');
  return value;
}

}  // namespace

bool isDrillDate(std::string_view text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  if (!isDigits(text.substr(0, 4)) || !isDigits(text.substr(5, 2)) || !isDigits(text.substr(8, 2))) return false;
  const int year = numberOf(text.substr(0, 4)), month = numberOf(text.substr(5, 2)), day = numberOf(text.substr(8, 2));
  // February has 29 days here because the table knows no year; the leap test below then refuses
  // 2023-02-29 and 1900-02-29 but keeps 2000-02-29.
  static constexpr int Days[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month < 1 || month > 12 || day < 1 || day > Days[month - 1]) return false;
  const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return !(month == 2 && day == 29 && !leap);
}

namespace {

bool isTime(std::string_view text) {
  if (text.size() != 8 || text[2] != ':' || text[5] != ':') return false;
  if (!isDigits(text.substr(0, 2)) || !isDigits(text.substr(3, 2)) || !isDigits(text.substr(6, 2))) return false;
  // A second of 60 passes, as in a leap second such as 23:59:60.
  return numberOf(text.substr(0, 2)) < 24 && numberOf(text.substr(3, 2)) < 60 && numberOf(text.substr(6, 2)) <= 60;
}

bool isOneOf(std::string_view text, std::initializer_list<const char*> words) {
  for (const char* word : words)
    if (text == word) return true;
  return false;
}

// A column the event fills, as the drill fills it.
bool isFilledAsTheDrillDoes(F::Column column, std::string_view value) {
  switch (column) {
    // Empty is allowed because only a replay has a mode.
    case F::Mode: return isOneOf(value, {"", F::ReplayAfresh, F::ReplayKeep});
    case F::Place: return isOneOf(value, {F::PlaceNames[0], F::PlaceNames[1], F::PlaceNames[2]});
    case F::Typed: return value == F::NotADigit || isDigits(value, 1);
    case F::Judged: return isOneOf(value, {F::Right, F::Wrong});
    case F::AnswerMode: return isOneOf(value, {F::NormalMode, F::TileMode});
    // One leading minus is stepped over, so -15 passes, while a lone minus or an empty value has
    // no digits left and fails.
    case F::Ms: return isDigits(value.substr(value.substr(0, 1) == "-" ? 1 : 0), 12);
    case F::Score: return value.empty() || isDigits(value, 4);  // a test with no problem shown has none
    default: return isDigits(value);
  }
}

}  // namespace

const std::string& answerLogHeader() {
  static const std::string header = [] {
    std::string line;
    for (size_t i = 0; i < F::ColumnNames.size(); ++i) line += (i > 0 ? "," : "") + std::string(F::ColumnNames[i]);
    return line;
  }();
  return header;
}

// Yields one field more than there are commas: an empty line gives one empty field, and a trailing
// comma gives an empty last one.
std::vector<std::string_view> answerLogFields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (size_t start = 0;;) {
    const size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

bool isAnswerLogLine(std::string_view line) {
  const std::vector<std::string_view> fields = answerLogFields(line);
  // The count is tested first because the indexing here and below relies on every column being
  // there.
  if (fields.size() != F::ColumnCount || !isDrillDate(fields[F::Date]) || !isTime(fields[F::Time])) return false;
  if (!isOneOf(fields[F::Kind], {F::TestKind, F::ReplayKind})) return false;
  for (const EventColumns& event : eventColumns()) {
    if (fields[F::Event] != event.event) continue;
    for (size_t column = F::Kind + 1; column < F::ColumnCount; ++column) {
      const bool filled = (event.columns >> column) & 1u;
      const std::string_view value = fields[column];
      // Strict both ways: an end line with a minuend fails just as a key line without one does.
      if (filled ? !isFilledAsTheDrillDoes(static_cast<F::Column>(column), value) : !value.empty()) return false;
    }
    return true;
  }
  return false;
}
