#include "machine/numbers.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "machine/plain_text.h"
#include "machine/run_time.h"

namespace machine {

namespace {

// Values of this size or more no longer print digit by digit, like a single.
constexpr double WholeDigitsLimit = 1e15;
constexpr int SingleDigits = 7;

std::string digitsOfWhole(double magnitude) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.0f", magnitude);
  return buffer;
}

// A non-whole or very large value as a single prints: 7 significant digits,
// trailing zeros dropped, no "0" before the point, exponent form outside
// 0.01 <= |x| < 10^7.
std::string digitsOfSingle(double magnitude) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", SingleDigits - 1, magnitude);
  // buffer: d.dddddde[+-]xx
  std::string mantissa;
  mantissa += buffer[0];
  for (int i = 2; i < SingleDigits + 1; ++i) mantissa += buffer[i];
  const int exponent = std::atoi(buffer + SingleDigits + 2);
  while (mantissa.size() > 1 && mantissa.back() == '0') mantissa.pop_back();

  if (exponent >= -2 && exponent < SingleDigits) {
    if (exponent < 0) return std::string(".").append(static_cast<size_t>(-exponent - 1), '0').append(mantissa);
    const size_t whole = static_cast<size_t>(exponent) + 1;
    if (mantissa.size() <= whole) return mantissa + std::string(whole - mantissa.size(), '0');
    return mantissa.substr(0, whole) + "." + mantissa.substr(whole);
  }
  std::string out = mantissa.substr(0, 1);
  if (mantissa.size() > 1) out.append(".").append(mantissa, 1, std::string::npos);
  char tail[16];
  std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', exponent < 0 ? -exponent : exponent);
  return out + tail;
}

// --- 64-bit-significand arithmetic --------------------------------------------

// A positive value m * 2^e with the top bit of m set.
struct Extended {
  uint64_t significand = 0;
  int exponent = 0;
};

constexpr uint64_t TopBit = uint64_t{1} << 63;

int bitLength(uint64_t value) {
  int length = 0;
  while (value) {
    ++length;
    value >>= 1;
  }
  return length;
}

// Rounds to nearest, ties to even, given the bit after the significand and
// whether anything below it is set.
Extended roundNearestEven(Extended value, bool roundBit, bool sticky) {
  if (roundBit && (sticky || (value.significand & 1))) {
    ++value.significand;
    if (value.significand == 0) {
      value.significand = TopBit;
      ++value.exponent;
    }
  }
  return value;
}

// n / d for positive n and d below 2^63, by long division one bit at a time.
Extended quotient(uint64_t n, uint64_t d) {
  uint64_t whole = n / d;
  uint64_t remainder = n % d;
  Extended q;
  q.significand = whole;
  int bits = bitLength(whole);
  q.exponent = 0;
  // Append fraction bits until 64 significant bits stand; leading zero bits of a
  // quotient below 1 only move the exponent.
  while (bits < 64) {
    remainder <<= 1;
    const bool bit = remainder >= d;
    if (bit) remainder -= d;
    q.significand = (q.significand << 1) | (bit ? 1 : 0);
    --q.exponent;
    if (q.significand) ++bits;
  }
  remainder <<= 1;
  const bool roundBit = remainder >= d;
  if (roundBit) remainder -= d;
  return roundNearestEven(q, roundBit, remainder != 0);
}

// x * c for a positive c below 2^63: the 128-bit product in two 64-bit limbs,
// then rounded back to 64 significant bits.
Extended product(Extended x, uint64_t c) {
  const uint64_t mask = 0xffffffffu;
  const uint64_t a0 = x.significand & mask, a1 = x.significand >> 32;
  const uint64_t b0 = c & mask, b1 = c >> 32;
  const uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  const uint64_t middle = (p00 >> 32) + (p01 & mask) + (p10 & mask);
  uint64_t low = (p00 & mask) | (middle << 32);
  uint64_t high = p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32);

  Extended result;
  if (high == 0) {
    // At most 64 bits: exact after normalising.
    const int shift = 64 - bitLength(low);
    result.significand = low << shift;
    result.exponent = x.exponent - shift;
    return result;
  }
  const int shift = bitLength(high);  // bits of `low` to drop, 1 to 63
  result.significand = (high << (64 - shift)) | (low >> shift);
  result.exponent = x.exponent + shift;
  const uint64_t dropped = low << (64 - shift);
  return roundNearestEven(result, (dropped & TopBit) != 0, (dropped << 1) != 0);
}

uint64_t magnitudeOf(int64_t value) {
  return value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

Text numberText(double value) {
  // Not the old run time's numbers, but never worth a crash.
  if (std::isnan(value)) return Text(" NaN");
  if (std::isinf(value)) return value < 0 ? Text("-Inf") : Text(" Inf");
  const double magnitude = std::fabs(value);
  const bool whole = magnitude < WholeDigitsLimit && magnitude == std::floor(magnitude);
  std::string digits = whole ? digitsOfWhole(magnitude) : digitsOfSingle(magnitude);
  // -0 prints as 0.
  const bool negative = value < 0 && digits != "0";
  return Text::fromBytes((negative ? "-" : " ") + digits);
}

Text numberItem(double value) { return numberText(value) + Text(" "); }

double textValue(const Text& text) {
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  const size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  size_t digits = 0;
  while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && isDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return 0;
  // An exponent counts only when digits follow its letter (and sign).
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && isDigit(text[j])) {
      while (j < text.size() && isDigit(text[j])) ++j;
      i = j;
    }
  }
  std::string number(text.bytes().substr(start, i - start));
  for (char& c : number)
    if (c == 'D' || c == 'd') c = 'E';
  return std::strtod(number.c_str(), nullptr);
}

int32_t roundHalfEven(double value) {
  if (std::isnan(value)) return 0;
  double rounded = std::floor(value);
  const double fraction = value - rounded;
  if (fraction > 0.5 || (fraction == 0.5 && std::fmod(rounded, 2.0) != 0)) rounded += 1;
  if (rounded >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (rounded <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(rounded);
}

int32_t integerPart(double value) {
  if (std::isnan(value)) return 0;
  const double floored = std::floor(value);
  if (floored >= 2147483647.0) return std::numeric_limits<int32_t>::max();
  if (floored <= -2147483648.0) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(floored);
}

int64_t extendedFloorOfQuotientTimes(int64_t a, int64_t b, int64_t c) {
  if (b == 0) runtimeError(RuntimeMessage::DivisionByZero);
  if (a == 0 || c == 0) return 0;
  const bool negative = ((a < 0) != (b < 0)) != (c < 0);
  const Extended x = product(quotient(magnitudeOf(a), magnitudeOf(b)), magnitudeOf(c));

  // The whole part of m * 2^e, and whether a fraction is left over.
  uint64_t whole = 0;
  bool fraction = false;
  if (x.exponent >= 0) {
    whole = x.significand;  // 2^63 or more: beyond every integer the program holds
  } else if (x.exponent > -64) {
    whole = x.significand >> -x.exponent;
    fraction = (x.significand << (64 + x.exponent)) != 0;
  } else {
    fraction = true;
  }
  const int64_t limit = std::numeric_limits<int64_t>::max();
  const int64_t magnitude = whole > static_cast<uint64_t>(limit) ? limit : static_cast<int64_t>(whole);
  // Rounding down: a negative value with a fraction goes one further from zero.
  return negative ? -magnitude - (fraction ? 1 : 0) : magnitude;
}

}  // namespace machine
