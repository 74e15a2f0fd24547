// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's escape sequences: every control sequence the platform sends, named
// once here (ECMA-48 and the xterm private modes).
#pragma once

#include "private.h"

#include <string_view>

namespace platform {

// The start of every control sequence (CSI) and the parts that follow it.
inline constexpr std::string_view ControlStart = "\x1b[";
inline constexpr std::string_view ColoursEnd = "m";        // ends a colour (SGR) sequence
inline constexpr std::string_view PlaceEnd = "H";          // ends a cursor position
inline constexpr std::string_view Separator = ";";         // between the numbers of a sequence
inline constexpr std::string_view TrueForeground = "38;2;";  // a 24-bit foreground: red;green;blue follow
inline constexpr std::string_view TrueBackground = "48;2;";  // a 24-bit background
inline constexpr char CursorUp = 'A';
inline constexpr char CursorDown = 'B';
inline constexpr char CursorRight = 'C';
inline constexpr char CursorLeft = 'D';

// Whole sequences.
inline constexpr std::string_view DefaultColours = "\x1b[0m";
inline constexpr std::string_view HideCursorSequence = "\x1b[?25l";
inline constexpr std::string_view ShowCursorSequence = "\x1b[?25h";
inline constexpr std::string_view EraseScreen = "\x1b[2J";  // the cursor stays where it is
inline constexpr std::string_view EraseToLineEnd = "\x1b[K";  // from the cursor on, in the current colours
inline constexpr std::string_view CursorToHome = "\x1b[H";
inline constexpr std::string_view LineEnd = "\r\n";
// The picture's alternate screen, the cursor hidden on it; leaving gives back the
// normal screen as it was, in default colours with the cursor visible. Each is one
// text, so that a signal handler writes it in one call.
inline constexpr std::string_view EnterPictureScreen = "\x1b[?1049h\x1b[?25l";
inline constexpr std::string_view LeavePictureScreen = "\x1b[0m\x1b[?25h\x1b[?1049l";
// What undoes the screen modes a child program may have left on (a port that
// crashed or broke off): back to the normal screen (1047, which moves no cursor
// where no alternate screen was on), every mouse report mode and encoding off
// (1000 clicks, 1002 drags, 1003 all moves, 1005 UTF-8, 1006 SGR, 1015 urxvt), the
// cursor visible.
inline constexpr std::string_view UndoChildScreenModes =
    "\x1b[?1047l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?25h";

}  // namespace platform
