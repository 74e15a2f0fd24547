// SPDX-License-Identifier: GPL-2.0-or-later
// The presenter: the terminal's output side. It mirrors the screen model on the
// terminal (only the differences), and builds the colour, cursor and restore
// sequences that the terminal's other files send.
#pragma once

#include "private.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "terminal/termstate.h"

namespace platform {

// Writes bytes to the terminal through the standard output stream, so that the order
// with the program's own formatted output is kept (in the test state into the
// in-memory buffer). After a failed write nothing more is sent.
void Send(const char* bytes, std::size_t count);
void Send(std::string_view text);
// Sends what is written so far.
void Flush();
// A write of standard output failed (errno its cause): nothing more is sent, and the
// first cause is kept for the end's report.
void NoteOutputFailure();
// The last write and the close of standard output, at the program's end: 0, or the
// cause of the first write that failed at any time or of a failed close (ExitProgram).
int CloseStandardOutput();

// Sets the terminal's colours to attr, sending only the half that changes.
void SetColours(std::uint8_t attr);
// The SGR sequence that sets foreground and background (DOS numbers) by the
// console's colour map: the ANSI colours, or the exact VGA colours on a 24-bit
// terminal. The picture screen draws with it.
SequenceText ColourSequence(int foreground, int background);
// Appends the cursor position sequence of (column, row), in its shortest form.
void AppendCursorPosition(SequenceText& text, int column, int row);

// Reads the terminal's size into Term (80 x 25 when the output is no terminal).
void ReadTerminalSize();

// The bytes that give the terminal back: the normal screen when a picture is shown,
// default colours, visible cursor, and after a take-over the cursor below the last
// shown line. TerminalRestore sends them.
void BuildRestoreText(SequenceText& text);
// Keeps the restore bytes ready for the signal handlers; called after every change
// of what the terminal shows (a present, a picture shown or left).
void UpdateSignalRestoreText();

// Sends the difference between Screen and what the terminal shows. PresentScreen
// (console.cpp) calls it.
void TerminalPresent();

// Test support used only by the platform's own tests. In the test state the presenter
// writes into an in-memory buffer (the first 64 KiB are kept; PresenterBytesSent
// counts all) instead of the terminal.
std::string_view PresenterOutputForTests();
// Makes the next present in the test state behave as after a terminal resize.
void SimulateResizeForTests(int columns, int rows);

}  // namespace platform
