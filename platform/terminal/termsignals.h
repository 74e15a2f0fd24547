// SPDX-License-Identifier: GPL-2.0-or-later
// Signals and the restore: the terminal taken at the start and given back at every
// end, crashes and signals included.
#pragma once

#include "private.h"

#include <termios.h>

#include "textscreen.h"

namespace platform {

// Records the start modes, installs the signal handlers, puts the keyboard into raw
// mode when standard input is a terminal. Returns 0 or an errno, with whatever was
// installed undone. StartConsole calls it.
int TerminalStart(const ConsoleSetup& setup);
// Puts the terminal back as it was at start: modes, default colours, visible
// cursor, the cursor below the last shown line. Safe to call more than once.
// ExitProgram calls it (and an exit that bypasses ExitProgram, through atexit).
void TerminalRestore();

// Sets the action of one signal to what the program has for it, or to ignore (the
// child hand-over ignores SIGINT and SIGQUIT; the picture screen sets SIGWINCH's).
void SetAction(int signal, bool ignore);
// Sets the terminal modes of standard input, again after an interruption. 0 or an errno.
int SetModes(const termios& modes);

}  // namespace platform
