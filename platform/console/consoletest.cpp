// SPDX-License-Identifier: GPL-2.0-or-later
// The console's test state: the start that resets the console, the terminal and the
// keyboard, and the simulated break. It stands above the console and the keyboard,
// so that neither needs the other for it.
#include "console.h"
#include "console/consolestate.h"
#include "keyboard.h"
#include "console/keydecode.h"
#include "terminal/termstate.h"

namespace platform {

void StartConsoleForTests(const char* programName, BreakMode mode) {
    ResetConsole(ConsoleSetup{programName, mode, EndOfInput::Exit255, true}, true);
    TerminalStartForTests();
    KeyboardResetForTests();
}

void RaiseBreakForTests() {
    if (CurrentSetup().Break == BreakMode::On)
        NoteBreakRequest();
    else
        ScriptKeys("\x03");  // with the break off, Ctrl-C is an ordinary key
}

}  // namespace platform
