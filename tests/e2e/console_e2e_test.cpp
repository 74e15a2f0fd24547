// The console in a real terminal: the harness against plain programs first, then the
// console demo program (what a person sees, the restore at every end).

#include <signal.h>

#include <gtest/gtest.h>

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
    options.Prompt = "";
    ASSERT_TRUE(e2e::StartSession(session, options));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(session));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(session, screen));
    EXPECT_EQ(e2e::RowText(screen, 1), "Arb coBg\xe2\x94\x80") << e2e::ScreenText(screen);
    struct Expected {
        int Column, Foreground, Background;
    };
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
    for (const Expected& e : cells) {
        EXPECT_EQ(CellAt(screen, e.Column, 1).Foreground, e.Foreground) << "column " << e.Column;
        EXPECT_EQ(CellAt(screen, e.Column, 1).Background, e.Background) << "column " << e.Column;
    }
    EXPECT_TRUE(CellAt(screen, 1, 2).Reverse);
    EXPECT_FALSE(CellAt(screen, 1, 1).Reverse);
    EXPECT_EQ(CellAt(screen, 9, 1).Glyph, "\xe2\x94\x80");
    EXPECT_EQ(screen.CursorColumn, 4);
    EXPECT_EQ(screen.CursorRow, 2);
    EXPECT_TRUE(screen.CursorVisible);
}

TEST(HarnessPane, SignalReachesTheForegroundProgramAndShellRecordsIt) {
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
    ASSERT_TRUE(e2e::SendSignal(session, SIGTERM));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(session, status));
    EXPECT_EQ(status, 128 + SIGTERM);
    ASSERT_TRUE(e2e::WaitForText(session, "$"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(session, screen));
    EXPECT_EQ(e2e::RowText(screen, 1), "before the program");
    // The shell reports the signal ("Terminated") and prompts below it.
    EXPECT_GT(e2e::FindRow(screen, "$"), 1);
}

TEST(HarnessPane, NoticesChangedTerminalModesAndKeyboardInterrupt) {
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

    // Ctrl-C from the keyboard ends a program with default handling; the shell
    // survives it and records 128 + SIGINT.
    e2e::ScratchDir dir2;
    e2e::Session second;
    options.Directory = dir2.Path;
    options.Program = "/bin/sleep";
    options.Args = {"30"};
    ASSERT_TRUE(e2e::StartSession(second, options));
    ASSERT_NE(e2e::ProgramPid(second), 0);
    ASSERT_TRUE(e2e::SendKeys(second, {"C-c"}));
    ASSERT_TRUE(e2e::WaitForExit(second, status));
    EXPECT_EQ(status, 128 + SIGINT);
}

}  // namespace
