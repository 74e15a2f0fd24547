// SPDX-License-Identifier: GPL-2.0-or-later
// The decimal writer and the NUL-ended builder of the text toolkit.
#include "text.h"

namespace platform {

DecimalText Decimal(long long value) {
    // Digits from the right, on the negative side so that the smallest number has
    // no positive counterpart to overflow into.
    char digits[20];
    int count = 0;
    long long rest = value < 0 ? value : -value;
    do {
        digits[count++] = static_cast<char>('0' - rest % 10);
        rest /= 10;
    } while (rest != 0);
    DecimalText text{};
    if (value < 0) text.Chars[text.Length++] = '-';
    while (count > 0) text.Chars[text.Length++] = digits[--count];
    return text;
}

TextBuffer MakeBuffer(char* data, std::size_t capacity) {
    data[0] = '\0';
    return TextBuffer{data, capacity, 0};
}

void Append(TextBuffer& buffer, std::string_view text) {
    for (char c : text) {
        if (buffer.Length + 1 >= buffer.Capacity) break;
        buffer.Data[buffer.Length++] = c;
    }
    buffer.Data[buffer.Length] = '\0';
}

void AppendDecimal(TextBuffer& buffer, long long value) { Append(buffer, Decimal(value).View()); }

void AppendShown(TextBuffer& buffer, std::string_view text) {
    for (char c : text) Append(buffer, static_cast<unsigned char>(c) < 32 || c == 127 ? "?" : std::string_view(&c, 1));
}

}  // namespace platform
