// SPDX-License-Identifier: GPL-2.0-or-later
// Text console: the 80 x 25 DOS text screen (cells of code page 437 byte and
// attribute, cursor, current colours), mirrored to the terminal by a presenter.
#pragma once

#include <cstdint>
#include <string_view>

#include "countedtext.h"
#include "textscreen.h"

namespace platform {

// ---- Program start and end -------------------------------------------------

// Called once by a program's main before anything is shown. Records the terminal's
// modes, installs the restore for every end (normal end, error stop, break, end of
// input, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL, SIGPIPE,
// and SIGINT when the break is off; a SIGINT or SIGQUIT that the terminal raised for
// a key is a key, never an end), the resize repaint, the stop (SIGTSTP, SIGTTIN,
// SIGTTOU: the terminal given back, then the stop) and the continue (raw again, the
// whole model repainted), ignores SIGXFSZ (a write past the file size limit is a
// short write), and puts the keyboard into raw mode when standard input is a
// terminal. A start that fails half-way is undone, reported on standard error, and
// the program ends with the error code. Once the end has begun, no key changes the
// exit status.
void StartConsole(const ConsoleSetup& setup);

// Ends the program: presents the model, restores the terminal (start modes, default
// colours, visible cursor, prompt below the last shown line), shuts graphics down,
// then exits with the status. Guarded against running twice. Called by the programs'
// normal end and by every platform stop (I/O error stop, break, end of input).
[[noreturn]] void ExitProgram(int status);
// The terminal given back as ExitProgram gives it back (the model presented first),
// for a program that hands the terminal to one last child before it ends: nothing
// is drawn after it, and ExitProgram then only exits.
void EndScreen();

// Writes out what the standard output stream holds (a line tool's own formatted
// lines). A write that fails is kept, and named at the end by the system's cause
// ("I/O error 9 (Bad file descriptor) on standard output").
void FlushStandardOutput();

// The I/O error stop: writes one line at the console, for example
//   QUOMEL: I/O error 13 (Permission denied) on QUOMEL.CFG
// then ExitProgram(code). Called by program code after a failed file operation (files.h).
[[noreturn]] void IoErrorStop(int code, std::string_view name);
// IoErrorStop when code is not 0.
inline void IoCheck(int code, std::string_view name) {
    if (code != 0) IoErrorStop(code, name);
}

// ---- Screen operations (DOS semantics, all on the model) ---------------------

// Clears the model to blanks in the current colours; cursor to (1, 1). The first
// clear of a run takes over the top-left 80 x 25 of the terminal; before it, text
// flows at the shell's cursor like ordinary output.
void ClearScreen();
// Cursor to (column, row), both 1-based; a position outside 1..80 x 1..25 is ignored.
void GotoXY(int column, int row);
int WhereX();  // cursor column 1..80
int WhereY();  // cursor row 1..25
void TextColor(int foreground);       // 0..15; the background stays
void TextBackground(int background);  // 0..7; the foreground stays
int CurrentForeground();
int CurrentBackground();
// Every byte is one glyph in one cell (control bytes too); the cursor moves right,
// wraps at column 80, and a wrap on row 25 scrolls the screen up one row (the new
// row is blank in the current colours).
void WriteText(std::string_view bytes);
void WriteChar(char byte);
void WriteNumber(long value);  // decimal, minus sign for negatives, no padding
// Line end: cursor to column 1 of the next row; on row 25 the screen scrolls.
void WriteLineEnd();

// ---- The terminal ------------------------------------------------------------

// Sends the terminal the difference between the model and what it shows. Called by
// the keyboard before every wait for a key, by RunProgram before a child starts,
// and by ExitProgram. Programs need not call it themselves.
void PresentScreen();
// Bytes the presenter has sent to the terminal so far (bench/).
unsigned long PresenterBytesSent();

// ---- Model access (tests, presenter) -------------------------------------------

ScreenCell CellAt(int column, int row);  // 1-based
// Tests only: the row's 80 characters as code page 437 bytes into out (no terminator).
void RowBytes(int row, char (&out)[ScreenColumns]);
// The row as UTF-8 text with trailing blanks removed, into out (NUL-terminated).
// Meant for test messages and assertions.
void RowUtf8(int row, char* out, int outSize);

// Long work between key reads (a directory walk, a dump) asks for the break itself:
// BreakPending is true when a break request (Ctrl-C with BreakMode::On) has come in
// and waits; the caller removes what it leaves unfinished, then calls TakeBreak,
// which acts on it as a key read would ("^C", a line end, the terminal restored,
// exit 255). TakeBreak does nothing when no break is pending.
bool BreakPending();
void TakeBreak();

// ---- Test support ------------------------------------------------------------

// Puts the console into its in-memory test state: no terminal output, a blank
// model in light grey on black (7 on 0), cursor (1, 1), an empty scripted key
// queue (keyboard.h), no break pending, faults cleared. Call at the start of
// every test that runs program code.
void StartConsoleForTests(const char* programName, BreakMode mode);

// Simulates a Ctrl-C break request (BreakMode::On): acted on at the next key read
// or screen write, as a real one is.
void RaiseBreakForTests();
// Simulates a Ctrl-C that comes in during long work: pending from the check-th
// BreakPending call of the run on (counted from 1); 0 cancels it.
void RaiseBreakAtCheckForTests(int check);

// Runs body; an ExitProgram inside it returns here instead of ending the process.
// Returns the exit status, or NoExitStatus when body returned normally. The
// terminal restore is recorded (TerminalRestored) but no process exit happens.
constexpr int NoExitStatus = -1;
int RunCatchingExit(void (*body)());
// True once ExitProgram has restored the terminal in this test run.
bool TerminalRestored();
// The last one-line report of a platform stop (I/O error stop), "" when none.
const char* LastStopReport();

// ---- Presenter test and bench support --------------------------------------------

void ClearPresenterOutputForTests();
// The terminal the presenter draws for in the test state: its size and whether it
// takes 24-bit colour. StartConsoleForTests sets 80 x 25 with 16 colours.
void SetTerminalForTests(int columns, int rows, bool trueColor);

}  // namespace platform
