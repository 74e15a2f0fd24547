// The text toolkit of the whole project: the case fold, the decimal writer and the
// one bounded text builder, the counted text (countedtext.h). Program folders and
// the platform's own files build every text with these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "countedtext.h"

namespace platform {

// a..z to A..Z, every other byte as it is (those above 127 included): how names,
// patterns, keys and level names compare with case ignored.
constexpr char FoldCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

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

}  // namespace platform
