// SPDX-License-Identifier: GPL-2.0-or-later
// The text toolkit of the whole project: the case fold, the character classes, the
// decimal writer and the bounded text builders: the counted text (countedtext.h),
// which is also the stored form of the DOS records' texts, and, in the platform,
// TextBuffer for the NUL-ended texts the system calls take. Program folders and the
// platform's own files build every text with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "countedtext.h"

namespace platform {

// a..z to A..Z, every other byte as it is (those above 127 included): how names,
// patterns, keys and level names compare with case ignored.
constexpr char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
// True when two texts are the same with case ignored (FoldCase): a switch, a file name.
constexpr bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (FoldCase(a[i]) != FoldCase(b[i])) return false;
    }
    return true;
}

// An ASCII decimal digit; an ASCII letter or digit (the characters that names, hosts
// and values of runs may hold). Bytes above 127 are neither.
constexpr bool IsDigit(char c) { return c >= '0' && c <= '9'; }
constexpr bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c); }

// The decimal digits of a number, a minus sign before a negative one, no padding.
struct DecimalText {
    char Chars[20];  // "-9223372036854775808" is the longest
    std::uint8_t Length;
    std::string_view View() const { return std::string_view(Chars, Length); }
};
DecimalText Decimal(long long value);

// Appends the decimal digits of value to text, bounded to its capacity.
template <std::size_t N>
void AppendDecimal(CountedText<N>& text, long long value) {
    text.Append(Decimal(value).View());
}

// A bounded, NUL-ended text in a caller's array, for what the system calls and
// DOSBox take: paths and command lines of up to PathCapacity (files/filenames.h) and more
// bytes, past the 255 of a CountedText, which is no C string. What does not fit is
// cut; the text stays NUL-ended.
struct TextBuffer {
    char* Data;
    std::size_t Capacity;  // including the terminator
    std::size_t Length;
};
TextBuffer MakeBuffer(char* data, std::size_t capacity);
void Append(TextBuffer& buffer, std::string_view text);
void AppendDecimal(TextBuffer& buffer, long long value);
// Appends text with its control characters shown as "?".
void AppendShown(TextBuffer& buffer, std::string_view text);

}  // namespace platform
