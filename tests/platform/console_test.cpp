// The screen model, line input, program end and the test state of the console.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "console.h"
#include "internal.h"
#include "keyboard.h"

using namespace platform;

namespace {

std::string Row(int row) {
    char text[512];
    RowUtf8(row, text, sizeof text);
    return text;
}

class ConsoleModel : public ::testing::Test {
protected:
    void SetUp() override {
        StartConsoleForTests("TEST", BreakMode::Off);
        ClearScreen();
    }
};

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
    EXPECT_EQ(CellAt(80, 24).Attr, 4 | 2 << 4);
    EXPECT_EQ(CellAt(1, 24).Attr, 14 | 1 << 4);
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
    EXPECT_EQ(CellAt(1, 1).Attr, 1 | 5 << 4);
    // ClearScreen fills with the current colours.
    ClearScreen();
    EXPECT_EQ(CellAt(40, 13).Attr, 1 | 5 << 4);
    EXPECT_EQ(CellAt(40, 13).Char, ' ');
}

TEST_F(ConsoleModel, EveryByteIsOneGlyphControlBytesToo) {
    const char bytes[] = {'A', 1, '\n', '\r', '\t', 0, 7, '\x81', '\xc4', 'Z'};
    WriteText(std::string_view(bytes, sizeof bytes));
    for (int i = 0; i < static_cast<int>(sizeof bytes); ++i)
        EXPECT_EQ(CellAt(1 + i, 1).Char, static_cast<std::uint8_t>(bytes[i])) << i;
    EXPECT_EQ(WhereX(), 11);
    EXPECT_EQ(WhereY(), 1);
    // Shown as code page 437 glyphs: 1 is a smiling face, 0 a blank, 129 is ü, 196 ─.
    EXPECT_EQ(Row(1), "A\u263A\u25D9\u266A\u25CB \u2022\u00FC\u2500Z");
}

TEST_F(ConsoleModel, WriteNumberIsPlainDecimal) {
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
    ScriptKeys(std::string_view(keys, sizeof keys - 1));
    ReadLine(Typed);
    EXPECT_EQ(std::string(Typed.View()), "abdx");
    EXPECT_EQ(Row(3), "    abdx");
    EXPECT_EQ(CellAt(7, 3).Attr, 10);
    EXPECT_EQ(WhereX(), 1);
    EXPECT_EQ(WhereY(), 4);
    EXPECT_EQ(ScriptedKeysLeft(), 0u);
}

TEST_F(ConsoleModel, ReadLineBackspaceOnEmptyLineDoesNothing) {
    GotoXY(10, 5);
    ScriptKeys(std::string_view("\b\b\x84\r", 4));
    ReadLine(Typed);
    EXPECT_EQ(std::string(Typed.View()), "\x84");
    EXPECT_EQ(Row(5), "         \u00E4");
}

TEST_F(ConsoleModel, ReadLineTakesAtMost255Characters) {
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
    EXPECT_EQ(RunCatchingExit([] { WriteText("fine"); }), NoExitStatus);
    EXPECT_FALSE(TerminalRestored());
    EXPECT_EQ(RunCatchingExit([] {
                  WriteText("bye");
                  ExitProgram(3);
                  WriteText("never");
              }),
              3);
    EXPECT_TRUE(TerminalRestored());
    EXPECT_EQ(Row(1), "finebye");
}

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
    GraphicsShutdown = nullptr;
    EXPECT_EQ(ShutdownCalls, 1);
    EXPECT_TRUE(RestoredWhenShutDown);
}

TEST(ConsoleExit, EndOfScriptedInputExitsWith255OrActsAsEnter) {
    StartConsoleForTests("TEST", BreakMode::Off);
    ScriptKeys("x");
    ScriptEndOfInput();
    int status = RunCatchingExit([] {
        EXPECT_EQ(ReadKey(), 'x');
        ReadKey();
        ADD_FAILURE() << "the end of input did not end the program";
    });
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(TerminalRestored());

    StartConsoleForTests("TEST", BreakMode::Off);
    SetEndOfInputForTests(EndOfInput::ActsAsKey);
    ScriptEndOfInput();
    EXPECT_TRUE(KeyPressed());
    EXPECT_EQ(ReadKey(), 13);
    EXPECT_EQ(ReadKey(), 13);
}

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
        WriteText("two");
    });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(Row(1), "one^C");
    EXPECT_EQ(Row(2), "");
}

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

}  // namespace
