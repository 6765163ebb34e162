/*
 * Checks trimming and number reading against tables of inputs, printing the offending text in
 * quotes when a case fails, so that stray blanks show up.
 */
#include "machine/plain_text.h"

#include <gtest/gtest.h>

#include <utility>

using namespace machine;

namespace {

TEST(PlainTextTest, TrimmedLosesTheBlanksAtEitherEndOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"volume = 5", "volume = 5"}, {" \t volume\t\r", "volume"}, {"a b", "a b"}, {" \t\r ", ""}, {"", ""},
      {"\n5\n", "\n5\n"},  // a line has no line ends to lose
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(trimmed(text), expected) << '"' << text << '"';
}

// `value` is what the caller's variable holds afterwards: the number read, or the -1 it started
// with when the text is refused.
struct NumberCase {
  const char* text;
  bool read;
  int value;
};

TEST(PlainTextTest, AWholeNumberIsDecimalDigitsAlone) {
  const NumberCase cases[] = {
      {"0", true, 0},
      {"42", true, 42},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"2147483648", false, -1},  // past an int
      {"99999999999999999999", false, -1},
      {"", false, -1},
      {"-5", false, -1},
      {"-0", false, -1},
      {"+5", false, -1},
      {" 5", false, -1},
      {"5 ", false, -1},
      {"5x", false, -1},
      {"0x10", false, -1},
      {"1e3", false, -1},
      {"2.5", false, -1},
      {"５", false, -1},  // a full-width digit is no decimal digit
  };
  for (const NumberCase& c : cases) {
    // No accepted text can yield -1, since a minus sign is refused, so finding it afterwards
    // proves that a failed read wrote nothing.
    int value = -1;
    EXPECT_EQ(readWholeNumber(c.text, value), c.read) << '"' << c.text << '"';
    EXPECT_EQ(value, c.value) << '"' << c.text << '"';
  }
}

}  // namespace
