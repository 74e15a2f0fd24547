// SPDX-License-Identifier: GPL-2.0-or-later
// The console's state as the platform's services above it see it: the setup of the
// run, the test state, the pending break, and the graphics shutdown of every end.
// The keyboard, the picture screen, the graphics and the console's tests use it.
#pragma once

#include "private.h"

#include "console.h"

namespace platform {

// The setup given to StartConsole (or the test setup).
const ConsoleSetup& CurrentSetup();
// True in the in-memory test state (StartConsoleForTests).
bool ConsoleInTestMode();
// The program name given to StartConsole (for messages).
const char* ProgramName();

// A break request (Ctrl-C with BreakMode::On) has come in: it is acted on at the
// next key read or screen write.
void NoteBreakRequest();
// True when a break request of a key byte (input that is not a terminal) waits to
// be acted on.
bool BreakRequestNoted();
// Acts on a pending break: writes "^C" and a line end, then ExitProgram(255).
// Does nothing when no break is pending or the break is off.
void ActOnPendingBreak();

// Prints the whole model (text and, beside it, colours) to standard error (a test
// whose scripted keys run dry).
void DumpScreen();

// Set by the graphics service while a window may be open; ExitProgram calls it
// after the terminal restore so that every end closes the window (console.cpp
// defines it, graphics.cpp sets it). It is a pointer on purpose: the console, in
// the platform's text half, never names a graphics function, so the text half does
// not need the graphics half (platform_graphics) and a program that draws no
// picture (QUOMEL, wadpicker) links no graphics code and no libpng.
extern void (*GraphicsShutdown)();

// The one reset of the console record and the screen model, for the real start and
// the test start (consoletest.cpp) alike.
void ResetConsole(const ConsoleSetup& setup, bool testMode);
// What the end of the scripted input does in the test state (Exit255 unless set).
void SetEndOfInputForTests(EndOfInput mode);

}  // namespace platform
