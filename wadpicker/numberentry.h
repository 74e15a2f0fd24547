// Number entry of the WAD picker: typing a number at a screen position, and the
// conversions from text to number behind it. The value 0 stands for "no number".
#pragma once

#include <cstdint>

#include "countedtext.h"

namespace wadpicker {

// Moves the cursor to (column, row) and takes key codes until Enter, or until the
// digit just typed is the largest digit count. Codes 48..57 are digits: each is
// echoed at the cursor in the current colours and kept; every other code is
// ignored (Backspace erases nothing). Returns TextToInt of the digits, 0 when none.
// Called by ListWads at every page prompt and at the end of the list.
std::int16_t ReadNumber(std::uint8_t column, std::uint8_t row, std::int16_t largestDigitCount);

// The text without blanks as a whole number from -32768 to 32767; 0 for a text
// holding a point or a comma, for one that is no number, and for one out of range.
// The range test is made on the number read, before it is truncated toward zero.
std::int16_t TextToInt(const LineText& text);

// The text without blanks as a decimal floating-point number (sign, digits with an
// optional point, optional exponent E or e); a comma counts as the point. 0 when the
// text is empty, holds anything else, or is out of the floating-point range.
double TextToReal(const LineText& text);

// The text with every blank (32) left out; tabs and other control bytes stay.
LineText StripBlanks(const LineText& text);

// True when low <= value <= high.
bool RealInRange(double low, double high, double value);

}  // namespace wadpicker
