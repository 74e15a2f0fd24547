// SPDX-License-Identifier: GPL-2.0-or-later
// Number entry of the WAD picker. The digits typed are echoed and cannot be taken
// back; the number is built from them as they come.
#include "numberentry.h"

#include "console.h"
#include "keyboard.h"

namespace wadpicker {

namespace {

constexpr int TooBig = 32767;

}  // namespace

std::int16_t ReadNumber(std::uint8_t column, std::uint8_t row, std::int16_t largestDigitCount) {
    platform::GotoXY(column, row);
    int number = 0;
    int count = 0;
    for (;;) {
        std::uint8_t key = platform::ReadKey();
        if (key >= '0' && key <= '9') {
            platform::WriteChar(static_cast<char>(key));
            ++count;
            // Past the largest 16-bit number the entry stays "too big", which is no number.
            if (number <= TooBig) number = number * 10 + (key - '0');
            if (number > TooBig) number = TooBig + 1;
        }
        // The last allowed digit ends the entry as Enter would.
        if (count == largestDigitCount) key = platform::KeyEnter;
        if (key == platform::KeyEnter) break;
    }
    return number > TooBig ? 0 : static_cast<std::int16_t>(number);
}

}  // namespace wadpicker
