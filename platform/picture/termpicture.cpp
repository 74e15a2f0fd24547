// SPDX-License-Identifier: GPL-2.0-or-later
// The picture screen: where no window can be shown, the 640 x 480 picture is
// drawn on the terminal's alternate screen in Braille cells, scaled with its shape
// kept to the rows above the bottom one, which holds the program's label (what the
// picture is and that a key ends the wait), until the key; a resize draws both again
// at the new size.
#include "picture/termpicture.h"

#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "console/consolestate.h"
#include "terminal/escapes.h"
#include "keyboard.h"
#include "terminal/presenter.h"
#include "terminal/termkeys.h"
#include "terminal/termsignals.h"
#include "terminal/termstate.h"
#include "text.h"

namespace platform {
namespace {

// The bit of each dot of a cell, by dot row (0..3) and dot column (0..1): Braille
// numbers dots 1, 2, 3 down the left, 4, 5, 6 down the right, then 7 and 8 below.
constexpr std::uint8_t DotBit[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};

// The colour (1..15) counted most often, the higher one on a tie; 0 when none is.
int MostOften(const int (&counts)[16]) {
    int best = 0, bestCount = 0;
    for (int colour = 1; colour < 16; ++colour)
        if (counts[colour] > 0 && counts[colour] >= bestCount) {
            best = colour;
            bestCount = counts[colour];
        }
    return best;
}

// The pixels [first, end) that dot number dot of dots covers along an extent of size
// pixels. Each dot covers at least one pixel, also when the picture is scaled up.
void DotSpan(int dot, int dots, int size, int& first, int& end) {
    first = static_cast<int>(static_cast<std::int64_t>(dot) * size / dots);
    end = static_cast<int>(static_cast<std::int64_t>(dot + 1) * size / dots);
    if (first >= size) first = size - 1;
    if (end <= first) end = first + 1;
}

// The picture's bytes are built in one counted text, sent on whenever the next part
// would not fit.
using PictureText = CountedText<255>;

void Put(PictureText& out, std::string_view part) {
    if (part.size() > out.Capacity - out.Size()) {
        Send(out.View());
        out.Clear();
    }
    out.Append(part);
}

// The picture's screen: what ShowPictureInTerminalAndWait wakes up for.
enum class PictureWake : std::uint8_t { Input, Resize, Break };

// The terminal's size, read anew.
void TerminalSizeNow(int& columns, int& rows) {
    if (!Term.TestMode) ReadTerminalSize();
    columns = Term.Columns;
    rows = Term.Rows;
}

// Switches to the alternate screen with the cursor hidden. Until TerminalLeavePicture
// every end of the program (the restore, the signal handlers) leaves it again first,
// and resizes are caught for TerminalWaitWithPicture.
void TerminalEnterPicture() {
    if (Term.PictureShown) return;
    Signals.PictureResize = 0;
    Term.PictureShown = true;
    Signals.Picture = 1;
    if (!Term.TestMode) {
        SetAction(SIGWINCH, false);
        // The restore bytes leave the alternate screen before the switch is sent, so
        // that a fatal signal at any moment from here on takes the normal screen back.
        UpdateSignalRestoreText();
    }
    Send(EnterPictureScreen);
    Flush();
}

// Waits until key input is there (or its end), the terminal is resized or a break
// request (BreakMode::On) comes in. The input is not read and the break not taken.
PictureWake TerminalWaitWithPicture() {
    if (Term.TestMode) return PictureWake::Input;
    for (;;) {
        if (Signals.Break && Term.Break == BreakMode::On) return PictureWake::Break;
        if (Signals.PictureResize) {
            Signals.PictureResize = 0;
            return PictureWake::Resize;
        }
        // A failed wait is left to the key read, which finds out what is wrong with the input.
        if (WaitForInput(-1) != InputWait::Woken) return PictureWake::Input;
    }
}

// The label row's colours: the console's light grey on black.
constexpr int LabelForeground = 7, LabelBackground = 0;

// Writes label on the bottom row from its first column, cut to columns cells, one
// byte a cell: a byte that is no printable ASCII is shown as "?" (no control byte
// reaches the terminal from it). With pad the rest of the row is written blank too.
void PutLabel(PictureText& out, std::string_view label, int columns, int rows, bool pad) {
    Put(out, ControlStart);
    Put(out, Decimal(rows).View());
    Put(out, PlaceEnd);
    Put(out, ColourSequence(LabelForeground, LabelBackground).View());
    const std::size_t shown = std::min<std::size_t>(label.size(), static_cast<std::size_t>(columns));
    for (std::size_t i = 0; i < shown; ++i) {
        const char c = label[i];
        const char cell[1] = {c >= 0x20 && c < 0x7F ? c : '?'};
        Put(out, std::string_view(cell, 1));
    }
    if (pad)
        for (std::size_t i = shown; i < static_cast<std::size_t>(columns); ++i) Put(out, " ");
}

// Draws the picture on the terminal, the picture's cells in their colours on black and
// the cells around it black, scaled into the rows above the bottom one, which holds
// the label. On a terminal no larger than the picture drawn one pixel a dot (320 x
// 120 cells for 640 x 480, and the label's row) every cell is written; on a larger
// one the screen is erased black first and only the picture's own cells and the label
// are written (it never takes more cells than it has pixels), so that the terminal's
// size costs nothing. A terminal of one row shows the label alone.
void DrawPicture(const std::uint8_t* pixels, int width, int height, std::string_view label) {
    int columns = 0, rows = 0;
    TerminalSizeNow(columns, rows);
    if (columns < 1) columns = 1;
    if (rows < 1) rows = 1;
    const int pictureRows = rows - 1;
    BrailleFit fit = FitBraille(width, height, columns, pictureRows);
    if (pictureRows == 0) fit.Columns = fit.Rows = 0;
    const bool wholeTerminal =
        2 * static_cast<std::int64_t>(columns) <= width && 4 * static_cast<std::int64_t>(pictureRows) <= height;
    const int firstRow = wholeTerminal ? 0 : fit.Top, endRow = wholeTerminal ? pictureRows : fit.Top + fit.Rows;
    const int firstColumn = wholeTerminal ? 0 : fit.Left;
    const int endColumn = wholeTerminal ? columns : fit.Left + fit.Columns;
    PictureText out{};
    int current = 7;
    Put(out, ColourSequence(current, 0).View());
    if (!wholeTerminal) Put(out, EraseScreen);
    for (int row = firstRow; row < endRow; ++row) {
        Put(out, ControlStart);
        Put(out, Decimal(row + 1).View());
        if (firstColumn > 0) {
            Put(out, Separator);
            Put(out, Decimal(firstColumn + 1).View());
        }
        Put(out, PlaceEnd);
        for (int column = firstColumn; column < endColumn; ++column) {
            const int inColumn = column - fit.Left, inRow = row - fit.Top;
            BrailleCell cell{0, 0};
            if (inColumn >= 0 && inColumn < fit.Columns && inRow >= 0 && inRow < fit.Rows)
                cell = BrailleCellAt(pixels, width, height, fit, inColumn, inRow);
            if (cell.Dots == 0) {
                Put(out, " ");
                continue;
            }
            if (cell.Colour != current) {
                current = cell.Colour;
                Put(out, ColourSequence(current, 0).View());
            }
            // U+2800 + Dots in UTF-8: E2, A0 + the top two bits, 80 + the low six.
            const char glyph[3] = {static_cast<char>(0xE2), static_cast<char>(0xA0 | (cell.Dots >> 6)),
                                   static_cast<char>(0x80 | (cell.Dots & 0x3F))};
            Put(out, std::string_view(glyph, sizeof glyph));
        }
    }
    PutLabel(out, label, columns, rows, wholeTerminal);
    Send(out.View());
    Flush();
}

}  // namespace

// A dumb terminal cannot place cells; the Linux text console has no alternate screen
// to give the text lines back from, and its fonts have no Braille.
bool TerminalTakesPicture() {
    if (Term.TestMode || !Term.Started || !Term.OutIsTerminal || Term.OutputFailed) return false;
    const char* type = std::getenv("TERM");
    return type == nullptr || (std::strcmp(type, "dumb") != 0 && std::strcmp(type, "linux") != 0);
}

void TerminalLeavePicture() {
    if (!Term.PictureShown) return;
    Send(LeavePictureScreen);
    Flush();
    Term.PictureShown = false;
    Signals.Picture = 0;
    if (!Term.TestMode) {
        SetAction(SIGWINCH, false);
        UpdateSignalRestoreText();
    }
}

BrailleFit FitBraille(int width, int height, int terminalColumns, int terminalRows) {
    const std::int64_t columns = terminalColumns > 0 ? terminalColumns : 1;
    const std::int64_t rows = terminalRows > 0 ? terminalRows : 1;
    // Never more dots than pixels: a terminal of any size costs at most the cells of a
    // picture drawn one pixel a dot (320 x 120 for 640 x 480).
    const std::int64_t across = std::min<std::int64_t>(2 * columns, width);
    const std::int64_t down = std::min<std::int64_t>(4 * rows, height);
    BrailleFit fit{};
    if (across * height <= down * width) {
        // The width limits: the height follows, rounded to the nearest dot.
        fit.DotsAcross = static_cast<int>(across);
        fit.DotsDown = static_cast<int>((across * height + width / 2) / width);
    } else {
        fit.DotsDown = static_cast<int>(down);
        fit.DotsAcross = static_cast<int>((down * width + height / 2) / height);
    }
    if (fit.DotsAcross < 1) fit.DotsAcross = 1;
    if (fit.DotsDown < 1) fit.DotsDown = 1;
    fit.Columns = (fit.DotsAcross + 1) / 2;
    fit.Rows = (fit.DotsDown + 3) / 4;
    fit.Left = static_cast<int>((columns - fit.Columns) / 2);
    fit.Top = static_cast<int>((rows - fit.Rows) / 2);
    return fit;
}

BrailleCell BrailleCellAt(const std::uint8_t* pixels, int width, int height, const BrailleFit& fit, int column,
                          int row) {
    BrailleCell cell{0, 0};
    int dotColours[16] = {};
    for (int dotRow = 0; dotRow < 4; ++dotRow)
        for (int dotColumn = 0; dotColumn < 2; ++dotColumn) {
            const int dotX = column * 2 + dotColumn, dotY = row * 4 + dotRow;
            if (dotX < 0 || dotY < 0 || dotX >= fit.DotsAcross || dotY >= fit.DotsDown) continue;
            int x0, x1, y0, y1;
            DotSpan(dotX, fit.DotsAcross, width, x0, x1);
            DotSpan(dotY, fit.DotsDown, height, y0, y1);
            int counts[16] = {};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) ++counts[pixels[static_cast<std::size_t>(y) * width + x] & 15];
            const int colour = MostOften(counts);
            if (colour == 0) continue;
            cell.Dots = static_cast<std::uint8_t>(cell.Dots | DotBit[dotRow][dotColumn]);
            ++dotColours[colour];
        }
    cell.Colour = static_cast<std::uint8_t>(MostOften(dotColours));
    return cell;
}

void ShowPictureInTerminalAndWait(const std::uint8_t* pixels, int width, int height, std::string_view label) {
    TerminalEnterPicture();
    DrawPicture(pixels, width, height, label);
    for (;;) {
        // A Ctrl-C byte read from input that is not a terminal is a break as well.
        if (KeyPressed() || BreakRequestNoted()) break;
        const PictureWake wake = TerminalWaitWithPicture();
        if (wake == PictureWake::Break) break;
        if (wake == PictureWake::Resize) DrawPicture(pixels, width, height, label);
    }
    // The normal screen first, so that a break's "^C" shows below the text lines.
    TerminalLeavePicture();
    ReadKey();
}

}  // namespace platform
