// SPDX-License-Identifier: GPL-2.0-or-later
// Number entry of the WAD picker: typing a number at a screen position. The value 0
// stands for "no number".
#pragma once

#include <cstdint>

namespace wadpicker {

// Moves the cursor to (column, row) and takes key codes until Enter, or until the
// digit just typed is the largest digit count. Codes 48..57 are digits: each is
// echoed at the cursor in the current colours and counts; every other code is
// ignored (Backspace erases nothing). Returns the number the digits spell, 0 when
// none were typed or it is past 32767. Called by ListWads at every page prompt and at the end of the
// list, with at most 3 digits, so the number is at most 999.
std::int16_t ReadNumber(std::uint8_t column, std::uint8_t row, std::int16_t largestDigitCount);

}  // namespace wadpicker
