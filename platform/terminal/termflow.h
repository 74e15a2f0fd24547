// SPDX-License-Identifier: GPL-2.0-or-later
// Text before the first clear: ordinary output at the terminal's cursor.
#pragma once

#include "private.h"

#include <cstdint>
#include <string_view>

namespace platform {

// Ordinary text output at the terminal's cursor, in the given colours, line ends as
// CR LF: everything a program without the screen writes at the console (LUMPLOOK's
// "^C" of a break), and what a screen program writes before its first clear. The
// console's WriteText and WriteLineEnd call them.
void TerminalFlowText(std::string_view cp437, std::uint8_t attr);
void TerminalFlowLineEnd();

}  // namespace platform
