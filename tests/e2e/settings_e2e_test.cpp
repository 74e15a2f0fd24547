// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL's settings in a real terminal: a setting changed in the game menu, the
// modem menu and the main menu's description, saved into slot 1, and found again
// by a second run that loads slot 1 at its start.

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

using e2e::CellAt;

constexpr int Black = 0, LightGrey = 7;

// Sends one key and waits until the screen shows what it leads to.
::testing::AssertionResult Step(e2e::Session& session, const std::string& text, const std::string& expect) {
    ::testing::AssertionResult sent = e2e::SendText(session, text);
    if (!sent) return sent;
    return e2e::WaitForText(session, expect);
}
::testing::AssertionResult StepKey(e2e::Session& session, const std::string& key, const std::string& expect) {
    ::testing::AssertionResult sent = e2e::SendKeys(session, {key});
    if (!sent) return sent;
    return e2e::WaitForText(session, expect);
}

TEST(SettingsE2e, ChangedSettingsAreSavedAndFoundAfterARestart) {
    e2e::ScratchDir dir;
    ASSERT_FALSE(dir.Path.empty());
    e2e::SessionOptions options;
    options.Directory = dir.Path;
    options.Program = e2e::ProgramPath("QUOMEL");

    {
        e2e::Session session;
        ASSERT_TRUE(e2e::StartSession(session, options));
        // No store yet: it is created with defaults after a message and one key.
        ASSERT_TRUE(e2e::WaitForText(session, "Creating with Defaults."));
        ASSERT_TRUE(Step(session, " ", "Choose: 1"));

        // Game menu: difficulty E, then episode 2 and level 3 picked over the
        // prompt's own digits with the arrow keys.
        ASSERT_TRUE(Step(session, "1", "- Game Config"));
        ASSERT_TRUE(Step(session, "d", "Please choose a difficulty level: A"));
        ASSERT_TRUE(Step(session, "e", "D. Difficulty Level   : NIGHTMARE!"));
        ASSERT_TRUE(Step(session, "l", "Please Choose an Episode: 1"));
        ASSERT_TRUE(Step(session, "2", "Enter the level to start on (1,2,3,4,5,6,7,8,9): 1"));
        ASSERT_TRUE(StepKey(session, "Right", "(1,2,3,4,5,6,7,8,9): 2"));
        ASSERT_TRUE(StepKey(session, "Right", "(1,2,3,4,5,6,7,8,9): 3"));
        e2e::TermScreen screen;
        ASSERT_TRUE(e2e::Capture(session, screen));
        const int levelRow = e2e::FindRow(screen, "Enter the level to start on");
        ASSERT_GT(levelRow, 0) << e2e::ScreenText(screen);
        // The highlight stands on the prompt's own 3 (column 34), dark on light.
        EXPECT_EQ(CellAt(screen, 34, levelRow).Glyph, "3");
        EXPECT_EQ(CellAt(screen, 34, levelRow).Foreground, Black) << e2e::ScreenText(screen);
        EXPECT_EQ(CellAt(screen, 34, levelRow).Background, LightGrey);
        EXPECT_NE(CellAt(screen, 30, levelRow).Background, LightGrey);
        ASSERT_TRUE(StepKey(session, "Enter", "L. Starting Level     : E2L3"));
        ASSERT_TRUE(Step(session, "q", "Choose: 1"));

        // Modem menu: COM port 4, and a number to dial.
        ASSERT_TRUE(Step(session, "2", "- Modem Config"));
        ASSERT_TRUE(Step(session, "c", "(1,2,3,4): 1"));
        ASSERT_TRUE(Step(session, "4", "C. Communications Port: 4"));
        ASSERT_TRUE(Step(session, "t", "Please choose a connection type: A"));
        ASSERT_TRUE(Step(session, "c", "Enter Number to Dial (Required):"));
        ASSERT_TRUE(Step(session, "555-01999", "Enter Number to Dial (Required): 555-01999"));
        ASSERT_TRUE(StepKey(session, "BSpace", "Enter Number to Dial (Required): 555-0199"));
        ASSERT_TRUE(StepKey(session, "Enter", "T. Connection Type    : Call 555-0199"));
        ASSERT_TRUE(Step(session, "q", "Choose: 1"));

        // Main menu D: a description typed with characters outside ASCII.
        ASSERT_TRUE(Step(session, "d", "Do you wish to change it? (y/N) N"));
        ASSERT_TRUE(Step(session, "y", "Please enter a new description below"));
        ASSERT_TRUE(Step(session, "Grüße aus Köln", ": Grüße aus Köln"));
        ASSERT_TRUE(StepKey(session, "Enter", "Is this new description OK? (y/N) N"));
        ASSERT_TRUE(Step(session, "y", "Current Configuration Name: Grüße aus Köln"));

        // Save over slot 1, then quit.
        ASSERT_TRUE(Step(session, "s", "Pick configuration to Save over"));
        ASSERT_TRUE(StepKey(session, "Enter", "Choose: "));
        ASSERT_TRUE(Step(session, "q", "Thanks for using Quomelink!"));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(session, status));
        EXPECT_EQ(status, 0);
    }

    // Slot 1 of the store holds the changes, the description as code page 437 bytes.
    std::string store;
    ASSERT_TRUE(e2e::ReadFile(dir.Path + "/QUOMEL.CFG", store));
    ASSERT_EQ(store.size(), 2840u);
    EXPECT_EQ(store.substr(0, 15), std::string("\x0e" "Gr\x81\xe1" "e aus K\x94ln"));
    EXPECT_EQ(store[36], 4);   // ComPort
    EXPECT_EQ(store[37], 5);   // Skill
    EXPECT_EQ(store[38], 2);   // Connection: DialOut
    EXPECT_EQ(store.substr(39, 9), std::string("\x08" "555-0199"));
    EXPECT_EQ(store[62], 2);   // Episode
    EXPECT_EQ(store[63], 3);   // StartLevel
    // Slot 2 still holds the defaults.
    EXPECT_EQ(store[142 + 37], 3);

    {
        e2e::Session session;
        ASSERT_TRUE(e2e::StartSession(session, options));
        ASSERT_TRUE(e2e::WaitForText(session, "Current Configuration Name: Grüße aus Köln"));
        ASSERT_TRUE(Step(session, "1", "D. Difficulty Level   : NIGHTMARE!"));
        ASSERT_TRUE(e2e::WaitForText(session, "L. Starting Level     : E2L3"));
        ASSERT_TRUE(Step(session, "q", "Choose: 1"));
        ASSERT_TRUE(Step(session, "2", "C. Communications Port: 4"));
        ASSERT_TRUE(e2e::WaitForText(session, "T. Connection Type    : Call 555-0199"));
        ASSERT_TRUE(Step(session, "q", "Choose: 1"));
        ASSERT_TRUE(Step(session, "q", "Thanks for using Quomelink!"));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(session, status));
        EXPECT_EQ(status, 0);
    }
}

}  // namespace
