#include "teacher/report_text.h"

#include <chrono>
#include <cstdio>

namespace {

// The length of the UTF-8 character starting at `i`, 0 when none starts there.
size_t characterLength(std::string_view text, size_t i) {
  const auto byte = static_cast<unsigned char>(text[i]);
  size_t length = 0;
  unsigned minimum = 0;
  if (byte < 0x80) return 1;
  if (byte >= 0xC2 && byte <= 0xDF) length = 2, minimum = 0x80;
  else if (byte >= 0xE0 && byte <= 0xEF) length = 3, minimum = 0x800;
  else if (byte >= 0xF0 && byte <= 0xF4) length = 4, minimum = 0x10000;
  else return 0;
  if (i + length > text.size()) return 0;
  unsigned code = byte & (0x7F >> length);
  for (size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) return 0;
    code = (code << 6) | (next & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string validUtf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const size_t length = characterLength(text, i);
    if (length == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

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
  if (date.size() != 10 || date[4] != '-' || date[7] != '-' || digits(0, 4) < 0) return std::nullopt;
  const int month = digits(5, 2), day = digits(8, 2);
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
  if (!a || !b || !a->ok() || !b->ok()) return std::nullopt;
  return static_cast<int>((std::chrono::sys_days(*b) - std::chrono::sys_days(*a)).count());
}

const char* placeLabel(int column) {
  static const char* const Labels[] = {"一の位", "十の位", "百の位"};
  return column >= 0 && column < 3 ? Labels[column] : "";
}
