// SPDX-License-Identifier: GPL-2.0-or-later
// The picture screen: the overview picture drawn on the terminal's alternate screen
// in Braille cells where no window can be shown.
#pragma once

#include "private.h"

#include <cstdint>
#include <string_view>

namespace platform {

// True when a picture can be drawn on the terminal: the program's standard output is
// a terminal, and not a dumb one or the Linux text console (never in the test state).
// ShowPictureAndWait (graphics.cpp) asks it.
bool TerminalTakesPicture();
// Shows the picture on the terminal until a key: see ShowPictureAndWait. The picture
// takes the rows above the bottom one; the bottom row holds label, cut to the
// terminal's width, in light grey on black. The key is read; a break then acts on
// the normal screen.
void ShowPictureInTerminalAndWait(const std::uint8_t* pixels, int width, int height, std::string_view label);
// Back to the normal screen as it was, default colours, cursor visible. Does nothing
// when no picture is shown. The graphics shutdown calls it at every end.
void TerminalLeavePicture();

// ---- The picture in Braille cells ---------------------------------------------------

// A picture of width x height pixels is drawn in dots, 2 across and 4 down a cell
// (a dot of a terminal cell about twice as high as wide is about square). It is
// scaled, its shape kept, to the most dots that fit the terminal, and centred.
struct BrailleFit {
    int DotsAcross, DotsDown;  // the picture's size in dots
    int Columns, Rows;         // the cells it takes
    int Left, Top;             // cells of the terminal left free before it (0-based)
};
BrailleFit FitBraille(int width, int height, int terminalColumns, int terminalRows);

// One cell: bit n of Dots is Braille dot n + 1 (the glyph is U+2800 + Dots).
// A dot is lit when any pixel it covers is not black (0); its colour is the colour
// most of those pixels have. The cell's colour is the colour most of its lit dots
// have. A tie goes to the higher DOS colour number (the bright colours above the
// dark ones). A cell without a lit dot has Dots 0 and Colour 0.
struct BrailleCell {
    std::uint8_t Dots;
    std::uint8_t Colour;
};
// The cell at (column, row), 0-based within fit's Columns x Rows, of the picture
// (width x height colour indices, row by row).
BrailleCell BrailleCellAt(const std::uint8_t* pixels, int width, int height, const BrailleFit& fit, int column,
                          int row);

}  // namespace platform
