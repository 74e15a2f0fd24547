// SPDX-License-Identifier: GPL-2.0-or-later
// Text console: the 80 x 25 screen model with DOS semantics, program start and
// end, the I/O error stop, and the in-memory test state. The terminal side lives in
// the terminal's files (presenter, termflow, termkeys, termsignals).
#include "console.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "console/consolestate.h"
#include "files.h"
#include "terminal/presenter.h"
#include "terminal/screenmodel.h"
#include "terminal/termflow.h"
#include "terminal/termglyphs.h"
#include "terminal/termkeys.h"
#include "terminal/termsignals.h"
#include "text.h"

namespace platform {

void (*GraphicsShutdown)() = nullptr;

namespace {

constexpr std::uint8_t StartAttr = LightGrey | Black << 4;

struct ConsoleState {
    ConsoleSetup Setup;
    bool Started;
    bool TestMode;
    bool BreakPending;  // a break request waits for the next key read or screen write
    bool InBreak;       // "^C" is being written: no second break
    int BreakAtCheck;   // tests: the BreakPending call (counted from 1) at which a break comes in; 0: none
    bool Exiting;       // ExitProgram is running
    bool Restored;      // the terminal restore has run
    char StopReport[256];
    std::jmp_buf* Catch;  // RunCatchingExit's return point, nullptr outside it
    int CaughtStatus;
};

ConsoleState Console = {{"", BreakMode::On, EndOfInput::Exit255, true},
                        false, false, false, false, 0, false, false, {}, nullptr, 0};

void BlankRow(int row) {
    for (ScreenCell& cell : Screen.Cells[row - 1]) cell = ScreenCell{' ', Screen.Attr};
}

void ScrollUp() {
    std::memmove(&Screen.Cells[0], &Screen.Cells[1], sizeof(Screen.Cells[0]) * (ScreenRows - 1));
    BlankRow(ScreenRows);
}

void ResetModel() {
    Screen.Attr = StartAttr;
    for (int row = 1; row <= ScreenRows; ++row) BlankRow(row);
    Screen.CursorX = 1;
    Screen.CursorY = 1;
    Screen.Changed = true;
    Screen.Cleared = false;
}

// The line of an I/O error, "QUOMEL: I/O error 13 (Permission denied) on QUOMEL.CFG"
// (the name cut to 300 bytes), in its parts.
struct StopLine {
    DecimalText Number;
    std::string_view Parts[7];
};

void BuildStopLine(StopLine& line, int code, std::string_view name) {
    line.Number = Decimal(code);
    const std::string_view parts[] = {ProgramName(), ": I/O error ", line.Number.View(), " (",
                                      ErrorText(code),  ") on ",       name.substr(0, 300)};
    for (std::size_t i = 0; i < std::size(parts); ++i) line.Parts[i] = parts[i];
}

// Its first 255 bytes in one text.
LineText StopLineText(const StopLine& line) {
    LineText text{};
    for (std::string_view part : line.Parts) text.Append(part);
    return text;
}

// Keeps the one-line report of a platform stop for LastStopReport.
void RecordStopReport(std::string_view line) {
    std::size_t n = line.size() < sizeof(Console.StopReport) - 1 ? line.size()
                                                                 : sizeof(Console.StopReport) - 1;
    std::memcpy(Console.StopReport, line.data(), n);
    Console.StopReport[n] = '\0';
}

// Cursor to column 1 of the next row, scrolling on the last row.
void NextLine() {
    Screen.CursorX = 1;
    if (Screen.CursorY == ScreenRows)
        ScrollUp();
    else
        ++Screen.CursorY;
    Screen.Changed = true;
}

// One glyph at the cursor in the current colours; the cursor moves on and wraps.
void PutGlyph(std::uint8_t byte) {
    Screen.Cells[Screen.CursorY - 1][Screen.CursorX - 1] = ScreenCell{byte, Screen.Attr};
    Screen.Changed = true;
    if (Screen.CursorX == ScreenColumns)
        NextLine();
    else
        ++Screen.CursorX;
}

// Before the first clear a screen program's text flows at the shell's cursor; a
// program without the screen has nothing else.
bool TextFlows() { return !CurrentSetup().UsesScreen || !Screen.Cleared; }

}  // namespace

// ---- Internals -------------------------------------------------------------------

const ConsoleSetup& CurrentSetup() { return Console.Setup; }
bool ConsoleInTestMode() { return Console.TestMode; }

void NoteBreakRequest() { Console.BreakPending = true; }
bool BreakRequestNoted() { return Console.BreakPending; }

void ActOnPendingBreak() {
    if (Console.Setup.Break != BreakMode::On || Console.InBreak) return;
    bool pending = Console.BreakPending;
    if (!Console.TestMode && TerminalTakeBreak()) pending = true;
    if (!pending) return;
    Console.BreakPending = false;
    Console.InBreak = true;
    WriteText("^C");
    WriteLineEnd();
    ExitProgram(255);
}

void ResetConsole(const ConsoleSetup& setup, bool testMode) {
    Console = ConsoleState{};
    Console.Setup = setup;
    Console.TestMode = testMode;
    ResetModel();
}

bool BreakPending() {
    if (Console.Setup.Break != BreakMode::On || Console.InBreak) return false;
    if (!Console.TestMode && TerminalTakeBreak()) Console.BreakPending = true;
    if (Console.BreakAtCheck > 0 && --Console.BreakAtCheck == 0) Console.BreakPending = true;
    return Console.BreakPending;
}

void TakeBreak() { ActOnPendingBreak(); }

// ---- Program start and end ---------------------------------------------------------

void StartConsole(const ConsoleSetup& setup) {
    ResetConsole(setup, false);
    int status = TerminalStart(setup);
    if (status != 0) {
        std::fprintf(stderr, "%s: cannot set up the terminal (error %d: %s)\n",
                     setup.ProgramName, status, std::strerror(status));
        std::exit(status);
    }
    Console.Started = true;
}

void ExitProgram(int status) {
    if (Console.Exiting && !Console.TestMode) {
        // A fault during the restore itself: leave at once.
        std::_Exit(status);
    }
    Console.Exiting = true;
    EndScreen();
    if (GraphicsShutdown) GraphicsShutdown();
    if (Console.TestMode && Console.Catch) {
        Console.CaughtStatus = status;
        std::longjmp(*Console.Catch, 1);
    }
    // The last write and the close of standard output: lost lines are no success.
    if (const int lost = CloseStandardOutput(); lost != 0) {
        StopLine line{};
        BuildStopLine(line, lost, "standard output");
        LineText text = StopLineText(line);
        text.AppendChar('\n');
        std::fwrite(text.Chars, 1, text.Size(), stderr);
        if (status == 0) status = Console.Setup.OutputFailedStatus;
    }
    std::exit(status);
}

void EndScreen() {
    if (Console.Restored) return;
    if (Console.Started || Console.TestMode) {
        PresentScreen();
        TerminalRestore();
    }
    Console.Restored = true;
}

const char* ProgramName() { return Console.Setup.ProgramName ? Console.Setup.ProgramName : ""; }

void IoErrorStop(int code, std::string_view name) {
    StopLine line{};
    BuildStopLine(line, code, name);
    RecordStopReport(StopLineText(line).View());
    // The report stands on a line of its own, not behind a prompt the program wrote.
    if (WhereX() != 1) WriteLineEnd();
    for (std::string_view part : line.Parts) WriteText(part);
    WriteLineEnd();
    ExitProgram(code);
}

// ---- Screen operations ----------------------------------------------------------------

void ClearScreen() {
    for (int row = 1; row <= ScreenRows; ++row) BlankRow(row);
    Screen.CursorX = 1;
    Screen.CursorY = 1;
    Screen.Changed = true;
    if (CurrentSetup().UsesScreen) Screen.Cleared = true;
}

void GotoXY(int column, int row) {
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return;
    Screen.CursorX = column;
    Screen.CursorY = row;
    Screen.Changed = true;
}

int WhereX() { return Screen.CursorX; }
int WhereY() { return Screen.CursorY; }

void TextColor(int foreground) {
    Screen.Attr = static_cast<std::uint8_t>((Screen.Attr & 0x70) | (foreground & 0x0F));
}

void TextBackground(int background) {
    Screen.Attr = static_cast<std::uint8_t>((Screen.Attr & 0x0F) | ((background & 0x07) << 4));
}

int CurrentForeground() { return Screen.Attr & 0x0F; }
int CurrentBackground() { return (Screen.Attr >> 4) & 0x07; }

void WriteText(std::string_view bytes) {
    ActOnPendingBreak();
    if (TextFlows()) TerminalFlowText(bytes, Screen.Attr);
    for (char c : bytes) PutGlyph(static_cast<std::uint8_t>(c));
}

void WriteChar(char byte) { WriteText(std::string_view(&byte, 1)); }

void WriteNumber(long value) { WriteText(Decimal(value).View()); }

void WriteLineEnd() {
    ActOnPendingBreak();
    if (TextFlows()) TerminalFlowLineEnd();
    NextLine();
}

// ---- The terminal ----------------------------------------------------------------------

void PresentScreen() {
    if ((!Console.Started && !Console.TestMode) || Console.Restored) return;
    TerminalPresent();
}

// ---- Model access ----------------------------------------------------------------------

ScreenCell CellAt(int column, int row) {
    if (column < 1 || column > ScreenColumns || row < 1 || row > ScreenRows) return ScreenCell{0, 0};
    return Screen.Cells[row - 1][column - 1];
}

void RowBytes(int row, char (&out)[ScreenColumns]) {
    for (int column = 0; column < ScreenColumns; ++column)
        out[column] = (row >= 1 && row <= ScreenRows)
                          ? static_cast<char>(Screen.Cells[row - 1][column].Char)
                          : ' ';
}

void RowUtf8(int row, char* out, int outSize) {
    if (outSize <= 0) return;
    out[0] = '\0';
    if (row < 1 || row > ScreenRows) return;
    int last = ScreenColumns;
    while (last > 0) {
        std::uint8_t c = Screen.Cells[row - 1][last - 1].Char;
        if (c != ' ' && c != 0) break;
        --last;
    }
    int length = 0;
    for (int column = 0; column < last; ++column) {
        char glyph[4];
        int n = Cp437ToUtf8(Screen.Cells[row - 1][column].Char, glyph);
        if (length + n >= outSize) break;
        std::memcpy(out + length, glyph, static_cast<std::size_t>(n));
        length += n;
    }
    out[length] = '\0';
}

void DumpScreen() {
    static const char Hex[] = "0123456789ABCDEF";
    std::fprintf(stderr, "Screen (cursor %d,%d; colours %d on %d); each row: text | foreground | background\n",
                 Screen.CursorX, Screen.CursorY, CurrentForeground(), CurrentBackground());
    for (int row = 1; row <= ScreenRows; ++row) {
        char text[ScreenColumns * 3 + 1];
        int length = 0;
        char fore[ScreenColumns + 1];
        char back[ScreenColumns + 1];
        for (int column = 0; column < ScreenColumns; ++column) {
            ScreenCell cell = Screen.Cells[row - 1][column];
            length += Cp437ToUtf8(cell.Char, text + length);
            fore[column] = Hex[cell.Attr & 0x0F];
            back[column] = Hex[(cell.Attr >> 4) & 0x07];
        }
        text[length] = '\0';
        fore[ScreenColumns] = '\0';
        back[ScreenColumns] = '\0';
        std::fprintf(stderr, "%2d|%s| %s %s\n", row, text, fore, back);
    }
}

// ---- Test support -------------------------------------------------------------------------

void SetEndOfInputForTests(EndOfInput mode) { Console.Setup.InputEnd = mode; }

int RunCatchingExit(void (*body)()) {
    std::jmp_buf here;
    std::jmp_buf* outer = Console.Catch;
    Console.Catch = &here;
    if (setjmp(here) == 0) {
        body();
        Console.Catch = outer;
        return NoExitStatus;
    }
    Console.Catch = outer;
    Console.Exiting = false;
    Console.InBreak = false;
    return Console.CaughtStatus;
}

bool TerminalRestored() { return Console.Restored; }

const char* LastStopReport() { return Console.StopReport; }

void RaiseBreakAtCheckForTests(int check) { Console.BreakAtCheck = check > 0 ? check : 0; }

}  // namespace platform
