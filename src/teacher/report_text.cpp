/*
 * Turns values into the text that the page and the JSON show: escaped strings, problems, dates and
 * column names. Both escapers first pass their input through validUtf8 and then work byte by byte,
 * which suits UTF-8 because bytes of longer characters never equal an ASCII one. Dates go through
 * one strict parser, and each caller decides what to do when it finds none.
 */
#include "teacher/report_text.h"

#include <chrono>
#include <cstdio>

#include "machine/utf8.h"

using machine::validUtf8;

std::string htmlEscaped(std::string_view text) {
  std::string out;
  for (const char c : validUtf8(text)) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : validUtf8(text)) {
    // char may be signed, and the bytes of Japanese text would then be negative and be taken for
    // control characters below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

std::string problemText(const Subtraction& problem) {
  return std::to_string(problem.minuend) + "−" + std::to_string(problem.subtrahend);
}

namespace {

// "2024-12-21" as year, month and day; none for anything else.
std::optional<std::chrono::year_month_day> dateOf(const std::string& date) {
  const auto digits = [&](size_t from, size_t count) {
    int value = 0;
    for (size_t i = from; i < from + count; ++i) {
      if (date[i] < '0' || date[i] > '9') return -1;
      value = value * 10 + (date[i] - '0');
    }
    return value;
  };
  // The length is checked first because digits reads by position without a bounds check.
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || digits(0, 4) < 0) return std::nullopt;
  const int month = digits(5, 2), day = digits(8, 2);
  // A part that is not a number arrives as -1 and fails here too. The length of the month is not
  // checked: 30 February passes and dayText prints it.
  if (month < 1 || month > 12 || day < 1 || day > 31) return std::nullopt;
  return std::chrono::year_month_day(std::chrono::year(digits(0, 4)), std::chrono::month(static_cast<unsigned>(month)),
                                     std::chrono::day(static_cast<unsigned>(day)));
}

}  // namespace

std::string dayText(const std::string& date) {
  const auto d = dateOf(date);
  if (!d) return date;
  return std::to_string(static_cast<unsigned>(d->month())) + "月" + std::to_string(static_cast<unsigned>(d->day())) +
         "日";
}

std::optional<int> daysBetween(const std::string& from, const std::string& to) {
  const auto a = dateOf(from), b = dateOf(to);
  // ok() turns away days the month does not have, which the subtraction would otherwise roll into
  // the next month. The result is negative when `to` is the earlier day.
  if (!a || !b || !a->ok() || !b->ok()) return std::nullopt;
  return static_cast<int>((std::chrono::sys_days(*b) - std::chrono::sys_days(*a)).count());
}

const char* placeLabel(int column) {
  // Column 0 is the ones, matching the order in which digits are stored.
  static const char* const Labels[] = {"一の位", "十の位", "百の位"};
  return column >= 0 && column < 3 ? Labels[column] : "";
}
