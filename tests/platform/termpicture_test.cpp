// SPDX-License-Identifier: GPL-2.0-or-later
// The picture in Braille cells: the fit to the terminal with the shape kept, which
// dots a small known picture lights, which colour a cell takes, that no pixel at the
// picture's edges is lost when it is scaled down or up, and the label on the bottom
// row.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console.h"
#include "graphics.h"
#include "keyboard.h"
#include "terminal/presenter.h"
#include "picture/termpicture.h"

using namespace platform;

namespace {

TEST(BraillePicture, ThePictureFitsTheTerminalWithItsShapeKeptAndCentred) {
    struct Case {
        int Columns, Rows;
        BrailleFit Fit;
    };
    const Case cases[] = {
        // 160 x 100 dots: the height limits, 133 x 100 dots in 67 x 25 cells.
        {80, 25, {133, 100, 67, 25, 6, 0}},
        // 264 x 172 dots: the height limits again.
        {132, 43, {229, 172, 115, 43, 8, 0}},
        // A tall terminal: the width limits, 160 x 120 dots in the middle rows.
        {80, 60, {160, 120, 80, 30, 0, 15}},
        // Never past one dot a pixel: 320 x 120 cells in the middle of any larger terminal.
        {400, 150, {640, 480, 320, 120, 40, 15}},
        {65535, 65535, {640, 480, 320, 120, 32607, 32707}},
        {20000, 30, {160, 120, 80, 30, 9960, 0}},
        // No size to speak of: taken as one cell.
        {0, 0, {2, 2, 1, 1, 0, 0}},
    };
    for (const Case& c : cases) {
        const BrailleFit fit = FitBraille(GraphicsWidth, GraphicsHeight, c.Columns, c.Rows);
        const std::string what = std::to_string(c.Columns) + "x" + std::to_string(c.Rows);
        EXPECT_EQ(fit.DotsAcross, c.Fit.DotsAcross) << what;
        EXPECT_EQ(fit.DotsDown, c.Fit.DotsDown) << what;
        EXPECT_EQ(fit.Columns, c.Fit.Columns) << what;
        EXPECT_EQ(fit.Rows, c.Fit.Rows) << what;
        EXPECT_EQ(fit.Left, c.Fit.Left) << what;
        EXPECT_EQ(fit.Top, c.Fit.Top) << what;
    }
}

// A picture of 4 x 8 pixels in one cell: each dot covers 2 x 2 pixels. Rows of hex
// digits, one a pixel.
struct SmallPicture {
    std::vector<std::uint8_t> Pixels;
    explicit SmallPicture(const char* const (&rows)[8]) {
        for (const char* row : rows)
            for (int x = 0; x < 4; ++x) {
                const char c = row[x];
                Pixels.push_back(static_cast<std::uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10));
            }
    }
    BrailleCell Cell() const {
        const BrailleFit fit = FitBraille(4, 8, 1, 1);
        return BrailleCellAt(Pixels.data(), 4, 8, fit, 0, 0);
    }
};

TEST(BraillePicture, ASmallKnownPictureLightsItsDotsInTheColourOfMostOfThem) {
    ASSERT_EQ(FitBraille(4, 8, 1, 1).DotsAcross, 2);
    ASSERT_EQ(FitBraille(4, 8, 1, 1).DotsDown, 4);
    struct Case {
        const char* What;
        const char* Rows[8];
        std::uint8_t Dots;
        std::uint8_t Colour;
    };
    const Case cases[] = {
        {"all black", {"0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000"}, 0x00, 0},
        // Dots 1 and 4 (the top row) by a line of colour 1; a thing of colour 12 lights
        // dot 8 alone: two dots against one.
        {"a line and a thing", {"1111", "0000", "0000", "0000", "0000", "0000", "0000", "000C"}, 0x89, 1},
        // Two dots of colour 1, two of colour 12: the tie goes to the higher number.
        {"two against two", {"1100", "0011", "0000", "0000", "C000", "0000", "0000", "0C00"}, 0x4D, 12},
        // A dot's own colour is the colour of most of its pixels (3 over 5), the tie
        // between its dots' colours (one 3, one 5) goes to 5.
        {"the dot's majority, then the cell's tie", {"3300", "5000", "0000", "0000", "0000", "0000", "0000", "0055"},
         0x81, 5},
        // A dot of two colours, one pixel each: the higher colour.
        {"a dot's tie", {"F200", "0000", "0000", "0000", "0000", "0000", "0000", "0000"}, 0x01, 15},
        // A single pixel lights its dot. Three colour-2 dots outvote a colour-15 dot.
        {"a column of dots", {"0200", "0000", "2000", "0000", "0200", "0000", "F200", "0000"}, 0x47, 2},
        {"every dot", {"9999", "9999", "9999", "9999", "9999", "9999", "9999", "9999"}, 0xFF, 9},
    };
    for (const Case& c : cases) {
        const BrailleCell cell = SmallPicture(c.Rows).Cell();
        EXPECT_EQ(int{cell.Dots}, int{c.Dots}) << c.What;
        EXPECT_EQ(int{cell.Colour}, int{c.Colour}) << c.What;
    }
}

TEST(BraillePicture, EachDotHasItsBrailleNumber) {
    // Dot rows and columns to the bit of Braille dots 1..8.
    const std::uint8_t bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
    for (int dotRow = 0; dotRow < 4; ++dotRow)
        for (int dotColumn = 0; dotColumn < 2; ++dotColumn) {
            const char* rows[8] = {"0000", "0000", "0000", "0000", "0000", "0000", "0000", "0000"};
            std::string lit(4, '0');
            lit[static_cast<std::size_t>(dotColumn * 2 + 1)] = 'E';
            rows[dotRow * 2 + 1] = lit.c_str();
            const BrailleCell cell = SmallPicture(rows).Cell();
            EXPECT_EQ(int{cell.Dots}, int{bits[dotRow][dotColumn]}) << dotRow << "," << dotColumn;
            EXPECT_EQ(int{cell.Colour}, 14);
        }
}

TEST(BraillePicture, ThePicturesCornersAndAOnePixelLineSurviveTheScaling) {
    static std::uint8_t picture[GraphicsHeight][GraphicsWidth];
    for (auto& row : picture)
        for (auto& pixel : row) pixel = 0;
    picture[0][0] = 4;
    picture[GraphicsHeight - 1][GraphicsWidth - 1] = 10;
    for (int x = 0; x < GraphicsWidth; ++x) picture[240][x] = 7;  // one pixel high
    const std::uint8_t* pixels = &picture[0][0];
    for (const auto& size : {std::pair{80, 25}, std::pair{132, 43}, std::pair{400, 150}, std::pair{37, 11}}) {
        const std::string what = std::to_string(size.first) + "x" + std::to_string(size.second);
        const BrailleFit fit = FitBraille(GraphicsWidth, GraphicsHeight, size.first, size.second);
        // Scaled up, a pixel may light two dots across and down.
        const BrailleCell first = BrailleCellAt(pixels, GraphicsWidth, GraphicsHeight, fit, 0, 0);
        EXPECT_EQ(first.Dots & 0x01, 0x01) << what;
        EXPECT_EQ(int{first.Colour}, 4) << what;
        // The last dot is in the right or left dot column of the last cell, as the
        // dots across are even or odd.
        const int lastX = fit.DotsAcross - 1, lastY = fit.DotsDown - 1;
        const std::uint8_t bits[4][2] = {{0x01, 0x08}, {0x02, 0x10}, {0x04, 0x20}, {0x40, 0x80}};
        const BrailleCell last =
            BrailleCellAt(pixels, GraphicsWidth, GraphicsHeight, fit, lastX / 2, lastY / 4);
        EXPECT_EQ(last.Dots & bits[lastY % 4][lastX % 2], bits[lastY % 4][lastX % 2]) << what;
        EXPECT_EQ(int{last.Colour}, 10) << what;
        // The line shows in every cell column, in its colour, on one row of cells
        // (two where a scaled-up line falls on a cell boundary).
        int litColumns = 0, firstRow = -1, lastRow = -1;
        for (int column = 0; column < fit.Columns; ++column) {
            bool lit = false;
            for (int row = 1; row + 1 < fit.Rows; ++row) {
                const BrailleCell cell = BrailleCellAt(pixels, GraphicsWidth, GraphicsHeight, fit, column, row);
                if (cell.Dots == 0) continue;
                EXPECT_EQ(int{cell.Colour}, 7) << what << " " << column << "," << row;
                if (firstRow < 0 || row < firstRow) firstRow = row;
                if (row > lastRow) lastRow = row;
                lit = true;
            }
            litColumns += lit ? 1 : 0;
        }
        EXPECT_EQ(litColumns, fit.Columns) << what;
        EXPECT_LE(lastRow - firstRow, 1) << what;
    }
}

// The bytes one draw of a picture with a line across sends to a terminal of the size.
unsigned long PictureBytes(int columns, int rows) {
    static std::uint8_t picture[GraphicsHeight][GraphicsWidth];
    for (int x = 0; x < GraphicsWidth; ++x) picture[240][x] = 12;
    StartConsoleForTests("PICTURE", BreakMode::On);
    SetTerminalForTests(columns, rows, true);
    ScriptKeys("x");
    const unsigned long before = PresenterBytesSent();
    ShowPictureInTerminalAndWait(&picture[0][0], GraphicsWidth, GraphicsHeight, "E1M1: any key ends");
    return PresenterBytesSent() - before;
}

TEST(BraillePicture, AnyTerminalSizeCostsAtMostWhatThePicturesOwnCellsDo) {
    // 320 x 120 cells hold the picture one pixel a dot: every cell is written.
    const unsigned long own = PictureBytes(320, 120);
    EXPECT_GE(own, 320ul * 120ul);
    // Larger terminals get the erase and the picture's cells, each of its 120 rows
    // placed at its row and column (up to 16 bytes more a row than "ESC [ row H").
    for (const auto& size : {std::pair{321, 121}, std::pair{20000, 20000}, std::pair{65535, 65535},
                             std::pair{65535, 30}, std::pair{400, 150}}) {
        EXPECT_LE(PictureBytes(size.first, size.second), own + 120 * 16)
            << size.first << "x" << size.second;
    }
}

// The cells a small terminal shows after the bytes sent: cursor positions, the erase,
// Braille glyphs and plain bytes; colour and mode sequences are passed over. A glyph
// sent past the last column is kept as "past" in the row's last cell.
std::vector<std::vector<std::string>> CellsShown(std::string_view bytes, int columns, int rows) {
    std::vector<std::vector<std::string>> cells(static_cast<std::size_t>(rows),
                                                std::vector<std::string>(static_cast<std::size_t>(columns), " "));
    int row = 0, column = 0;
    for (std::size_t i = 0; i < bytes.size();) {
        if (bytes[i] == '\x1b' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
            std::size_t end = i + 2;
            while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
            const std::string params(bytes.substr(i + 2, end - i - 2));
            const char final = end < bytes.size() ? bytes[end] : 0;
            if (final == 'H') {
                const std::size_t semi = params.find(';');
                row = (params.empty() ? 1 : std::stoi(params.substr(0, semi))) - 1;
                column = semi == std::string::npos ? 0 : std::stoi(params.substr(semi + 1)) - 1;
            } else if (final == 'J' && params == "2") {
                for (auto& line : cells)
                    for (auto& cell : line) cell.assign(1, ' ');  // not = " ": GCC 12's false -Wrestrict at -O3
            }
            i = end + 1;
            continue;
        }
        const std::size_t length = static_cast<unsigned char>(bytes[i]) == 0xE2 ? 3 : 1;
        if (row >= 0 && row < rows && column >= 0) {
            auto& line = cells[static_cast<std::size_t>(row)];
            if (column < columns)
                line[static_cast<std::size_t>(column)] = std::string(bytes.substr(i, length));
            else
                line[static_cast<std::size_t>(columns - 1)] = "past";
        }
        ++column;
        i += length;
    }
    return cells;
}

TEST(BraillePicture, TheBottomRowHoldsTheLabelCutToTheWidthAndNoDotOfThePicture) {
    static std::uint8_t picture[GraphicsHeight][GraphicsWidth];
    for (auto& row : picture)
        for (auto& pixel : row) pixel = 14;  // every dot lit: the picture's rows show where it reaches
    struct Case {
        int Columns, Rows;
        std::string_view Label;
        std::string Shown;  // the bottom row, its blanks at the end left off
        int PictureColumns, PictureRows;
    };
    const Case cases[] = {
        // 24 rows of 96 dots: the height limits (128 x 96 dots).
        {80, 25, "E1M1: any key ends", "E1M1: any key ends", 64, 24},
        // 32 dots across: the width limits (32 x 24 dots).
        {16, 12, "E1M1: any key ends", "E1M1: any key en", 16, 6},
        {18, 6, "MAP07: any key ends", "MAP07: any key end", 14, 5},
        // Bytes that are no printable ASCII never reach the terminal as they are.
        {40, 10, std::string_view("E\x1b[2J\x07\xC3\xA9: any key ends"), "E?[2J???: any key ends", 24, 9},
        // One row: the label alone.
        {10, 1, "E1M1: any key ends", "E1M1: any ", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string what = std::to_string(c.Columns) + "x" + std::to_string(c.Rows);
        StartConsoleForTests("PICTURE", BreakMode::On);
        SetTerminalForTests(c.Columns, c.Rows, false);
        ScriptKeys("x");
        ClearPresenterOutputForTests();
        ShowPictureInTerminalAndWait(&picture[0][0], GraphicsWidth, GraphicsHeight, c.Label);
        const auto cells = CellsShown(PresenterOutputForTests(), c.Columns, c.Rows);
        std::string bottom;
        for (const std::string& cell : cells.back()) bottom += cell;
        EXPECT_EQ(bottom.substr(0, c.Shown.size()), c.Shown) << what;
        EXPECT_EQ(bottom.find_first_not_of(' ', c.Shown.size()), std::string::npos) << what << ": " << bottom;
        // Light grey on black, placed at the bottom row's start.
        const std::string placed = "\x1b[" + std::to_string(c.Rows) + "H" +
                                   std::string(ColourSequence(7, 0).View()) + c.Shown.substr(0, 4);
        EXPECT_NE(PresenterOutputForTests().find(placed), std::string_view::npos) << what;
        // The picture, its shape kept, in the rows above (all of them where the height
        // limits it), each of its cells lit; nothing sent past a row's end.
        int pictureRows = 0;
        for (int row = 0; row + 1 < c.Rows; ++row) {
            int lit = 0;
            for (const std::string& cell : cells[static_cast<std::size_t>(row)]) {
                EXPECT_NE(cell, "past") << what << " row " << row + 1;
                if (cell != " ") ++lit;
            }
            if (lit > 0) {
                ++pictureRows;
                EXPECT_EQ(lit, c.PictureColumns) << what << " row " << row + 1;
            }
        }
        EXPECT_EQ(pictureRows, c.PictureRows) << what;
    }
}

}  // namespace
