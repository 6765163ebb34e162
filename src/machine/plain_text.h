// Lines of plain text that people write: the settings files, the scripts of a
// headless run, the answer log as a teacher may have edited it. One reading of
// a blank and of a whole number for all of them.
#pragma once

#include <string>
#include <string_view>

namespace machine {

// One of the decimal digits 0 to 9, whatever the locale.
constexpr bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The text without the blanks (spaces, tabs, carriage returns) at either end.
std::string trimmed(const std::string& text);

// A whole number written as decimal digits alone: no sign, no blank, nothing
// after it, and small enough for an int; false, with `value` untouched, for
// anything else.
bool readWholeNumber(std::string_view text, int& value);

}  // namespace machine
