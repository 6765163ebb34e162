/*
 * Trims lines and reads whole numbers byte by byte, keeping no state between calls; a line feed
 * does not count as a blank.
 */
#include "machine/plain_text.h"

#include <charconv>

namespace machine {

std::string trimmed(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t\r");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

bool readWholeNumber(std::string_view text, int& value) {
  // from_chars would take a minus sign too.
  if (text.empty() || !isDigit(text[0])) return false;
  int read = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
  // For "5x" the parse stops at the x, so `end` falls short.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  value = read;
  return true;
}

}  // namespace machine
