// The number forms and the arithmetic of the old run time, in one place.
#pragma once

#include <cstdint>

#include "machine/sjis.h"

namespace machine {

// A number as PRINT writes it: sign position (blank or "-"), digits, one
// trailing blank. A whole-valued real prints like an integer.
Text numberItem(double value);
// A number converted to a string value: sign position and digits, no trailing blank.
Text numberText(double value);
// The value of the number the text begins with; 0 when it begins with none.
double textValue(const Text& text);

// Real to integer: nearest, halves to even.
int32_t roundHalfEven(double value);
// The largest integer not above the value.
int32_t integerPart(double value);

// floor((a / b) * c) with each of the three operations done as the old run time
// did them: 80-bit extended precision, a 64-bit significand rounded to nearest.
// Gives the same result on every host, whatever its long double is.
int64_t extendedFloorOfQuotientTimes(int64_t a, int64_t b, int64_t c);

}  // namespace machine
