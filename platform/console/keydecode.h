// SPDX-License-Identifier: GPL-2.0-or-later
// The key decoder: terminal bytes (escape sequences, UTF-8) to DOS key codes, one
// table matched by prefix with the lone-ESC rule explicit. The keyboard and its
// tests use it.
#pragma once

#include "private.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Result of decoding the front of a byte buffer.
struct KeyDecodeResult {
    int Consumed;             // bytes used from the front; 0 means "need more bytes"
    int CodeCount;            // 0 (swallowed sequence or dropped byte), 1 or 2 codes
    std::uint8_t Codes[2];    // the key codes produced
};
// Decodes one key from the front of bytes. When the bytes are a proper prefix of a
// sequence and more may follow, returns Consumed 0; with moreMayFollow false (the
// lone-ESC delay has passed, or the input ended) the prefix is decided as it stands
// (a lone ESC gives 27, a cut sequence is swallowed).
KeyDecodeResult DecodeKey(const std::uint8_t* bytes, std::size_t count, bool moreMayFollow);

// Empties the scripted queue and the decoder's buffers (StartConsoleForTests).
void KeyboardResetForTests();

}  // namespace platform
