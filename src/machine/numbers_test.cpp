/*
 * Checks how numbers are printed, parsed, rounded and put through the extended arithmetic, mostly
 * by tables pairing an input with its expected result. The arithmetic is also swept over ranges of
 * quotients. The functions under test keep no state between calls and no machine is started, so
 * the tests may run in any order.
 */
#include "machine/numbers.h"

#include <gtest/gtest.h>

#include <cmath>

#include "machine/machine.h"

using namespace machine;

namespace {

struct PrintCase {
  double value;
  const char* item;
};

TEST(NumbersTest, ItemsHaveSignPositionDigitsAndTrailingBlank) {
  const PrintCase cases[] = {
      {0, " 0 "},
      {-3, "-3 "},
      {85.0, " 85 "},
      {100, " 100 "},
      {-0.0, " 0 "},
      {2147483647.0, " 2147483647 "},
      {-32768, "-32768 "},
      {0.5, " .5 "},
      {-0.25, "-.25 "},
      {1.5, " 1.5 "},
      {12.75, " 12.75 "},
      {static_cast<double>(1.0f / 3.0f), " .3333333 "},
      {static_cast<double>(2.0f / 3.0f), " .6666667 "},
      {static_cast<double>(0.1f), " .1 "},
      {static_cast<double>(123.456f), " 123.456 "},
      {static_cast<double>(1234567.5f), " 1234568 "},
      {0.05, " .05 "},
      {0.001, " 1E-03 "},
      {0.00125, " 1.25E-03 "},
      {12345678.5, " 1.234568E+07 "},
      {-1.5e20, "-1.5E+20 "},
      {1e16, " 1E+16 "},
  };
  for (const PrintCase& c : cases) EXPECT_EQ(numberItem(c.value), Text::fromBytes(c.item)) << c.value;
}

TEST(NumbersTest, TextIsTheItemWithoutTrailingBlank) {
  EXPECT_EQ(numberText(7), Text(" 7"));
  EXPECT_EQ(numberText(-12), Text("-12"));
  EXPECT_EQ(numberText(0.5), Text(" .5"));
}

struct ValueCase {
  const char* text;
  double value;
};

// In "1e+" no digit follows the sign, so the exponent is left out and 1 remains. In "- 5" the
// blank stops the scan before any digit, which gives 0.
TEST(NumbersTest, TextValueTakesTheNumericPrefix) {
  const ValueCase cases[] = {
      {"", 0},       {"7", 7},       {"0", 0},       {"123", 123}, {"  42", 42},   {"-5", -5},  {"+5", 5},
      {"12abc", 12}, {"abc", 0},     {"\r", 0},      {"\x1b", 0},  {"3.25", 3.25}, {".5", 0.5}, {"-.5", -0.5},
      {"1e3", 1000}, {"2E-2", 0.02}, {"1D2", 100},   {"1e", 1},    {"1e+", 1},     {"5 6", 5},  {"-", 0},
      {".", 0},      {"- 5", 0},     {"1.2.3", 1.2}, {"12,5", 12},
  };
  for (const ValueCase& c : cases)
    EXPECT_DOUBLE_EQ(textValue(Text::fromBytes(c.text)), c.value) << '"' << c.text << '"';
  // A full-width digit is no number.
  EXPECT_EQ(textValue("５"_sj), 0);
}

TEST(NumbersTest, RoundingToIntegers) {
  const struct {
    double value;
    int32_t nearest;
    int32_t floor;
  } cases[] = {
      {2.5, 2, 2},   {3.5, 4, 3},    {-2.5, -2, -3}, {-3.5, -4, -4}, {0.5, 0, 0}, {1.49, 1, 1},      {1.51, 2, 1},
      {-0.4, 0, -1}, {-1.6, -2, -2}, {7, 7, 7},      {-7, -7, -7},   {0, 0, 0},   {99.999, 100, 99},
  };
  // -0.4 has floor -1 and fraction 0.6, so the nearest is 0 while the integer part stays -1.
  for (const auto& c : cases) {
    EXPECT_EQ(roundHalfEven(c.value), c.nearest) << c.value;
    EXPECT_EQ(integerPart(c.value), c.floor) << c.value;
  }
}

TEST(NumbersTest, ExtendedScoreOutOfAHundred) {
  for (int64_t t = 0; t <= 100; ++t) {
    // For 53 and 59 the quotient's rounding error survives the multiplication: the product ends
    // just under the whole number and the floor takes it down by one.
    const int64_t expected = t == 53 ? 52 : t == 59 ? 58 : t;
    EXPECT_EQ(extendedFloorOfQuotientTimes(t, 100, 100), expected) << t;
  }
}

TEST(NumbersTest, ExtendedIsExactForEveryShorterTest) {
  // Both operands are non-negative, so the integer division on the expected side is an exact
  // floor.
  for (int64_t b = 1; b <= 99; ++b)
    for (int64_t t = 0; t <= b; ++t) ASSERT_EQ(extendedFloorOfQuotientTimes(t, b, 100), (100 * t) / b) << t << "/" << b;
}

TEST(NumbersTest, ExtendedSignsRoundDown) {
  EXPECT_EQ(extendedFloorOfQuotientTimes(-1, 3, 3), -1);  // 3 * (1/3) rounds back to exactly 1
  EXPECT_EQ(extendedFloorOfQuotientTimes(-1, 2, 3), -2);
  EXPECT_EQ(extendedFloorOfQuotientTimes(1, -2, 3), -2);
  EXPECT_EQ(extendedFloorOfQuotientTimes(-1, -2, 3), 1);
  // The magnitude comes out as 52 and a fraction, so rounding down gives -53.
  EXPECT_EQ(extendedFloorOfQuotientTimes(-53, 100, 100), -53);
  EXPECT_EQ(extendedFloorOfQuotientTimes(7, 2, 0), 0);
  // Exact quotients keep large products exact, through the high limb too.
  EXPECT_EQ(extendedFloorOfQuotientTimes(5, 5, 4000000000123), 4000000000123);
  EXPECT_EQ(extendedFloorOfQuotientTimes(1, 1, INT64_MAX), INT64_MAX);
  EXPECT_EQ(extendedFloorOfQuotientTimes(3, 4, (int64_t{1} << 62) + 4), 3 * (int64_t{1} << 60) + 3);
}

TEST(NumbersTest, ExtendedDivisionByZeroIsARuntimeError) {
  EXPECT_THROW(extendedFloorOfQuotientTimes(1, 0, 100), RuntimeError);
}

}  // namespace
