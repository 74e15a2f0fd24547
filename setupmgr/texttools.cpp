// Small text tools of the setup manager.
#include "texttools.h"

namespace setupmgr {

LineText UpperText(std::string_view text) {
    LineText upper{};
    upper.Assign(text);
    for (std::size_t i = 0; i < upper.Size(); ++i) {
        const char c = upper.Chars[i];
        if (c >= 'a' && c <= 'z') upper.Chars[i] = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

CountedText<6> IntToText(std::int16_t value) {
    // Digits are built from the right; an int holds -32768 without overflow.
    char digits[6];
    int count = 0;
    int magnitude = value < 0 ? -static_cast<int>(value) : value;
    do {
        digits[count++] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);

    CountedText<6> text{};
    if (value < 0) text.AppendChar('-');
    while (count > 0) text.AppendChar(digits[--count]);
    return text;
}

}  // namespace setupmgr
