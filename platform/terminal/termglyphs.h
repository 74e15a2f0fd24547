// SPDX-License-Identifier: GPL-2.0-or-later
// Code page 437 on a UTF-8 terminal: the glyph of each byte and, for key input, the
// byte of a typed character.
#pragma once

#include "private.h"

#include <cstdint>

namespace platform {

// Unicode code point of each code page 437 byte; 0 shows as a blank.
extern const std::uint16_t Cp437Unicode[256];
// Writes the UTF-8 form of the byte's glyph to out (room for 3 bytes); returns its
// length. The presenter, the flowing text and the console's row texts call it.
int Cp437ToUtf8(std::uint8_t byte, char* out);
// The code page 437 byte 128..255 of a code point, or -1 when it has none there
// (the key decoder).
int UnicodeToCp437High(std::uint32_t codePoint);

}  // namespace platform
