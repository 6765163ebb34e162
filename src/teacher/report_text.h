// Text helpers of the teacher's report: escaping for HTML and JSON, and the
// few names the pages and the JSON share.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "teacher/catalogue.h"

// For HTML text and attribute values alike.
std::string htmlEscaped(std::string_view text);
// A JSON string with its quotes.
std::string jsonString(std::string_view text);

// "352−127" with the minus sign of print.
std::string problemText(const Subtraction& problem);
// "2024-12-21" as a teacher writes it: 12月21日. Anything else as it stands.
std::string dayText(const std::string& date);
// Days from one such date to another; none where either is no date.
std::optional<int> daysBetween(const std::string& from, const std::string& to);
// The column's name for the teacher: 一の位, 十の位, 百の位.
const char* placeLabel(int column);
