// SPDX-License-Identifier: GPL-2.0-or-later
// The console in a real terminal: the harness against plain programs first, then the
// console demo program (what a person sees, the restore at every end).

#include <signal.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "harness.h"

namespace {

using e2e::CellAt;
using e2e::DefaultColour;

// ---- The harness itself, against printf and sleep ------------------------------

TEST(HarnessPane, ReadsGlyphsColoursAndCursorOfAPrintfPane) {
    e2e::ScratchDir dir;
    ASSERT_FALSE(dir.Path.empty());
    e2e::Session session;
    e2e::SessionOptions options;
    options.Directory = dir.Path;
    options.Program = "/usr/bin/printf";
    // Row 1: A, red, blue background, 256-colour 6, RGB brown, bright blue, box rule.
    // Row 2: reversed text and the cursor after it.
    options.Args = {"A\033[31mr\033[44mb\033[0m \033[38;5;6mc\033[38;2;170;85;0mo\033[0m"
                    "\033[94mB\033[48;5;250mg\033[39;49m\xe2\x94\x80\n\033[7mrev\033[0m"};
    // With no prompt text the pane should hold printf's two rows alone, which the cursor check at
    // the end counts on.
    options.Prompt = "";
    ASSERT_TRUE(e2e::StartSession(session, options));
    // -1 is no exit status a shell can record, so a status that was never filled in cannot pass
    // for 0. The other tests start from it for the same reason.
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(session));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(session, screen));
    // The escape sequences take no cells: the text is nine cells wide, with the blank in column 4
    // and the rule, three UTF-8 bytes but one cell, in column 9.
    EXPECT_EQ(e2e::RowText(screen, 1), "Arb coBg\xe2\x94\x80") << e2e::ScreenText(screen);
    struct Expected {
        int Column, Foreground, Background;
    };
    // Terminal colours count red as bit 0 and blue as bit 2, DOS colours the other way round: 1
    // becomes 4, 4 becomes 1 and 6 becomes 3. Brightness adds 8, so bright blue is 1 + 8 = 9.
    // Column 8 sets only a background and so keeps the 9 of column 7.
    const Expected cells[] = {
        {1, DefaultColour, DefaultColour},  // A
        {2, 4, DefaultColour},              // red is DOS 4
        {3, 4, 1},                          // blue background is DOS 1
        {4, DefaultColour, DefaultColour},  // after SGR 0
        {5, 3, DefaultColour},              // 256-colour index 6 (cyan) is DOS 3
        {6, 6, DefaultColour},              // #AA5500 is brown 6
        {7, 9, DefaultColour},              // bright blue 94 is DOS 9
        {8, 9, e2e::OtherColour},           // grey 250 has no DOS number
        {9, DefaultColour, DefaultColour},  // the rule
    };
    // EXPECT, not ASSERT, so that one wrong column does not hide the others.
    for (const Expected& e : cells) {
        EXPECT_EQ(CellAt(screen, e.Column, 1).Foreground, e.Foreground) << "column " << e.Column;
        EXPECT_EQ(CellAt(screen, e.Column, 1).Background, e.Background) << "column " << e.Column;
    }
    EXPECT_TRUE(CellAt(screen, 1, 2).Reverse);
    EXPECT_FALSE(CellAt(screen, 1, 1).Reverse);
    EXPECT_EQ(CellAt(screen, 9, 1).Glyph, "\xe2\x94\x80");
    // "rev" fills columns 1 to 3 of row 2 and no line end follows, which leaves the cursor in
    // column 4.
    EXPECT_EQ(screen.CursorColumn, 4);
    EXPECT_EQ(screen.CursorRow, 2);
    EXPECT_TRUE(screen.CursorVisible);
}

// A foreground program ended by a signal sent to it or by a Ctrl-C typed at the
// keyboard (default handling): the shell survives it, records 128 + the signal and
// prompts below what stood before.
TEST(HarnessPane, AnEndingSignalReachesTheForegroundProgramAndTheShellRecordsIt) {
    struct Case {
        const char* Name;
        const char* Key;  // typed at the keyboard; nullptr: Signal is sent
        int Signal;
    };
    for (const Case& c : {Case{"SIGTERM", nullptr, SIGTERM}, Case{"Ctrl-C", "C-c", SIGINT}}) {
        SCOPED_TRACE(c.Name);
        e2e::ScratchDir dir;
        e2e::Session session;
        e2e::SessionOptions options;
        options.Directory = dir.Path;
        options.Program = "/bin/sleep";
        options.Args = {"30"};
        options.Before = "before the program\n";
        ASSERT_TRUE(e2e::StartSession(session, options));
        ASSERT_NE(e2e::ProgramPid(session), 0);
        ASSERT_TRUE(e2e::WaitForText(session, "before the program"));
        EXPECT_FALSE(e2e::ProgramEnded(session));
        ASSERT_TRUE(c.Key != nullptr ? e2e::SendKeys(session, {c.Key}) : e2e::SendSignal(session, c.Signal));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(session, status));
        EXPECT_EQ(status, 128 + c.Signal);
        ASSERT_TRUE(e2e::WaitForText(session, "$"));
        e2e::TermScreen screen;
        ASSERT_TRUE(e2e::Capture(session, screen));
        EXPECT_EQ(e2e::RowText(screen, 1), "before the program");
        // The shell reports the signal ("Terminated") and prompts below it.
        EXPECT_GT(e2e::FindRow(screen, "$"), 1);
    }
}

TEST(HarnessPane, NoticesChangedTerminalModes) {
    // A program that leaves echo off must be caught by the stty comparison.
    e2e::ScratchDir dir;
    e2e::Session session;
    e2e::SessionOptions options;
    options.Directory = dir.Path;
    options.Program = "/bin/stty";
    options.Args = {"-echo"};
    ASSERT_TRUE(e2e::StartSession(session, options));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(session, status));
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(e2e::SttyUnchanged(session));
}

// ---- The console demo ----------------------------------------------------------

// Starts consoledemo (mode "" / "wait" / "break") in a fresh scratch directory.
struct Demo {
    // Members are built in this order and destroyed in reverse: Dir has its path before the
    // constructor body reads it, and outlives Session, whose program works in it.
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;
    // Only fills in the options. Start is a separate call so that a test can still set Before,
    // ColorTerm or StdinFile; a change after Start comes too late for the running program.
    explicit Demo(const char* mode) {
        Options.Directory = Dir.Path;
        Options.Program = e2e::ProgramPath("consoledemo");
        if (*mode) Options.Args = {mode};
    }
    ::testing::AssertionResult Start() { return e2e::StartSession(Session, Options); }
};

// Checks the ended program gave the terminal back: start modes, visible cursor,
// the shell's prompt in default colours below the given row.
void ExpectRestoredBelow(e2e::Session& session, int lastRow) {
    // Call this only after WaitForExit: a console program may well change the modes while it runs.
    // A failed ASSERT in here leaves this helper only, and the calling test goes on.
    EXPECT_TRUE(e2e::SttyUnchanged(session));
    ASSERT_TRUE(e2e::WaitForText(session, "$"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(session, screen));
    EXPECT_TRUE(screen.CursorVisible);
    int promptRow = 0;
    // Searches from the bottom up and stops at the first hit, so the newest prompt counts. The row
    // must be "$" and nothing else, since a prompt with text behind it is not the one the shell
    // now waits at. 0 means no such row.
    for (int row = screen.Rows; row >= 1 && promptRow == 0; --row) {
        if (e2e::RowText(screen, row) == "$") promptRow = row;
    }
    ASSERT_NE(promptRow, 0) << e2e::ScreenText(screen);
    EXPECT_GT(promptRow, lastRow) << e2e::ScreenText(screen);
    // A program that left its last colour set would show here: after the farewell lines the prompt
    // would be yellow, 14, on black, 0.
    EXPECT_EQ(CellAt(screen, 1, promptRow).Foreground, DefaultColour);
    EXPECT_EQ(CellAt(screen, 1, promptRow).Background, DefaultColour);
    EXPECT_EQ(screen.CursorRow, promptRow);
    // The prompt is "$" and a blank in columns 1 and 2; RowText compares without the trailing
    // blank, the cursor position shows it.
    EXPECT_EQ(screen.CursorColumn, 3);
}

TEST(ConsoleDemo, ScreenShowsGlyphsColoursWrapScrollAndCursor) {
    Demo demo("wait");
    ASSERT_TRUE(demo.Start());
    // This is the last text DrawTestScreen writes. The demo then blocks in ReadKey, so the screen
    // stays as it is until a key is sent.
    ASSERT_TRUE(e2e::WaitForText(demo.Session, "bottom line"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(demo.Session, screen));
    const std::string all = e2e::ScreenText(screen);

    // Code page 437: 201 205 187 box, 196 rule, 129 u-umlaut; row 1 scrolled away.
    EXPECT_EQ(e2e::RowText(screen, 1),
              "\xe2\x95\x94\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90"
              "\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x90\xe2\x95\x97 "
              "\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80\xe2\x94\x80 Gr\xc3\xbcn")
        << all;
    // FindRow gives 0 when no row holds the text; rows count from 1.
    EXPECT_EQ(e2e::FindRow(screen, "scrolls away"), 0) << all;

    // Written on row 3 and moved up by the scroll. Colour n stands in column n + 1: colour 10 is
    // the "A" in column 11.
    EXPECT_EQ(e2e::RowText(screen, 2), "0123456789ABCDEF") << all;
    for (int colour = 0; colour < 16; ++colour) {
        EXPECT_EQ(CellAt(screen, colour + 1, 2).Foreground, colour) << "foreground " << colour;
        EXPECT_EQ(CellAt(screen, colour + 1, 2).Background, 0) << "foreground " << colour;
    }
    EXPECT_EQ(e2e::RowText(screen, 3), "01234567") << all;
    // Only 8 backgrounds against 16 foregrounds; the digits on them are white, 15.
    for (int colour = 0; colour < 8; ++colour) {
        EXPECT_EQ(CellAt(screen, colour + 1, 3).Background, colour) << "background " << colour;
        EXPECT_EQ(CellAt(screen, colour + 1, 3).Foreground, 15) << "background " << colour;
    }
    // Cleared cells are blanks in light grey on black, not terminal defaults.
    EXPECT_EQ(CellAt(screen, 40, 10).Background, 0);

    // The text starts in column 75, so six characters fit up to column 80 and the other six go on
    // in column 1 of the next row.
    EXPECT_EQ(e2e::RowText(screen, 4), std::string(74, ' ') + "WRAPPE") << all;
    EXPECT_EQ(e2e::RowText(screen, 5), "D-TEXT") << all;
    EXPECT_EQ(e2e::RowText(screen, 24), "bottom line") << all;
    EXPECT_EQ(e2e::RowText(screen, 25), "") << all;
    EXPECT_EQ(CellAt(screen, 80, 25).Background, 0) << "the scrolled-in row is blank in black";

    // The cursor was placed after the scroll, so unlike the texts it is not one row higher than
    // the demo asked for.
    EXPECT_EQ(screen.CursorColumn, 40);
    EXPECT_EQ(screen.CursorRow, 20);
    EXPECT_TRUE(screen.CursorVisible);

    // q makes ShowKeys return; the demo then says farewell and exits with 0.
    ASSERT_TRUE(e2e::SendText(demo.Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(demo.Session, status));
    EXPECT_EQ(status, 0);
}

TEST(ConsoleDemo, PreClearLineFlowsAtShellCursorAndFarewellStaysAbovePrompt) {
    Demo demo("");
    // The last line has no line end, so the demo's first output starts behind "$ " in column 3 of
    // row 3. An early clear or a jump to column 1 would break the row texts below.
    demo.Options.Before = "shell line 1\nshell line 2\n$ ";
    ASSERT_TRUE(demo.Start());
    ASSERT_TRUE(e2e::WaitForText(demo.Session, "before the clear"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(demo.Session, screen));
    EXPECT_EQ(e2e::RowText(screen, 1), "shell line 1") << e2e::ScreenText(screen);
    EXPECT_EQ(e2e::RowText(screen, 2), "shell line 2");
    EXPECT_EQ(e2e::RowText(screen, 3), "$ consoledemo: before the clear");
    EXPECT_EQ(screen.CursorRow, 4);
    EXPECT_EQ(screen.CursorColumn, 1);

    // The first clear takes the screen over: the shell's lines are gone.
    ASSERT_TRUE(e2e::SendKeys(demo.Session, {"Enter"}));
    // The Enter answered the first ReadKey. DrawTestScreen runs next, and a second ReadKey holds
    // its screen.
    ASSERT_TRUE(e2e::WaitForText(demo.Session, "bottom line"));
    ASSERT_TRUE(e2e::WaitForNoText(demo.Session, "shell line"));

    ASSERT_TRUE(e2e::SendKeys(demo.Session, {"Enter"}));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(demo.Session, status));
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(e2e::Capture(demo.Session, screen));
    EXPECT_EQ(e2e::RowText(screen, 1), "consoledemo: farewell line 1") << e2e::ScreenText(screen);
    EXPECT_EQ(e2e::RowText(screen, 2), "consoledemo: farewell line 2");
    EXPECT_EQ(CellAt(screen, 1, 2).Foreground, 14);
    // The farewell lines stand on rows 1 and 2, so the prompt has to come on row 3 or lower.
    ExpectRestoredBelow(demo.Session, 2);
}

TEST(ConsoleDemo, KeysFromTheTerminalArriveAsDosCodes) {
    Demo demo("wait");
    ASSERT_TRUE(demo.Start());
    ASSERT_TRUE(e2e::WaitForText(demo.Session, "bottom line"));
    struct Case {
        const char* Key;  // tmux key name, or literal text when Literal
        bool Literal;
        const char* Shown;
    };
    // Extended keys give 0 and then a scan code, as Up gives 0 and 72. The u-umlaut is typed as
    // two UTF-8 bytes and arrives as the one code page 437 byte 129. Ctrl-C is plain key 3 because
    // this mode has the break off. The texts all differ, so a wait cannot be met by the key
    // before; q is left out because it ends the demo.
    const Case cases[] = {
        {"Up", false, "key 0 72"},       {"Enter", false, "key 13"},
        {"Down", false, "key 0 80"},     {"BSpace", false, "key 8"},
        {"F1", false, "key 0 59"},       {"Escape", false, "key 27"},
        {"PageDown", false, "key 0 81"}, {"\xc3\xbc", true, "key 129"},
        {"C-c", false, "key 3"},         {"x", true, "key 120"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Key);
        ASSERT_TRUE(c.Literal ? e2e::SendText(demo.Session, c.Key)
                              : e2e::SendKeys(demo.Session, {c.Key}));
        // Each key is awaited before the next is sent, since ShowKeys writes them all to the same
        // row.
        ASSERT_TRUE(e2e::WaitForRow(demo.Session, 22, c.Shown, e2e::ScaledMs(3000)));
    }
    ASSERT_TRUE(e2e::SendText(demo.Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(demo.Session, status));
    EXPECT_EQ(status, 0);
    ExpectRestoredBelow(demo.Session, 2);
}

TEST(ConsoleDemo, TrueColourOnlyWhereTheTerminalSaysSo) {
    struct Case {
        const char* ColorTerm;
        bool TrueColour;
    };
    // "yes" shows that it is the value that counts, not merely that the variable is set.
    const Case cases[] = {{"", false}, {"truecolor", true}, {"24bit", true}, {"yes", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("COLORTERM=") + c.ColorTerm);
        Demo demo("wait");
        demo.Options.ColorTerm = c.ColorTerm;
        ASSERT_TRUE(demo.Start());
        ASSERT_TRUE(e2e::WaitForText(demo.Session, "bottom line"));
        e2e::TermScreen screen;
        ASSERT_TRUE(e2e::Capture(demo.Session, screen));
        // Brown 6 is the "6" of the colour row either way.
        EXPECT_EQ(CellAt(screen, 7, 2).Foreground, 6);
        // The parsed cell is 6 for the palette brown and for #AA5500 alike, so only the raw escape
        // sequences tell the two ways apart.
        const bool exactBrown = screen.Raw.find("38;2;170;85;0m") != std::string::npos;
        const bool anyRgb = screen.Raw.find("38;2;") != std::string::npos;
        EXPECT_EQ(exactBrown, c.TrueColour);
        EXPECT_EQ(anyRgb, c.TrueColour);
    }
}

TEST(ConsoleDemo, ResizeRepaintsTheWholeScreen) {
    Demo demo("wait");
    ASSERT_TRUE(demo.Start());
    ASSERT_TRUE(e2e::WaitForText(demo.Session, "bottom line"));
    e2e::TermScreen original;
    ASSERT_TRUE(e2e::Capture(demo.Session, original));

    // Wipe the pane behind the program's back: only a repaint brings the screen back.
    ASSERT_TRUE(e2e::SendKeys(demo.Session, {"-R"}));
    // The old text must be seen to go first; otherwise the waits after the resize could be met by
    // it without any repaint.
    ASSERT_TRUE(e2e::WaitForNoText(demo.Session, "bottom line"));
    // Away to another size and back: the program gets a real size change, and the final 80 by 25
    // can be compared cell by cell with the first capture.
    ASSERT_TRUE(e2e::ResizeWindow(demo.Session, 60, 20));
    ASSERT_TRUE(e2e::ResizeWindow(demo.Session, 80, 25));
    ASSERT_TRUE(e2e::WaitForText(demo.Session, "bottom line"));
    // Rows 24 and 4 are both awaited, so that a half-painted screen is not captured.
    ASSERT_TRUE(e2e::WaitForText(demo.Session, "WRAPPE"));
    e2e::TermScreen repainted;
    ASSERT_TRUE(e2e::Capture(demo.Session, repainted));
    for (int row = 1; row <= 25; ++row) {
        EXPECT_EQ(e2e::RowText(repainted, row), e2e::RowText(original, row)) << "row " << row;
        for (int column = 1; column <= 80; ++column) {
            const e2e::TermCell& a = CellAt(original, column, row);
            const e2e::TermCell& b = CellAt(repainted, column, row);
            if (a.Foreground != b.Foreground || a.Background != b.Background) {
                ADD_FAILURE() << "colours differ at column " << column << ", row " << row;
                // Ends the outer loop as the break ends the inner one: the first colour difference
                // is reported, not up to 2000 of them.
                row = 26;
                break;
            }
        }
    }
    EXPECT_EQ(repainted.CursorColumn, 40);
    EXPECT_EQ(repainted.CursorRow, 20);
}

TEST(ConsoleDemo, SignalsRestoreTheTerminalAndEndWith128PlusSignal) {
    // Each signal needs its own demo, as each one ends the program. SIGKILL could not be in the
    // list: no program can catch it to restore the terminal.
    for (int signal : {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT}) {
        SCOPED_TRACE(std::string("signal ") + std::to_string(signal));
        Demo demo("wait");
        ASSERT_TRUE(demo.Start());
        ASSERT_TRUE(e2e::WaitForText(demo.Session, "bottom line"));
        ASSERT_TRUE(e2e::SendSignal(demo.Session, signal));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(demo.Session, status));
        EXPECT_EQ(status, 128 + signal);
        // What the program showed stays; the prompt follows below it.
        e2e::TermScreen screen;
        ASSERT_TRUE(e2e::Capture(demo.Session, screen));
        // The row is looked up, not taken as 24, because output at the end may scroll the screen.
        // The cursor waited on row 20, above this text, so a prompt printed right there would fail
        // the check below.
        const int bottom = e2e::FindRow(screen, "bottom line");
        EXPECT_NE(e2e::FindRow(screen, "WRAPPE"), 0) << e2e::ScreenText(screen);
        ASSERT_NE(bottom, 0) << e2e::ScreenText(screen);
        ExpectRestoredBelow(demo.Session, bottom);
    }
}

// The end of the key input and a break (Ctrl-C with BreakMode::On) end with 255 and
// give the terminal back below what was shown; a break first shows "^C" at the
// cursor (column 40, row 20), then the line end.
TEST(ConsoleDemo, EndOfInputAndBreakEndWith255AndRestore) {
    struct Case {
        const char* Mode;
        const char* Key;  // typed once the screen stands; nullptr: the input is /dev/null
    };
    for (const Case& c : {Case{"wait", nullptr}, Case{"break", "C-c"}}) {
        SCOPED_TRACE(c.Mode);
        Demo demo(c.Mode);
        if (c.Key == nullptr) demo.Options.StdinFile = "/dev/null";
        ASSERT_TRUE(demo.Start());
        if (c.Key != nullptr) {
            ASSERT_TRUE(e2e::WaitForText(demo.Session, "bottom line"));
            ASSERT_TRUE(e2e::SendKeys(demo.Session, {c.Key}));
        }
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(demo.Session, status));
        EXPECT_EQ(status, 255);
        e2e::TermScreen screen;
        ASSERT_TRUE(e2e::Capture(demo.Session, screen));
        int last = 0;
        if (c.Key != nullptr) {
            const int caret = e2e::FindRow(screen, "^C");
            ASSERT_NE(caret, 0) << e2e::ScreenText(screen);
            EXPECT_EQ(CellAt(screen, 40, caret).Glyph, "^") << e2e::ScreenText(screen);
            last = caret;
        }
        const int bottom = e2e::FindRow(screen, "bottom line");
        ASSERT_NE(bottom, 0) << e2e::ScreenText(screen);
        ExpectRestoredBelow(demo.Session, std::max(last, bottom));
    }
}

}  // namespace
