// SPDX-License-Identifier: GPL-2.0-or-later
// Counted text: the length-byte string of the DOS programs, in memory and on disk.
// One length byte, then N character bytes (code page 437) of which Length count.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

// A text of capacity N (1..255). The layout is exactly 1 + N bytes, so a record
// holding CountedText fields can be read and written as bytes. Bytes behind the
// significant text are kept as they are: an assignment writes only the new text
// and the length byte, as the DOS programs did.
//
// A length byte read from a file may be larger than N; every accessor treats it
// as N, so such a text is shown and used cut to its capacity while its bytes stay
// untouched until the text is assigned again.
template <std::size_t N>
struct CountedText {
    static_assert(N >= 1 && N <= 255, "a counted text holds 1 to 255 characters");

    std::uint8_t Length;  // number of significant characters, 0..N (larger values read as N)
    char Chars[N];        // code page 437 bytes; only the first Size() count

    static constexpr std::size_t Capacity = N;

    std::size_t Size() const { return Length > N ? N : Length; }
    bool Empty() const { return Size() == 0; }
    std::string_view View() const { return std::string_view(Chars, Size()); }
    char operator[](std::size_t i) const { return Chars[i]; }

    // Replace the text, cut to the capacity.
    void Assign(std::string_view text) {
        std::size_t n = text.size() < N ? text.size() : N;
        if (n) std::memmove(Chars, text.data(), n);
        Length = static_cast<std::uint8_t>(n);
    }
    // Append, bounded to the capacity: what does not fit is dropped.
    void Append(std::string_view text) {
        std::size_t have = Size();
        std::size_t room = N - have;
        std::size_t n = text.size() < room ? text.size() : room;
        if (n) std::memmove(Chars + have, text.data(), n);
        Length = static_cast<std::uint8_t>(have + n);
    }
    void AppendChar(char c) { Append(std::string_view(&c, 1)); }
    void Clear() { Length = 0; }
};

static_assert(sizeof(CountedText<1>) == 2);
static_assert(sizeof(CountedText<12>) == 13);
static_assert(sizeof(CountedText<20>) == 21);
static_assert(sizeof(CountedText<35>) == 36);
static_assert(sizeof(CountedText<50>) == 51);
static_assert(sizeof(CountedText<255>) == 256);
static_assert(alignof(CountedText<35>) == 1);

// The line type of typed entries and built texts.
using LineText = CountedText<255>;

}  // namespace platform
