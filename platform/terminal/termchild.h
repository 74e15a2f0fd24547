// SPDX-License-Identifier: GPL-2.0-or-later
// Handing the terminal to a child program and taking it back.
#pragma once

#include "private.h"

#include <string_view>

namespace platform {

// Hands the terminal back in its start modes (before a child program runs) and
// takes it back afterwards; the next present repaints in full. In between, SIGINT
// and SIGQUIT are ignored (a Ctrl-C typed at the child ends only the child); they
// are ignored before the terminal leaves raw mode and handled again only once it is
// raw again. The program run (RunChild) calls them around every child. After every
// child, ResumeTerminal sends the controlling terminal (/dev/tty) what undoes the
// screen modes a child may have left on: the alternate screen, mouse reporting, a
// hidden cursor. Once the terminal has been given back for good (TerminalRestore:
// the program's end has begun) the hand-over does nothing: SIGINT and SIGQUIT stay
// ignored, and after the child the terminal gets its start modes again, as the
// restore left it, whatever modes the child set.
void SuspendTerminal();
void ResumeTerminal();

// While a child that reads no keys runs (a logged run) with the terminal handed
// over, shows text on row (1-based) of the program's screen: control bytes and
// bytes past ASCII as "?", cut to the screen's width, the rest of the row erased.
// The screen model is not changed: the repaint after the run shows the model.
// Nothing when the program shows no screen or the terminal is not handed over.
void ShowChildLine(int row, std::string_view text);

}  // namespace platform
