// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK's overview in a terminal without a display: the picture in Braille cells
// on the alternate screen before the key, cell by cell as the saved picture gives
// it, in the rows above the label row that names the level ("E1M1: any key ends"),
// in 16 colours and in 24-bit colour, at 80 x 25 and larger, drawn again after a
// resize; the key (or a break, or SIGTERM) brings back the normal screen with the
// text lines, the modes and a visible cursor. Standard output not a terminal, or a
// dumb one: no picture.

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "graphics.h"
#include "picture/termpicture.h"
#include "harness.h"

namespace {

const char* const Freedoom2Wad = "/usr/share/games/doom/freedoom2.wad";

struct Overview {
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;
    bool Built = true;

    // DOOM1.WAD from "wadbuild sample"; a session without a display.
    Overview() {
        const std::string command = e2e::ProgramPath("wadbuild") + " sample '" + Dir.Path + "/DOOM1.WAD'";
        Built = std::system(command.c_str()) == 0;
        Options.Directory = Dir.Path;
        Options.Program = e2e::ProgramPath("LUMPLOOK");
        Options.Args = {"E1M1"};
        Options.Environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    }
};

// The UTF-8 glyph of a cell: the Braille pattern of its dots, a blank for none.
std::string Glyph(std::uint8_t dots) {
    if (dots == 0) return " ";
    const char bytes[] = {static_cast<char>(0xE2), static_cast<char>(0xA0 | (dots >> 6)),
                          static_cast<char>(0x80 | (dots & 0x3F)), 0};
    return bytes;
}

// Compares the pane with the saved picture as Braille cells at the pane's size, in
// the rows above the bottom one: every cell's glyph, the colour of each lit one,
// black behind all. On a pane larger than the picture one pixel a dot the cells
// around it are erased, not written, and the capture gives no colour for an erased
// cell: there black is asked of the picture's own cells only. The bottom row holds
// the label from its first column, cut to the pane's width, light grey on black, and
// no dot of the picture. Empty when they agree, else the first difference.
std::string DifferenceFromPicture(const e2e::TermScreen& screen,
                                  const std::uint8_t (&picture)[platform::GraphicsHeight][platform::GraphicsWidth],
                                  const std::string& label, int& litCells) {
    const int pictureRows = screen.Rows - 1;
    const platform::BrailleFit fit =
        platform::FitBraille(platform::GraphicsWidth, platform::GraphicsHeight, screen.Columns, pictureRows);
    const bool wholePane =
        2 * screen.Columns <= platform::GraphicsWidth && 4 * pictureRows <= platform::GraphicsHeight;
    litCells = 0;
    for (int row = 0; row < pictureRows; ++row)
        for (int column = 0; column < screen.Columns; ++column) {
            platform::BrailleCell expected{0, 0};
            const int inColumn = column - fit.Left, inRow = row - fit.Top;
            if (inColumn >= 0 && inColumn < fit.Columns && inRow >= 0 && inRow < fit.Rows)
                expected = platform::BrailleCellAt(&picture[0][0], platform::GraphicsWidth, platform::GraphicsHeight,
                                                   fit, inColumn, inRow);
            const e2e::TermCell& cell = e2e::CellAt(screen, column + 1, row + 1);
            std::ostringstream where;
            where << "cell " << column + 1 << "," << row + 1 << ": ";
            if (cell.Glyph != Glyph(expected.Dots))
                return where.str() + "\"" + cell.Glyph + "\", not \"" + Glyph(expected.Dots) + "\"";
            const bool written =
                (inColumn >= 0 && inColumn < fit.Columns && inRow >= 0 && inRow < fit.Rows) || wholePane;
            if (written && cell.Background != 0)
                return where.str() + "background " + std::to_string(cell.Background);
            if (expected.Dots == 0) continue;
            ++litCells;
            if (cell.Foreground != expected.Colour)
                return where.str() + "colour " + std::to_string(cell.Foreground) + ", not " +
                       std::to_string(expected.Colour);
        }
    for (int column = 0; column < screen.Columns; ++column) {
        const bool inLabel = column < static_cast<int>(label.size());
        const std::string glyph = inLabel ? label.substr(static_cast<std::size_t>(column), 1) : " ";
        const e2e::TermCell& cell = e2e::CellAt(screen, column + 1, screen.Rows);
        std::ostringstream where;
        where << "label cell " << column + 1 << "," << screen.Rows << ": ";
        if (cell.Glyph != glyph) return where.str() + "\"" + cell.Glyph + "\", not \"" + glyph + "\"";
        if ((inLabel || wholePane) && (cell.Foreground != 7 || cell.Background != 0))
            return where.str() + "colours " + std::to_string(cell.Foreground) + " on " +
                   std::to_string(cell.Background) + ", not 7 on 0";
    }
    return "";
}

// Waits until the pane shows the alternate screen with the saved picture drawn at the
// pane's size (the whole of dump/overview.png is there before the drawing starts),
// and label on the bottom row.
::testing::AssertionResult WaitForPicture(Overview& run, int columns, int rows,
                                          const std::string& label = "E1M1: any key ends") {
    static std::uint8_t picture[platform::GraphicsHeight][platform::GraphicsWidth];
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::DefaultTimeoutMs);
    std::string difference = "nothing captured";
    for (;;) {
        e2e::TermScreen screen;
        if (e2e::Display(run.Session, "#{alternate_on}") == "1" && e2e::Capture(run.Session, screen) &&
            screen.Columns == columns && screen.Rows == rows &&
            platform::ReadPicturePng(run.Dir.Path + "/dump/overview.png", picture) == 0) {
            int lit = 0;
            const std::string shown = label.substr(0, static_cast<std::size_t>(columns));
            difference = DifferenceFromPicture(screen, picture, shown, lit);
            if (difference.empty() && lit < 20) difference = "only " + std::to_string(lit) + " lit cells";
            if (difference.empty() && screen.CursorVisible) difference = "the cursor shows over the picture";
            if (difference.empty()) return ::testing::AssertionSuccess();
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    e2e::TermScreen screen;
    e2e::Capture(run.Session, screen);
    return ::testing::AssertionFailure() << "the picture did not show at " << columns << "x" << rows << ": "
                                         << difference << "\n"
                                         << e2e::ScreenText(screen);
}

// After the end: the normal screen, the text lines where they were, the shell's
// prompt below them, the cursor visible, the modes as before.
void ExpectNormalScreenWithTheLines(Overview& run, const std::string& foundLine,
                                    const std::vector<std::string>& after = {"$"}) {
    EXPECT_EQ(e2e::Display(run.Session, "#{alternate_on}"), "0");
    ASSERT_TRUE(e2e::WaitForText(run.Session, "$"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(run.Session, screen));
    const std::string all = e2e::ScreenText(screen);
    const int first = e2e::FindRow(screen, "NOTE: This program will work with the Registered AND");
    ASSERT_EQ(first, 2) << all;
    EXPECT_NE(e2e::RowText(screen, 1).find("Hangar Tools"), std::string::npos) << all;
    EXPECT_EQ(e2e::RowText(screen, 3), "Un-Registered versions of DOOM") << all;
    EXPECT_NE(e2e::RowText(screen, 4).find("Hangar Tools"), std::string::npos) << all;
    EXPECT_EQ(e2e::RowText(screen, 5), foundLine) << all;
    EXPECT_EQ(e2e::RowText(screen, 6), "Making Directory DUMP") << all;
    EXPECT_EQ(e2e::RowText(screen, 7), "Dump written!") << all;
    // Nothing given: the shell has its own words below (its report of a signal).
    int row = 8;
    for (const std::string& line : after) EXPECT_EQ(e2e::RowText(screen, row++), line) << all;
    for (; !after.empty() && row <= screen.Rows; ++row) EXPECT_EQ(e2e::RowText(screen, row), "") << all;
    EXPECT_TRUE(screen.CursorVisible);
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
}

// A typed key ends the run with status 0 and the normal screen back.
void EndWithKey(Overview& run, const std::string& key, const std::string& foundLine) {
    ASSERT_TRUE(e2e::SendText(run.Session, key));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 0);
    ExpectNormalScreenWithTheLines(run, foundLine);
}

TEST(LumplookTerminal, ThePictureShowsIn80x25UntilTheKeyAndTheTextLinesComeBack) {
    Overview run;
    ASSERT_TRUE(run.Built);
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    ASSERT_TRUE(WaitForPicture(run, 80, 25));
    EXPECT_FALSE(e2e::ProgramEnded(run.Session));
    EndWithKey(run, "x", "DOOM1.WAD:E1M1");
}

// Freedoom's DOOM II WAD through LUMPLOOK_WAD, on a larger pane in 24-bit colour.
TEST(LumplookTerminal, ADoom2LevelShowsOnALargerPaneIn24BitColour) {
    if (std::system((std::string("test -r ") + Freedoom2Wad).c_str()) != 0) GTEST_SKIP() << "freedoom is not installed";
    Overview run;
    run.Options.Args = {"map01"};
    run.Options.Environment.push_back({"LUMPLOOK_WAD", Freedoom2Wad});
    run.Options.ColorTerm = "truecolor";
    run.Options.Columns = 132;
    run.Options.Rows = 43;
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    ASSERT_TRUE(WaitForPicture(run, 132, 43, "MAP01: any key ends"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(run.Session, screen));
    EXPECT_NE(screen.Raw.find("38;2;"), std::string::npos) << "the exact VGA colours";
    EndWithKey(run, "\r", std::string(Freedoom2Wad) + ":MAP01");
    std::string things;
    EXPECT_TRUE(e2e::ReadFile(run.Dir.Path + "/dump/things.lev", things));
    EXPECT_GT(things.size(), 1000u);
}

TEST(LumplookTerminal, AResizeWhileWaitingDrawsThePictureAtTheNewSize) {
    Overview run;
    ASSERT_TRUE(run.Built);
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    ASSERT_TRUE(WaitForPicture(run, 80, 25));
    ASSERT_TRUE(e2e::ResizeWindow(run.Session, 120, 40));
    ASSERT_TRUE(WaitForPicture(run, 120, 40));
    ASSERT_TRUE(e2e::ResizeWindow(run.Session, 60, 20));
    ASSERT_TRUE(WaitForPicture(run, 60, 20));
    // Narrower than the label: cut to the width.
    ASSERT_TRUE(e2e::ResizeWindow(run.Session, 16, 12));
    ASSERT_TRUE(WaitForPicture(run, 16, 12));
    // Larger than the picture one pixel a dot: 320 x 120 cells in the middle, black around.
    ASSERT_TRUE(e2e::ResizeWindow(run.Session, 400, 150));
    ASSERT_TRUE(WaitForPicture(run, 400, 150));
    ASSERT_TRUE(e2e::ResizeWindow(run.Session, 80, 25));
    ASSERT_TRUE(WaitForPicture(run, 80, 25));
    EndWithKey(run, " ", "DOOM1.WAD:E1M1");
}

TEST(LumplookTerminal, ABreakOrSigtermDuringThePictureGivesTheNormalScreenBack) {
    struct Case {
        const char* What;
        bool Break;      // Ctrl-C typed; else SIGTERM sent
        int Status;
        std::vector<std::string> After;  // the rows below "Dump written!"
    };
    const Case cases[] = {
        {"Ctrl-C", true, 255, {"^C", "$"}},
        {"SIGTERM", false, 128 + SIGTERM, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        Overview run;
        ASSERT_TRUE(run.Built);
        ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
        ASSERT_TRUE(WaitForPicture(run, 80, 25));
        if (c.Break)
            ASSERT_TRUE(e2e::SendKeys(run.Session, {"C-c"}));
        else
            ASSERT_TRUE(e2e::SendSignal(run.Session, SIGTERM));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
        EXPECT_EQ(status, c.Status);
        ExpectNormalScreenWithTheLines(run, "DOOM1.WAD:E1M1", c.After);
    }
}

// Keys from a pipe that stays open: a Ctrl-C byte in them is the break, acted on at
// once, not when the pipe ends.
TEST(LumplookTerminal, ACtrlCByteFromAPipeIsTheBreakAtOnce) {
    Overview run;
    ASSERT_TRUE(run.Built);
    run.Options.Program = "/bin/sh";
    run.Options.Args = {"-c", "(printf '\\003'; sleep 60) | " + e2e::ProgramPath("LUMPLOOK") + " E1M1"};
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "^C"));
    EXPECT_EQ(e2e::Display(run.Session, "#{alternate_on}"), "0");
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(run.Session, screen));
    EXPECT_EQ(e2e::FindRow(screen, "^C"), e2e::FindRow(screen, "Dump written!") + 1) << e2e::ScreenText(screen);
    EXPECT_TRUE(screen.CursorVisible);
}

// Everything the pane got from start to end is recorded: the alternate-screen switch
// and Braille never came, however late they might have been drawn.
TEST(LumplookTerminal, WithOutputThatIsNotATerminalOrADumbTerminalNoPictureIsDrawn) {
    for (const bool throughPipe : {true, false}) {
        SCOPED_TRACE(throughPipe ? "output through a pipe" : "TERM=dumb");
        Overview run;
        ASSERT_TRUE(run.Built);
        // LUMPLOOK starts once the recording is on.
        run.Options.Program = "/bin/sh";
        run.Options.Args = {"-c", "until [ -e go ]; do sleep 0.01; done; " + e2e::ProgramPath("LUMPLOOK") +
                                      (throughPipe ? " E1M1 | cat" : " E1M1")};
        if (!throughPipe) run.Options.Environment.push_back({"TERM", "dumb"});
        ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
        const std::string record = run.Dir.Path + "/pane.raw";
        ASSERT_TRUE(e2e::RecordOutput(run.Session, record));
        ASSERT_TRUE(e2e::WriteFile(run.Dir.Path + "/go", ""));
        ASSERT_TRUE(e2e::WaitForText(run.Session, "Dump written!"));
        // The key is still waited for, with the picture saved.
        std::string png;
        for (int i = 0; i < e2e::ScaledMs(10000) / 25 && !(e2e::ReadFile(run.Dir.Path + "/dump/overview.png", png) && png.size() > 100); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        EXPECT_FALSE(e2e::ProgramEnded(run.Session));
        EndWithKey(run, "x", "DOOM1.WAD:E1M1");
        // The shell's prompt after the end is the last thing the pane gets.
        std::string bytes;
        for (int i = 0; i < e2e::ScaledMs(10000) / 25 && !(e2e::ReadFile(record, bytes) && bytes.size() >= 2 &&
                                                            bytes.compare(bytes.size() - 2, 2, "$ ") == 0);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        ASSERT_NE(bytes.find("Dump written!"), std::string::npos) << bytes;
        ASSERT_EQ(bytes.compare(bytes.size() - 2, 2, "$ "), 0) << bytes;
        EXPECT_EQ(bytes.find("\x1b[?1049h"), std::string::npos) << bytes;
        EXPECT_EQ(bytes.find("\xE2\xA0"), std::string::npos);
        EXPECT_EQ(bytes.find("\xE2\xA1"), std::string::npos);
    }
}

}  // namespace
