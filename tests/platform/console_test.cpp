// SPDX-License-Identifier: GPL-2.0-or-later
// The screen model, line input, program end and the test state of the console.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "console.h"
#include "console/consolestate.h"
#include "terminal/presenter.h"
#include "terminal/termchild.h"
#include "terminal/termglyphs.h"
#include "terminal/vgapalette.h"
#include "keyboard.h"

using namespace platform;

namespace {

// RowUtf8 writes the row as zero-ended UTF-8 without its trailing blanks, so an empty row compares
// equal to "". The buffer has room for 80 glyphs of three bytes each, 240 bytes, and the end mark.
std::string Row(int row) {
    char text[512];
    RowUtf8(row, text, sizeof text);
    return text;
}

// Starts each test from a cleared screen with the cursor at column 1, row 1; several tests write
// there without a GotoXY first. Break is off, so no write or key read can end the program through
// Ctrl-C.
class ConsoleModel : public ::testing::Test {
protected:
    void SetUp() override {
        StartConsoleForTests("TEST", BreakMode::Off);
        ClearScreen();
    }
};

// The model wraps at once: a glyph in column 80 leaves the cursor in column 1 of the next row, and
// on row 25 that step scrolls. A real terminal waits for the next glyph instead, a difference the
// presenter has to bridge.
TEST_F(ConsoleModel, WriteWrapsAtColumn80AndScrollsOnRow25InTheCurrentColours) {
    TextColor(14);
    TextBackground(1);
    GotoXY(79, 24);
    WriteText("abc");  // a, b on row 24; c wraps to row 25
    EXPECT_EQ(CellAt(79, 24).Char, 'a');
    EXPECT_EQ(CellAt(80, 24).Char, 'b');
    EXPECT_EQ(CellAt(1, 25).Char, 'c');
    EXPECT_EQ(WhereX(), 2);
    EXPECT_EQ(WhereY(), 25);

    TextColor(4);
    TextBackground(2);
    GotoXY(80, 25);
    WriteChar('z');  // wraps on the last row: everything moves up one row
    EXPECT_EQ(CellAt(79, 23).Char, 'a');
    EXPECT_EQ(CellAt(1, 24).Char, 'c');
    EXPECT_EQ(CellAt(80, 24).Char, 'z');
    // An attribute holds the foreground in its low four bits and the background above them: 4 on 2
    // is 4 + 32 = 36. Cells that scroll keep the attribute they were written with, here 14 on 1,
    // which is 30.
    EXPECT_EQ(CellAt(80, 24).Attr, 4 | 2 << 4);
    EXPECT_EQ(CellAt(1, 24).Attr, 14 | 1 << 4);
    // The row that scrolls in is blank in the colours current at the scroll, 4 on 2, not in those
    // of the text above it.
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(CellAt(column, 25).Char, ' ');
        EXPECT_EQ(CellAt(column, 25).Attr, 4 | 2 << 4) << column;
    }
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleModel, LineEndOnTheLastRowScrolls) {
    GotoXY(5, 1);
    WriteText("top");
    GotoXY(10, 25);
    WriteText("bottom");
    WriteLineEnd();
    EXPECT_EQ(Row(24), "         bottom");
    EXPECT_EQ(Row(25), "");
    EXPECT_EQ(Row(1), "");  // "top" scrolled away
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleModel, GotoXYOutsideTheScreenIsIgnored) {
    GotoXY(7, 9);
    // Values just past each edge, then some far outside. One bad coordinate is enough to drop the
    // whole move: {81, 1} must not change the row to 1 either.
    const int bad[][2] = {{0, 1}, {81, 1}, {1, 0}, {1, 26}, {-3, 5}, {100, 100}};
    for (const auto& p : bad) {
        GotoXY(p[0], p[1]);
        EXPECT_EQ(WhereX(), 7) << p[0] << "," << p[1];
        EXPECT_EQ(WhereY(), 9) << p[0] << "," << p[1];
    }
    GotoXY(80, 25);
    EXPECT_EQ(WhereX(), 80);
    EXPECT_EQ(WhereY(), 25);
}

TEST_F(ConsoleModel, ForegroundAndBackgroundAreSetSeparately) {
    TextBackground(3);
    TextColor(12);
    EXPECT_EQ(CurrentForeground(), 12);
    EXPECT_EQ(CurrentBackground(), 3);
    TextColor(1);
    EXPECT_EQ(CurrentBackground(), 3);
    TextBackground(5);
    EXPECT_EQ(CurrentForeground(), 1);
    WriteChar('x');
    // 1 + 5 * 16 = 81: the later TextBackground left the foreground alone, and the earlier
    // TextColor left the background alone.
    EXPECT_EQ(CellAt(1, 1).Attr, 1 | 5 << 4);
    // ClearScreen fills with the current colours.
    ClearScreen();
    EXPECT_EQ(CellAt(40, 13).Attr, 1 | 5 << 4);
    EXPECT_EQ(CellAt(40, 13).Char, ' ');
}

TEST_F(ConsoleModel, EveryByteIsOneGlyphControlBytesToo) {
    // The array has no end mark and holds a zero byte in the middle, so the length must be passed
    // with it; as a C string the text would stop after the tab.
    const char bytes[] = {'A', 1, '\n', '\r', '\t', 0, 7, '\x81', '\xc4', 'Z'};
    WriteText(std::string_view(bytes, sizeof bytes));
    for (int i = 0; i < static_cast<int>(sizeof bytes); ++i)
        EXPECT_EQ(CellAt(1 + i, 1).Char, static_cast<std::uint8_t>(bytes[i])) << i;
    // Ten bytes take ten cells, the line feed, carriage return and tab among them, so the cursor
    // goes from column 1 to 11 and stays on row 1. Line ends come from WriteLineEnd, not from
    // bytes in the text.
    EXPECT_EQ(WhereX(), 11);
    EXPECT_EQ(WhereY(), 1);
    // Shown as code page 437 glyphs: 1 is a smiling face, 0 a blank, 129 is ü, 196 ─.
    EXPECT_EQ(Row(1), "A\u263A\u25D9\u266A\u25CB \u2022\u00FC\u2500Z");
}

TEST_F(ConsoleModel, WriteNumberIsPlainDecimal) {
    // The lowest value is written as a subtraction because its digits without the sign do not fit
    // in a long, and C++ reads a minus sign as an operator on the positive literal.
    const struct { long value; const char* text; } cases[] = {
        {0, "0"}, {7, "7"}, {-42, "-42"}, {1234567890L, "1234567890"},
        {-9223372036854775807L - 1, "-9223372036854775808"},
    };
    for (const auto& c : cases) {
        ClearScreen();
        WriteNumber(c.value);
        EXPECT_EQ(Row(1), c.text);
        EXPECT_EQ(WhereX(), 1 + static_cast<int>(std::strlen(c.text)));
    }
}

TEST_F(ConsoleModel, RowBytesGivesTheRawCells) {
    GotoXY(3, 2);
    WriteText("\x01\xdb");
    // Exactly one byte per column and no end mark, so this is not a C string. Column c is at index
    // c - 1: the text written at column 3 starts at bytes[2].
    char bytes[ScreenColumns];
    RowBytes(2, bytes);
    EXPECT_EQ(bytes[0], ' ');
    EXPECT_EQ(bytes[2], '\x01');
    EXPECT_EQ(bytes[3], '\xdb');
    EXPECT_EQ(bytes[79], ' ');
}

// ---- Line input ----------------------------------------------------------------

LineText Typed;

TEST_F(ConsoleModel, ReadLineEchoesTakesBackspaceAndEndsOnEnter) {
    TextColor(10);
    GotoXY(5, 3);
    static const char keys[] = "abc\bd\0Hx\x1b\r";  // an Up key and an Esc take no part
    // The length leaves out the literal's own end mark but keeps the zero inside, which with the H
    // after it makes one extended key. The line grows to "abc", shrinks to "ab", then takes d and
    // x.
    ScriptKeys(std::string_view(keys, sizeof keys - 1));
    ReadLine(Typed);
    EXPECT_EQ(std::string(Typed.View()), "abdx");
    EXPECT_EQ(Row(3), "    abdx");
    // Column 7 first held the c; Backspace moved back to it and d was echoed there in colour 10 on
    // black.
    EXPECT_EQ(CellAt(7, 3).Attr, 10);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 4);
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

TEST_F(ConsoleModel, ReadLineBackspaceOnEmptyLineDoesNothing) {
    GotoXY(10, 5);
    // With nothing typed, Backspace must not move left of where the input began, so the character
    // still lands in column 10, after nine blanks.
    ScriptKeys(std::string_view("\b\b\x84\r", 4));
    ReadLine(Typed);
    EXPECT_EQ(std::string(Typed.View()), "\x84");
    EXPECT_EQ(Row(5), "         \u00E4");
}

TEST_F(ConsoleModel, ReadLineTakesAtMost255Characters) {
    // Of the 300 keys the first 255, indexes 0 to 254, are kept and 45 are dropped. The two
    // Backspaces then remove the z and the q before it, and Y and Z take indexes 253 and 254.
    std::string keys(300, 'q');
    keys[0] = 'a';
    keys[254] = 'z';
    keys += "\b\bYZ\r";  // after the cut, Backspace still works
    ScriptKeys(keys);
    ReadLine(Typed);
    ASSERT_EQ(Typed.Size(), 255u);
    EXPECT_EQ(Typed[0], 'a');
    EXPECT_EQ(Typed[252], 'q');
    EXPECT_EQ(Typed[253], 'Y');
    EXPECT_EQ(Typed[254], 'Z');
    // 255 echoed characters fill three rows and 15 columns of the fourth.
    EXPECT_EQ(CellAt(15, 4).Char, 'Z');
    EXPECT_EQ(CellAt(16, 4).Char, ' ');
    EXPECT_EQ(WhereY(), 5);
}

TEST_F(ConsoleModel, ReadLineBackspaceCrossesAWrappedRow) {
    // The echo puts a in column 79, b in column 80 and c at the start of row 2. The first
    // Backspace blanks c; the second must step back over the row's edge to column 80 to blank b.
    GotoXY(79, 1);
    ScriptKeys("abc\b\b\r");
    ReadLine(Typed);
    EXPECT_EQ(std::string(Typed.View()), "a");
    EXPECT_EQ(CellAt(79, 1).Char, 'a');
    EXPECT_EQ(CellAt(80, 1).Char, ' ');
    EXPECT_EQ(CellAt(1, 2).Char, ' ');
}

// ---- Scripted keys, program end, break ----------------------------------------------

TEST(ConsoleScript, ReadingPastTheScriptFailsLoudlyWithTheScreen) {
    // The block runs in a child process, so its abort and its console state do not reach the other
    // tests. The second ReadKey finds no key; the message must show the screen text first, with
    // anything, line breaks included, between the two parts.
    EXPECT_DEATH(
        {
            StartConsoleForTests("TEST", BreakMode::Off);
            ClearScreen();
            WriteText("Pick a number:");
            ScriptKeys("1");
            ReadKey();
            ReadKey();
        },
        "Pick a number:(.|\n)*scripted keys have run out");
}

// An extended key takes two reads, a zero and then its scan code. KeyPressed must stay true
// between them, or a caller that polls before each read would lose the second half.
TEST(ConsoleScript, KeyPressedCountsTheScanCodeAfterZero) {
    StartConsoleForTests("TEST", BreakMode::Off);
    EXPECT_FALSE(KeyPressed());
    ScriptKeys(std::string_view("\0P", 2));
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 0);
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), ScanDown);
    EXPECT_FALSE(KeyPressed());
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

TEST(ConsoleExit, RunCatchingExitReturnsTheStatusAndRecordsTheRestore) {
    StartConsoleForTests("TEST", BreakMode::Off);
    EXPECT_FALSE(TerminalRestored());
    // A body that simply returns gives NoExitStatus, which keeps it apart from a real
    // ExitProgram(0), and the terminal is left as it is.
    EXPECT_EQ(RunCatchingExit([] { WriteText("fine"); }), NoExitStatus);
    EXPECT_FALSE(TerminalRestored());
    EXPECT_EQ(RunCatchingExit([] {
                  WriteText("bye");
                  ExitProgram(3);
                  WriteText("never");
              }),
              3);
    EXPECT_TRUE(TerminalRestored());
    // The screen model outlives both calls, so the second text follows the first. ExitProgram does
    // not return to its caller, hence no "never".
    EXPECT_EQ(Row(1), "finebye");
}

// These two are at namespace scope so that the hook, a lambda without captures, can write them.
bool RestoredWhenShutDown;
int ShutdownCalls;

TEST(ConsoleExit, ExitProgramShutsGraphicsDownAfterTheRestore) {
    StartConsoleForTests("TEST", BreakMode::Off);
    ShutdownCalls = 0;
    GraphicsShutdown = [] {
        ++ShutdownCalls;
        RestoredWhenShutDown = TerminalRestored();
    };
    EXPECT_EQ(RunCatchingExit([] { ExitProgram(0); }), 0);
    // The hook is global and would run at the exits of later tests too, so it is taken out before
    // the checks.
    GraphicsShutdown = nullptr;
    EXPECT_EQ(ShutdownCalls, 1);
    EXPECT_TRUE(RestoredWhenShutDown);
}

TEST(ConsoleExit, EndOfScriptedInputExitsWith255OrActsAsEnter) {
    StartConsoleForTests("TEST", BreakMode::Off);
    ScriptKeys("x");
    // Marks the end of input behind the x. The first read still gets the x; the next one meets the
    // end and exits with 255 instead of failing the test for lack of keys.
    ScriptEndOfInput();
    int status = RunCatchingExit([] {
        EXPECT_EQ(ReadKey(), 'x');
        ReadKey();
        ADD_FAILURE() << "the end of input did not end the program";
    });
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(TerminalRestored());

    StartConsoleForTests("TEST", BreakMode::Off);
    // In this mode the end of input is not used up: each read gives 13, Enter, again, and
    // KeyPressed reports a key waiting.
    SetEndOfInputForTests(EndOfInput::ActsAsKey);
    ScriptEndOfInput();
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 13);
    EXPECT_EQ(ReadKey(), 13);
}

// Raising the break only records it; the next console call acts on it. ReadKey checks before it
// takes a key, shows ^C at the cursor, ends the line and exits with 255.
TEST(ConsoleBreak, BreakOnEndsAtTheNextKeyReadWithCaretC) {
    StartConsoleForTests("TEST", BreakMode::On);
    ClearScreen();
    WriteText("Number: ");
    ScriptKeys("5");
    int status = RunCatchingExit([] {
        RaiseBreakForTests();
        ReadKey();
        ADD_FAILURE() << "the break did not end the program";
    });
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(TerminalRestored());
    EXPECT_EQ(Row(1), "Number: ^C");
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 2);
    EXPECT_EQ(ScriptedKeysLeft(), 1u);  // the waiting key was never read
}

TEST(ConsoleBreak, BreakOnEndsAtTheNextScreenWriteBeforeTheText) {
    StartConsoleForTests("TEST", BreakMode::On);
    ClearScreen();
    int status = RunCatchingExit([] {
        WriteText("one");
        RaiseBreakForTests();
        // The pending break is checked before any of this text is stored, so ^C follows "one"
        // directly and "two" does not appear.
        WriteText("two");
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(Row(1), "one^C");
    EXPECT_EQ(Row(2), "");
}

// With break off, Ctrl-C is an ordinary key: writes go on, and the next read returns code 3
// although no keys were scripted.
TEST(ConsoleBreak, BreakOffReadsCtrlCAsCode3) {
    StartConsoleForTests("TEST", BreakMode::Off);
    int status = RunCatchingExit([] {
        RaiseBreakForTests();
        WriteText("still here");
        EXPECT_EQ(ReadKey(), 3);
    });
    EXPECT_EQ(status, NoExitStatus);
    EXPECT_EQ(Row(1), "still here");
}

// ---- The presenter ------------------------------------------------------------------

// A small terminal that understands what the presenter sends: cursor positioning
// and moves, CR, BS, SGR colours (16 and 24-bit), clear, cursor visibility, UTF-8
// text with the wrap that waits at the last column.
struct VirtualTerminal {
    int Columns, Rows;
    // Colours are kept as DOS numbers 0 to 15 so that they compare directly with the model's
    // attributes. -1 is the terminal's default and -2 an RGB value outside the palette; neither
    // equals a model colour, so such a cell fails the comparison.
    struct Cell { char32_t Code; int Fore, Back; };
    std::vector<Cell> Cells;
    int X = 0, Y = 0;  // 0-based
    bool WrapPending = false;
    int Fore = -1, Back = -1;  // -1: terminal default
    bool CursorVisible = true;
    std::string Unknown;  // sequences it did not understand

    VirtualTerminal(int columns, int rows) : Columns(columns), Rows(rows), Cells(columns * rows, Cell{U' ', -1, -1}) {}
    // Takes the 1-based column and row that the model uses, while X and Y count from 0. There is
    // no range check.
    Cell& At(int column, int row) { return Cells[(row - 1) * Columns + (column - 1)]; }

    // ANSI and DOS number the eight basic colours with the red and blue bits exchanged: ANSI 1,
    // red, is DOS 4, and ANSI 3, yellow, is DOS 6.
    static int DosFromAnsi(int ansi) {
        static const int dos[8] = {0, 4, 2, 6, 1, 5, 3, 7};
        return dos[ansi];
    }
    static int DosFromRgb(int r, int g, int b) {
        static const int palette[16][3] = {
            {0, 0, 0}, {0, 0, 170}, {0, 170, 0}, {0, 170, 170}, {170, 0, 0}, {170, 0, 170}, {170, 85, 0}, {170, 170, 170},
            {85, 85, 85}, {85, 85, 255}, {85, 255, 85}, {85, 255, 255}, {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255}};
        for (int i = 0; i < 16; ++i)
            if (palette[i][0] == r && palette[i][1] == g && palette[i][2] == b) return i;
        return -2;
    }
    // Reads the numbers from left to right, as one sequence may set several things. In
    // 38;2;170;85;0;48;2;0;0;170 the 38 uses up five numbers and gives foreground 6, then the 48
    // gives background 1.
    void Sgr(const std::vector<int>& p) {
        for (size_t i = 0; i < p.size(); ++i) {
            int v = p[i];
            if (v == 0) Fore = Back = -1;
            else if (v >= 30 && v <= 37) Fore = DosFromAnsi(v - 30);
            else if (v >= 90 && v <= 97) Fore = 8 + DosFromAnsi(v - 90);
            else if (v >= 40 && v <= 47) Back = DosFromAnsi(v - 40);
            else if ((v == 38 || v == 48) && i + 4 < p.size() && p[i + 1] == 2) {
                int c = DosFromRgb(p[i + 2], p[i + 3], p[i + 4]);
                (v == 38 ? Fore : Back) = c;
                i += 4;
            } else Unknown += "SGR" + std::to_string(v) + " ";
        }
    }
    // A glyph in the last column leaves the cursor there and only notes the wrap; the next glyph
    // carries it out, scrolling on the last row. Filling the bottom right corner therefore does
    // not scroll by itself.
    void Put(char32_t code) {
        if (WrapPending) {
            X = 0;
            if (Y == Rows - 1) {
                Cells.erase(Cells.begin(), Cells.begin() + Columns);
                // The new bottom row has default colours, which match no model cell, so a scroll
                // that the presenter does not paint over shows up as a failure.
                Cells.resize(Columns * Rows, Cell{U' ', -1, -1});
            } else ++Y;
            WrapPending = false;
        }
        Cells[Y * Columns + X] = Cell{code, Fore, Back};
        if (X == Columns - 1) WrapPending = true; else ++X;
    }
    // Interprets a run of output bytes. Parsing state is local, so a sequence or UTF-8 character
    // must be whole within one call; cursor, colours and cells carry over to the next.
    void Feed(std::string_view bytes) {
        size_t i = 0;
        while (i < bytes.size()) {
            unsigned char b = bytes[i];
            if (b == 0x1b && i + 1 < bytes.size() && bytes[i + 1] == '[') {
                size_t j = i + 2;
                bool privateMode = j < bytes.size() && bytes[j] == '?';
                if (privateMode) ++j;
                std::vector<int> p;
                // -1 means no digit seen yet, which makes an omitted number before a semicolon a
                // 0: "5;10" gives {5, 10} and ";5" gives {0, 5}.
                int cur = -1;
                while (j < bytes.size() && ((bytes[j] >= '0' && bytes[j] <= '9') || bytes[j] == ';')) {
                    if (bytes[j] == ';') { p.push_back(cur < 0 ? 0 : cur); cur = -1; }
                    else cur = (cur < 0 ? 0 : cur * 10) + (bytes[j] - '0');
                    ++j;
                }
                if (cur >= 0) p.push_back(cur);
                char f = bytes[j];
                // Cursor moves count a missing or zero number as 1.
                int n = p.empty() || p[0] == 0 ? 1 : p[0];
                // Colour changes keep a waiting wrap, so text may change colour between column 80
                // and the next row; the other sequences cancel it.
                WrapPending = f == 'm' ? WrapPending : false;
                if (privateMode && f == 'l' && p == std::vector<int>{25}) CursorVisible = false;
                else if (privateMode && f == 'h' && p == std::vector<int>{25}) CursorVisible = true;
                else if (f == 'H') { Y = (p.size() > 0 && p[0] ? p[0] : 1) - 1; X = (p.size() > 1 && p[1] ? p[1] : 1) - 1; }
                else if (f == 'A') Y -= n;
                else if (f == 'B') Y += n;
                else if (f == 'C') X += n;
                else if (f == 'D') X -= n;
                else if (f == 'J' && p == std::vector<int>{2}) for (Cell& c : Cells) c = Cell{U' ', Fore, Back};
                else if (f == 'm') Sgr(p.empty() ? std::vector<int>{0} : p);
                else Unknown += std::string(bytes.substr(i, j + 1 - i)) + " ";
                X = std::max(0, std::min(X, Columns - 1));
                Y = std::max(0, std::min(Y, Rows - 1));
                i = j + 1;
                continue;
            }
            if (b == '\r') { X = 0; WrapPending = false; ++i; continue; }
            if (b == '\b') { if (X > 0) --X; WrapPending = false; ++i; continue; }
            // A line feed is counted as unknown too, so this terminal suits only output sent after
            // the first clear, when rows are reached by cursor moves.
            if (b < 0x20) { Unknown += "ctl" + std::to_string(b) + " "; ++i; continue; }
            char32_t code = b;
            int length = 1;
            // The lead byte gives the length, and each following byte adds six bits: E2 98 BA
            // becomes 2, then 98, then 263A in hexadecimal. Three bytes are enough for the glyphs
            // of code page 437.
            if (b >= 0xE0) { code = b & 0x0F; length = 3; }
            else if (b >= 0xC0) { code = b & 0x1F; length = 2; }
            for (int k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(bytes[i + k]) & 0x3F);
            Put(code);
            i += length;
        }
    }
};

// Asserts that the virtual terminal shows the model (as far as it is big enough).
void ExpectShowsModel(VirtualTerminal& vt) {
    // A smaller terminal is compared only over the part it has, and the rest of a larger one is
    // not looked at.
    for (int row = 1; row <= std::min(vt.Rows, ScreenRows); ++row)
        for (int column = 1; column <= std::min(vt.Columns, ScreenColumns); ++column) {
            ScreenCell cell = CellAt(column, row);
            VirtualTerminal::Cell shown = vt.At(column, row);
            ASSERT_EQ(shown.Code, static_cast<char32_t>(Cp437Unicode[cell.Char])) << column << "," << row;
            ASSERT_EQ(shown.Fore, cell.Attr & 15) << column << "," << row;
            ASSERT_EQ(shown.Back, cell.Attr >> 4) << column << "," << row;
        }
    // The model's cursor may lie outside a small terminal, where there is no position to compare.
    if (WhereX() <= vt.Columns && WhereY() <= vt.Rows) {
        EXPECT_EQ(vt.X + 1, WhereX());
        EXPECT_EQ(vt.Y + 1, WhereY());
    }
    EXPECT_TRUE(vt.CursorVisible);
    EXPECT_EQ(vt.Unknown, "");
}

// Copies the output before clearing it, so each call returns just what was sent since the last
// one.
std::string TakeSent() {
    std::string s(PresenterOutputForTests());
    ClearPresenterOutputForTests();
    return s;
}

// Presents the cleared screen once and drops that output. Terminal and model then agree, and what
// a test reads from Sent is only the difference its own work made.
class Presenter : public ::testing::Test {
protected:
    void SetUp() override {
        StartConsoleForTests("TEST", BreakMode::Off);
        ClearScreen();
        PresentScreen();
        ClearPresenterOutputForTests();
    }
    std::string Sent() {
        std::string s(PresenterOutputForTests());
        ClearPresenterOutputForTests();
        return s;
    }
};

TEST_F(Presenter, OneChangedCellCostsOneMoveAndOneGlyph) {
    GotoXY(10, 5);
    WriteChar('X');
    PresentScreen();
    // The cursor is hidden during painting, and the move names row before column. After the X the
    // terminal's cursor already stands in column 11, where the model has it, so no second move is
    // sent.
    EXPECT_EQ(Sent(), "\x1b[?25l\x1b[5;10HX\x1b[?25h");
    PresentScreen();  // nothing changed: nothing is sent
    EXPECT_EQ(Sent(), "");
    GotoXY(1, 1);  // only the cursor moved
    PresentScreen();
    EXPECT_EQ(Sent(), "\x1b[H");
    GotoXY(10, 5);
    WriteChar('X');  // the same glyph again: only the cursor
    PresentScreen();
    EXPECT_EQ(Sent(), "\x1b[5;11H");
}

TEST_F(Presenter, ColoursAreSentOnlyWhereTheyChangeAndOnlyTheHalfThatChanges) {
    GotoXY(1, 3);
    TextColor(14);
    WriteText("ab");
    TextColor(7);
    WriteText("cd");
    TextBackground(1);
    WriteText("ef");
    PresentScreen();
    // Column 1 is left out of the move. Foreground 14 is sent as 93 and 7 as 37; for "ef" only the
    // background changes, so 44 goes alone without repeating 37.
    EXPECT_EQ(Sent(), "\x1b[?25l\x1b[3H\x1b[93mab\x1b[37mcd\x1b[44mef\x1b[?25h");
}

TEST_F(Presenter, DosColourNumbersBecomeAnsiNumbers) {
    const char* fore[16] = {"30", "34", "32", "36", "31", "35", "33", "37",
                            "90", "94", "92", "96", "91", "95", "93", "97"};
    for (int colour = 0; colour < 16; ++colour) {
        // A fresh start makes the first paint state both colours in one sequence; otherwise only
        // the changed half would be sent and the search would fail.
        StartConsoleForTests("TEST", BreakMode::Off);
        TextColor(colour);
        TextBackground(colour & 7);
        ClearScreen();
        PresentScreen();
        // The background reuses the last digit of the basic colour's foreground number: colour 12
        // has background 12 & 7 = 4, so the sequence is 91;41.
        std::string expected = std::string("\x1b[") + fore[colour] + ";4" + fore[colour & 7][1] + "m";
        EXPECT_NE(Sent().find(expected), std::string::npos) << colour;
    }
}

TEST_F(Presenter, TrueColourSendsTheVgaPalette) {
    SetTerminalForTests(80, 25, true);
    TextColor(6);
    TextBackground(1);
    GotoXY(1, 2);
    WriteChar('b');
    TextColor(14);
    WriteChar('y');
    PresentScreen();
    std::string sent = Sent();
    EXPECT_NE(sent.find("\x1b[38;2;170;85;0;48;2;0;0;170mb"), std::string::npos) << sent;
    EXPECT_NE(sent.find("\x1b[38;2;255;255;85my"), std::string::npos) << sent;
}

TEST_F(Presenter, MovingAMenuHighlightFitsIn60Bytes) {
    // A menu in normal colours with the first item highlighted, a prompt below.
    for (int item = 0; item < 5; ++item) {
        GotoXY(30, 10 + item);
        TextColor(item == 0 ? 0 : 7);
        TextBackground(item == 0 ? 7 : 0);
        WriteText("1. Item");
    }
    TextColor(7);
    TextBackground(0);
    GotoXY(30, 20);
    WriteText("Choice: ");
    PresentScreen();
    Sent();
    // The highlight moves to the second item; the typed key is echoed.
    TextColor(7);
    TextBackground(0);
    GotoXY(30, 10);
    WriteText("1.");
    TextColor(0);
    TextBackground(7);
    GotoXY(30, 11);
    WriteText("1.");
    TextColor(7);
    TextBackground(0);
    GotoXY(38, 20);
    WriteChar('2');
    // The counter runs on over the whole test, so the cost of one presentation is a difference.
    // Five cells in three places differ here: two on each menu row and the echoed key.
    unsigned long before = PresenterBytesSent();
    PresentScreen();
    EXPECT_LE(PresenterBytesSent() - before, 60u) << Sent();
}

TEST_F(Presenter, FirstPaintOf25FullRowsInTwoColoursFitsIn3000Bytes) {
    StartConsoleForTests("TEST", BreakMode::Off);
    ClearPresenterOutputForTests();
    ClearScreen();
    for (int row = 1; row <= 25; ++row) {
        TextColor(row % 2 ? 15 : 7);
        TextBackground(row % 2 ? 1 : 0);
        GotoXY(1, row);
        for (int column = 0; column < 80; ++column) WriteChar(static_cast<char>('A' + (row + column) % 26));
    }
    GotoXY(1, 1);
    unsigned long before = PresenterBytesSent();
    PresentScreen();
    // The glyphs are single ASCII bytes, at most 2000 for a screen, which leaves about 1000 bytes
    // for moves and colours.
    EXPECT_LE(PresenterBytesSent() - before, 3000u);
    VirtualTerminal vt(80, 25);
    vt.Feed(Sent());
    ExpectShowsModel(vt);
}

// Random screen work, presented now and then: the terminal always shows the model,
// also when it is smaller than 80 x 25 and after it has grown again.
TEST(PresenterMirror, TheTerminalShowsTheModelAfterRandomWork) {
    const struct { int Columns, Rows; bool TrueColor; } terminals[] = {
        {80, 25, false}, {100, 30, false}, {80, 25, true}, {40, 12, false}};
    for (const auto& t : terminals) {
        StartConsoleForTests("TEST", BreakMode::Off);
        SetTerminalForTests(t.Columns, t.Rows, t.TrueColor);
        VirtualTerminal vt(t.Columns, t.Rows);
        // The seed comes from the terminal's size and colour mode, so a failing step can be
        // repeated: 560 for 80 columns in 16 colours, 561 in true colour.
        std::mt19937 random(t.Columns * 7 + t.TrueColor);
        ClearScreen();
        for (int step = 0; step < 400; ++step) {
            switch (random() % 6) {
                case 0: GotoXY(1 + random() % 80, 1 + random() % 25); break;
                case 1: TextColor(random() % 16); break;
                case 2: TextBackground(random() % 8); break;
                case 3: {
                    char text[12];
                    for (char& c : text) c = static_cast<char>(random() % 256);
                    WriteText(std::string_view(text, 1 + random() % 12));
                    break;
                }
                case 4: WriteLineEnd(); break;
                case 5: if (random() % 20 == 0) ClearScreen(); break;
            }
            // Presenting only at every seventh step lets several writes, scrolls and moves pile up
            // into one difference. The last step, 399 = 57 * 7, is presented too.
            if (step % 7 == 0) {
                PresentScreen();
                vt.Feed(TakeSent());
                // A fatal failure inside the helper ends only the helper; this wrapper ends the
                // test as well, at the first step that differs.
                ASSERT_NO_FATAL_FAILURE(ExpectShowsModel(vt)) << t.Columns << "x" << t.Rows << " step " << step;
            }
        }
        if (t.Columns < 80) {
            // The terminal grows: everything is painted again.
            SimulateResizeForTests(80, 25);
            // A blank terminal with default colours stands for the grown one. It can match the
            // model only if the presenter sends every cell again instead of a difference.
            VirtualTerminal grown(80, 25);
            PresentScreen();
            grown.Feed(TakeSent());
            ExpectShowsModel(grown);
        }
    }
}

TEST(PresenterFlow, TextBeforeTheFirstClearFlowsThenTheClearTakesOver) {
    StartConsoleForTests("TEST", BreakMode::Off);
    ClearPresenterOutputForTests();
    WriteText("Loading \x81");
    WriteLineEnd();
    TextColor(12);
    WriteText("!");
    PresentScreen();
    // Before the first clear, text goes out as a plain stream with CR LF at the line end and no
    // cursor moves. The default colours are not sent; the first change names both halves, 91;40.
    EXPECT_EQ(std::string(PresenterOutputForTests()), "Loading \u00FC\r\n\x1b[91;40m!");
    ClearPresenterOutputForTests();
    TextColor(7);
    ClearScreen();
    PresentScreen();
    std::string sent(PresenterOutputForTests());
    EXPECT_EQ(sent.rfind("\x1b[0m\x1b[2J\x1b[H", 0), 0u) << sent;
}

TEST(PresenterEnd, ExitLeavesTheCursorBelowTheLastShownLine) {
    StartConsoleForTests("TEST", BreakMode::Off);
    ClearScreen();
    GotoXY(1, 20);
    WriteText("status line");
    GotoXY(1, 3);
    WriteText("Bye.");
    WriteLineEnd();
    ClearPresenterOutputForTests();
    EXPECT_EQ(RunCatchingExit([] { ExitProgram(0); }), 0);
    std::string sent(PresenterOutputForTests());
    // The model's cursor is on row 4, but row 20 is the last one with text, so the exit moves to
    // row 21 to keep the shell's prompt off the screen's text. It also resets the colours and
    // shows the cursor.
    const std::string tail = "\x1b[0m\x1b[21H\x1b[?25h";
    ASSERT_GE(sent.size(), tail.size());
    EXPECT_EQ(sent.substr(sent.size() - tail.size()), tail) << sent;
}

TEST(PresenterEnd, AfterAChildRunTheTerminalIsClearedAndPaintedAgain) {
    StartConsoleForTests("TEST", BreakMode::Off);
    ClearScreen();
    WriteText("menu");
    PresentScreen();
    // The child may leave anything on the terminal, so after this pair of calls the presenter must
    // not rely on what it sent before. Clearing the output next leaves just the repaint to
    // examine.
    SuspendTerminal();
    ResumeTerminal();
    ClearPresenterOutputForTests();
    PresentScreen();
    std::string sent(PresenterOutputForTests());
    EXPECT_EQ(sent.rfind("\x1b[0m\x1b[2J", 0), 0u) << sent;
    VirtualTerminal vt(80, 25);
    vt.Feed(sent);
    ExpectShowsModel(vt);
}

}  // namespace
