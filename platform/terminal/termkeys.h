// SPDX-License-Identifier: GPL-2.0-or-later
// Key input from the terminal: raw bytes from standard input, waited for together
// with the wake-up of a break or resize signal.
#pragma once

#include "private.h"

#include <cstddef>
#include <cstdint>

namespace platform {

// Reads key input bytes. waitMs < 0 waits without limit. Returns the count read,
// 0 at the end of input, -1 when nothing came within the wait, -2 when a break or a
// resize woke the wait. The keyboard's pump calls it.
int TerminalReadInput(std::uint8_t* buffer, std::size_t size, int waitMs);
// True (once) when a SIGINT break has come in since the last call (the console's
// ActOnPendingBreak).
bool TerminalTakeBreak();

// What ended a WaitForInput.
enum class InputWait : std::uint8_t {
    Ready,     // input (or its end, or an error of the descriptor) is there to read
    TimedOut,  // nothing came within the wait
    Woken,     // a signal interrupted the wait or woke it through the pipe
    Failed,    // the input cannot be waited for
};
// Waits up to waitMs (< 0: without limit) for standard input. The caller looks at
// the signal flags after a Woken and waits again. TerminalReadInput and the picture
// screen's wait call it.
InputWait WaitForInput(int waitMs);

}  // namespace platform
