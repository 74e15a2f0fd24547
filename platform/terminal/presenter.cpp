// SPDX-License-Identifier: GPL-2.0-or-later
// The presenter: mirrors the screen model on the terminal, sending only the cells
// that differ, with the shortest cursor moves and only the colour halves that change.
#include "terminal/presenter.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "files.h"
#include "terminal/escapes.h"
#include "terminal/screenmodel.h"
#include "terminal/termglyphs.h"
#include "terminal/termstate.h"
#include "text.h"
#include "terminal/vgapalette.h"

namespace platform {

namespace {

// DOS colour number -> ANSI colour number (DOS 1 is blue, ANSI 1 is red).
constexpr std::uint8_t AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

void Send(const char* bytes, std::size_t count) {
    Term.BytesSent += count;
    if (Term.TestMode) {
        std::size_t room = sizeof(Term.Captured) - Term.CapturedLength;
        std::size_t n = count < room ? count : room;
        std::memcpy(Term.Captured + Term.CapturedLength, bytes, n);
        Term.CapturedLength += n;
        return;
    }
    if (Term.OutputFailed) return;
    // Through the standard output stream, so that the order with the program's own
    // formatted output is kept.
    if (std::fwrite(bytes, 1, count, stdout) != count) NoteOutputFailure();
}

void Send(std::string_view text) { Send(text.data(), text.size()); }

void NoteOutputFailure() {
    Term.OutputFailed = true;
    if (Term.OutputError == 0) Term.OutputError = WriteErrorCode(errno != 0 ? errno : ErrorDiskWrite);
}

int CloseStandardOutput() {
    if (std::fflush(stdout) != 0) NoteOutputFailure();
    if (std::ferror(stdout) != 0 && Term.OutputError == 0) {
        // A write failed in the stream without its cause kept (a line the stream wrote
        // out by itself): a write of nothing names it where the descriptor is the cause
        // (not open for writing); else the disk write error stands for it.
        errno = 0;
        Term.OutputError = ::write(STDOUT_FILENO, "", 0) != 0 && errno != 0 ? errno : ErrorDiskWrite;
    }
    // A write that fails only at the close (a full disk over NFS, say) shows here; an
    // interrupted close has released the descriptor all the same.
    if (::close(STDOUT_FILENO) != 0 && errno != EINTR && Term.OutputError == 0) Term.OutputError = WriteErrorCode(errno);
    return Term.OutputError;
}

void Flush() {
    if (Term.TestMode || Term.OutputFailed) return;
    if (std::fflush(stdout) != 0) NoteOutputFailure();
}

void FlushStandardOutput() {
    if (std::fflush(stdout) != 0) NoteOutputFailure();
}

// ---- Colours and cursor -----------------------------------------------------------------

// The exact VGA colour as a 24-bit SGR parameter, after its TrueForeground or TrueBackground.
namespace {

void AddTrueColour(SequenceText& text, std::string_view prefix, int colour) {
    text.Append(prefix);
    AppendDecimal(text, VgaPalette[colour][0]);
    text.Append(Separator);
    AppendDecimal(text, VgaPalette[colour][1]);
    text.Append(Separator);
    AppendDecimal(text, VgaPalette[colour][2]);
}

void AddForeground(SequenceText& text, int foreground) {
    if (Term.TrueColor) return AddTrueColour(text, TrueForeground, foreground);
    AppendDecimal(text, foreground < 8 ? 30 + AnsiColour[foreground] : 90 + AnsiColour[foreground - 8]);
}

void AddBackground(SequenceText& text, int background) {
    if (Term.TrueColor) return AddTrueColour(text, TrueBackground, background);
    AppendDecimal(text, 40 + AnsiColour[background]);
}

}  // namespace

// Sets the terminal's colours to attr, sending only the half that changes.
void SetColours(std::uint8_t attr) {
    if (Term.TermAttr == attr) return;
    int foreground = attr & 0x0F;
    int background = (attr >> 4) & 0x07;
    bool sendFore = Term.TermAttr == UnknownAttr || (Term.TermAttr & 0x0F) != foreground;
    bool sendBack = Term.TermAttr == UnknownAttr || ((Term.TermAttr >> 4) & 0x07) != background;
    SequenceText text{};
    text.Append(ControlStart);
    if (sendFore) AddForeground(text, foreground);
    if (sendFore && sendBack) text.Append(Separator);
    if (sendBack) AddBackground(text, background);
    text.Append(ColoursEnd);
    Send(text.Chars, text.Size());
    Term.TermAttr = attr;
}

void AppendCursorPosition(SequenceText& text, int column, int row) {
    text.Append(ControlStart);
    if (row != 1 || column != 1) AppendDecimal(text, row);
    if (column != 1) {
        text.Append(Separator);
        AppendDecimal(text, column);
    }
    text.Append(PlaceEnd);
}

namespace {

void AddRelative(SequenceText& text, int count, char final) {
    text.Append(ControlStart);
    if (count != 1) AppendDecimal(text, count);
    text.Append(std::string_view(&final, 1));
}

// Horizontal move on the current row from column 'from' (known) to 'to'.
void AddHorizontal(SequenceText& text, int from, int to) {
    if (to == from) return;
    if (to == 1) {
        text.Append("\r");
    } else if (to < from && from - to <= 3) {
        for (int i = 0; i < from - to; ++i) text.Append("\b");
    } else if (to < from) {
        AddRelative(text, from - to, CursorLeft);
    } else {
        AddRelative(text, to - from, CursorRight);
    }
}

// Moves the terminal cursor to (column, row) by the shortest sequence.
void MoveTo(int column, int row) {
    if (Term.TermX == column && Term.TermY == row) return;
    SequenceText best{};
    AppendCursorPosition(best, column, row);
    if (Term.TermX > 0 && Term.TermY > 0) {
        SequenceText near{};
        if (row < Term.TermY) AddRelative(near, Term.TermY - row, CursorUp);
        if (row > Term.TermY) AddRelative(near, row - Term.TermY, CursorDown);
        AddHorizontal(near, Term.TermX, column);
        if (near.Size() < best.Size()) best = near;
    }
    Send(best.Chars, best.Size());
    Term.TermX = column;
    Term.TermY = row;
}

void HideCursor() {
    if (Term.CursorHidden) return;
    Send(HideCursorSequence);
    Term.CursorHidden = true;
}

void ShowCursor() {
    if (!Term.CursorHidden) return;
    Send(ShowCursorSequence);
    Term.CursorHidden = false;
}

// Writes one model cell at the terminal cursor.
void SendCell(int column, int row) {
    ScreenCell cell = Screen.Cells[row - 1][column - 1];
    SetColours(cell.Attr);
    char glyph[4];
    int n = Cp437ToUtf8(cell.Char, glyph);
    Send(glyph, static_cast<std::size_t>(n));
    Term.Front[row - 1][column - 1] = cell;
    // Past the terminal's last column the cursor waits to wrap: take it as unknown.
    if (column >= Term.Columns)
        Term.TermX = 0;
    else
        Term.TermX = column + 1;
}

bool SameCell(ScreenCell a, ScreenCell b) { return a.Char == b.Char && a.Attr == b.Attr; }

// True when the cells from column 'from' to before 'to' on row may simply be
// written again: shown as they are, in the colours now set, one byte each.
bool CheapToRewrite(int row, int from, int to) {
    if (to - from > 4) return false;
    for (int column = from; column < to; ++column) {
        ScreenCell cell = Screen.Cells[row - 1][column - 1];
        if (cell.Attr != Term.TermAttr || Cp437Unicode[cell.Char] >= 0x80) return false;
    }
    return true;
}

}  // namespace

void ReadTerminalSize() {
    Term.Columns = ScreenColumns;
    Term.Rows = ScreenRows;
    if (!Term.OutIsTerminal) return;
    winsize size{};
    if (ioctl(Term.OutFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        Term.Columns = size.ws_col;
        Term.Rows = size.ws_row;
    }
}

SequenceText ColourSequence(int foreground, int background) {
    SequenceText text{};
    text.Append(ControlStart);
    AddForeground(text, foreground & 0x0F);
    text.Append(Separator);
    AddBackground(text, background & 0x07);
    text.Append(ColoursEnd);
    return text;
}

// ---- The restore bytes ----

namespace {

// The row below the last line the program showed, where the shell prompt goes.
int RowBelowShownLines() {
    int last = 0;
    for (int row = ScreenRows; row >= 1 && last == 0; --row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            ScreenCell cell = Screen.Cells[row - 1][column - 1];
            if ((cell.Char != ' ' && cell.Char != 0 && cell.Char != 255) || (cell.Attr & 0x70) != 0) {
                last = row;
                break;
            }
        }
    int below = last + 1;
    int cursorRow = Screen.CursorX > 1 ? Screen.CursorY + 1 : Screen.CursorY;
    return cursorRow > below ? cursorRow : below;
}

}  // namespace

// The bytes that give the terminal back: the normal screen when a picture is shown,
// default colours, visible cursor, and after a take-over the cursor below the last
// shown line.
void BuildRestoreText(SequenceText& text) {
    text.Clear();
    if (Term.PictureShown) text.Append(LeavePictureScreen);
    if (!Term.UsesScreen) return;
    text.Append(DefaultColours);
    if (Term.TookOver) {
        int row = RowBelowShownLines();
        int rows = Term.Rows < ScreenRows ? Term.Rows : ScreenRows;
        if (row <= Term.Rows) {
            AppendCursorPosition(text, 1, row);
        } else {
            AppendCursorPosition(text, 1, rows);
            text.Append(LineEnd);
        }
    }
    text.Append(ShowCursorSequence);
}

// Keeps the restore bytes ready for the signal handlers.
void UpdateSignalRestoreText() {
    SequenceText text{};
    BuildRestoreText(text);
    int next = 1 - Signals.RestoreIndex;
    std::memcpy(Signals.RestoreText[next], text.Chars, text.Size());
    Signals.RestoreLength[next] = static_cast<sig_atomic_t>(text.Size());
    Signals.RestoreIndex = next;
}

// ---- The presenter ---------------------------------------------------------------------------------

void TerminalPresent() {
    bool resized = false;
    if (Term.TestMode) {
        resized = Term.ResizeForTests;
        Term.ResizeForTests = false;
    } else if (Signals.Repaint) {
        Signals.Repaint = 0;
        ReadTerminalSize();
        resized = true;
    }
    if (resized && Term.TookOver) Term.ClearFirst = true;
    if (!Term.UsesScreen || Term.Suspended || !Screen.Cleared) {
        // Text without a screen and text before the first clear are sent as they are written.
        Flush();
        return;
    }
    if (!Term.TookOver || Term.ClearFirst) {
        // The first clear takes over the top-left 80 x 25 of the terminal, the cursor at
        // its home. Later (a resize, a child program) the terminal may show anything:
        // it is cleared, the cursor where it is, and the whole model painted.
        const bool takeOver = !Term.TookOver;
        Send(DefaultColours);
        Send(EraseScreen);
        if (takeOver) Send(CursorToHome);
        Term.TookOver = true;
        Term.ClearFirst = false;  // only ever set after the take-over
        Term.FrontValid = false;
        Term.TermX = takeOver ? 1 : 0;
        Term.TermY = takeOver ? 1 : 0;
        Term.TermAttr = UnknownAttr;
    }
    if (!Screen.Changed && Term.FrontValid) {
        Flush();
        return;
    }
    int rows = Term.Rows < ScreenRows ? Term.Rows : ScreenRows;
    int columns = Term.Columns < ScreenColumns ? Term.Columns : ScreenColumns;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            if (Term.FrontValid && SameCell(Term.Front[row - 1][column - 1], Screen.Cells[row - 1][column - 1]))
                continue;
            HideCursor();
            if (Term.TermY == row && Term.TermX > 0 && Term.TermX < column &&
                CheapToRewrite(row, Term.TermX, column)) {
                for (int between = Term.TermX; between < column; ++between) SendCell(between, row);
            } else {
                MoveTo(column, row);
            }
            SendCell(column, row);
        }
    }
    Term.FrontValid = true;
    if (Screen.CursorX <= columns && Screen.CursorY <= rows) MoveTo(Screen.CursorX, Screen.CursorY);
    ShowCursor();
    Screen.Changed = false;
    if (!Term.TestMode) UpdateSignalRestoreText();
    Flush();
}

// ---- Counters and test support ----------------------------------------------------------------------------

unsigned long PresenterBytesSent() { return Term.BytesSent; }

std::string_view PresenterOutputForTests() { return std::string_view(Term.Captured, Term.CapturedLength); }

void ClearPresenterOutputForTests() { Term.CapturedLength = 0; }

void SetTerminalForTests(int columns, int rows, bool trueColor) {
    Term.Columns = columns;
    Term.Rows = rows;
    Term.TrueColor = trueColor;
}

void SimulateResizeForTests(int columns, int rows) {
    Term.Columns = columns;
    Term.Rows = rows;
    Term.ResizeForTests = true;
}

}  // namespace platform
