// SPDX-License-Identifier: GPL-2.0-or-later
// The game settings screens on the in-memory console with scripted keys: the
// summary block, the pick screens, the saved-game list read from the scratch
// directory, and the configuration file editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "files.h"
#include "files/filefaults.h"
#include "gamescreens.h"
#include "keyboard.h"
#include "menus.h"
#include "quomel_fixture.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;
using namespace quomeltest;

std::string Rule(int count) { return std::string(static_cast<std::size_t>(count), '\xC4'); }

// The record a screen works on; a plain global so that RunCatchingExit can take
// a function without captures.
SetupRecord Subject;

// Each test runs on a fresh in-memory console inside its own scratch directory,
// with the default setup.
class GameScreens : public QuomelTest {
protected:
    void SetUp() override {
        QuomelTest::SetUp();
        NewSetup(Subject);
    }
};

TEST_F(GameScreens, SummaryOfTheDefaultSetup) {
    ShowMenuRows(MenuBlock::GameSummary, Subject);
    const std::vector<std::string> expected = {
        "D. Difficulty Level   : Hurt me Plenty",
        "G. Game Type          : Cooperative",
        "M. Monster Mode       : Normal",
        "L. Starting Level     : E1L1",
        "S. Starting Savegame #: None",
        "C. DOOM Config File   : DEFAULT.CFG",
        "",
        "Q. Quit to Main Menu",
        "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(RowText(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 10);
}

TEST_F(GameScreens, SummaryTextsForEveryValueAndValuesOutsideTheTables) {
    struct Case {
        std::int8_t Skill, GameType, Monsters, Episode, StartLevel, SaveSlot;
        const char* SkillLine;
        const char* GameTypeLine;
        const char* MonstersLine;
        const char* LevelLine;
        const char* SaveLine;
    };
    const Case cases[] = {
        {1, 1, 0, 2, 7, 3, "I'm too young to die!", "Deathmatch", "No Monsters", "E2L7", "3"},
        {2, 0, 2, 3, 9, 6, "Hey, Not Too Rough", "Cooperative", "Re-Spawning!", "E3L9", "6"},
        {4, 0, 1, 1, 1, 1, "Ultra Violence", "Cooperative", "Normal", "E1L1", "1"},
        {5, 1, 1, 1, 1, 0, "NIGHTMARE!", "Deathmatch", "Normal", "E1L1", "None"},
        // Values no screen stores: labels with nothing after them, numbers as they are.
        {0, 2, 3, 0, 10, -1, "", "", "", "E0L10", "-1"},
        {6, -1, -1, -128, 127, 7, "", "", "", "E-128L127", "7"},
    };
    for (const Case& c : cases) {
        platform::ClearScreen();
        Subject.Skill = c.Skill;
        Subject.GameType = c.GameType;
        Subject.Monsters = c.Monsters;
        Subject.Episode = c.Episode;
        Subject.StartLevel = c.StartLevel;
        Subject.SaveSlot = c.SaveSlot;
        Subject.GameConfig.Assign("MY.CFG");
        ShowMenuRows(MenuBlock::GameSummary, Subject);
        SCOPED_TRACE(c.LevelLine);
        EXPECT_EQ(RowText(1), TrimRight(std::string("D. Difficulty Level   : ") + c.SkillLine));
        EXPECT_EQ(RowText(2), TrimRight(std::string("G. Game Type          : ") + c.GameTypeLine));
        EXPECT_EQ(RowText(3), TrimRight(std::string("M. Monster Mode       : ") + c.MonstersLine));
        EXPECT_EQ(RowText(4), std::string("L. Starting Level     : ") + c.LevelLine);
        EXPECT_EQ(RowText(5), std::string("S. Starting Savegame #: ") + c.SaveLine);
        EXPECT_EQ(RowText(6), "C. DOOM Config File   : MY.CFG");
        EXPECT_EQ(RowText(8), "Q. Quit to Main Menu");
        EXPECT_EQ(platform::WhereY(), 10);
    }
}

TEST_F(GameScreens, SkillScreenAndItsKeys) {
    struct Case {
        std::string Keys;
        std::int8_t Skill;
        int HighlightRow;
    };
    const Case cases[] = {
        {"\r", 1, 3},  // Enter takes the first choice, not the current value
        {"a", 1, 3},
        {"c", 3, 3},  // a key chooses; the highlight stays where it was
        {"E", 5, 3},
        {KeyDown + KeyDown + "\r", 3, 5},
        {KeyUp + "\r", 5, 7},                   // wraps from the first choice to the last
        {RepeatKeys(KeyDown, 5) + "\r", 1, 3},  // and from the last to the first
        {KeyDown + "e", 5, 4},
        // Not choices: an unknown letter, a blank, Escape, Ctrl-C, a digit, F1, Left and Right.
        {"x " + KeyEscape + "\x03" "1" + KeyF1 + KeyLeft + KeyRight + "\r", 1, 3},
    };
    for (const Case& c : cases) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.Skill = 4;
        SetupRecord expected = Subject;
        expected.Skill = c.Skill;
        platform::ScriptKeys(c.Keys);
        PickSkill(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameBytes(Subject, expected)) << "Skill " << int(Subject.Skill);
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        for (int row = 3; row <= 7; ++row) {
            std::uint8_t attr = row == c.HighlightRow ? HighlightAttr : NormalAttr;
            EXPECT_EQ(AttrAt(1, row), attr) << "row " << row;
            EXPECT_EQ(AttrAt(2, row), attr) << "row " << row;
        }
    }
    const std::vector<std::string> expected = {
        "Difficulty Levels", Rule(17),
        "A. Im Too Young to Die", "B. Hey, Not Too Rough", "C. Hurt Me Plenty", "D. Ultra Violence", "E. NIGHTMARE!",
        "", "Please choose a difficulty level: A",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(RowText(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
}

TEST_F(GameScreens, MonsterScreenMapsKeysOutOfValueOrder) {
    struct Case {
        std::string Keys;
        std::int8_t Monsters;
    };
    const Case cases[] = {
        {"\r", NormalMonsters}, {"a", NormalMonsters},       {"b", NoMonsters},
        {"C", RespawningMonsters}, {KeyDown + "\r", NoMonsters}, {KeyUp + "\r", RespawningMonsters},
        {"d" + KeyF1 + "\r", NormalMonsters},
    };
    for (const Case& c : cases) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.Monsters = RespawningMonsters;
        SetupRecord expected = Subject;
        expected.Monsters = c.Monsters;
        platform::ScriptKeys(c.Keys);
        PickMonsters(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameBytes(Subject, expected)) << "Monsters " << int(Subject.Monsters);
    }
    const std::vector<std::string> expected = {
        "Monster Modes", Rule(13), "A. Normal", "B. No Monsters", "C. Re-Spawning!", "",
        "Please choose a monster mode: A",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(RowText(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
}

TEST_F(GameScreens, LevelHighlightMovesOverThePromptsOwnDigits) {
    struct Case {
        std::string Keys;
        std::int8_t Episode, StartLevel;
        int HighlightColumn;
    };
    const Case cases[] = {
        {"\r\r", 1, 1, 30},
        {"27", 2, 7, 30},  // keys choose; the highlight stays on the first digit
        {"3" + RepeatKeys(KeyRight, 8) + "\r", 3, 9, 46},
        {"1" + KeyLeft + "\r", 1, 9, 46},                  // wraps from 1 to 9
        {"1" + RepeatKeys(KeyRight, 9) + "\r", 1, 1, 30},  // and from 9 to 1
        {KeyDown + "\r" + KeyUp + KeyDown + "x0 " + KeyRight + "\r", 2, 2, 32},  // Up, Down, x, 0 and blank ignored
    };
    for (const Case& c : cases) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.Episode = 3;
        Subject.StartLevel = 5;
        SetupRecord expected = Subject;
        expected.Episode = c.Episode;
        expected.StartLevel = c.StartLevel;
        platform::ScriptKeys(c.Keys);
        PickEpisodeLevel(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameBytes(Subject, expected))
            << "E" << int(Subject.Episode) << "L" << int(Subject.StartLevel);
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(RowText(9).substr(0, 49), "Enter the level to start on (1,2,3,4,5,6,7,8,9): ");
        for (int digit = 1; digit <= 9; ++digit) {
            int column = 28 + 2 * digit;
            EXPECT_EQ(CharAt(column, 9), '0' + digit);
            EXPECT_EQ(AttrAt(column, 9), column == c.HighlightColumn ? HighlightAttr : NormalAttr)
                << "column " << column;
        }
        // The separators in between are never painted.
        EXPECT_EQ(AttrAt(31, 9), NormalAttr);
        // The echo behind the prompt shows the highlighted digit.
        EXPECT_EQ(CharAt(50, 9), '0' + (c.HighlightColumn - 28) / 2);
    }
    platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
    platform::ScriptKeys("\r\r");
    PickEpisodeLevel(Subject);
    const std::vector<std::string> expected = {
        "DOOM Episodes", Rule(13),
        "1. Knee Deep in the Dead",
        "2. Shores of Hell <registered version>",
        "3. Inferno        <registered version>",
        "",
        "Please Choose an Episode: 1",
        "",
        "Enter the level to start on (1,2,3,4,5,6,7,8,9): 1",
        "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(RowText(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
}

TEST_F(GameScreens, SavedGamesAreNumberedByTheirFile) {
    // Only DOOMSAV1.DSG and DOOMSAV4.DSG are saved games; the second is spelled in
    // small letters, and a directory by the name DOOMSAV2.DSG is not a saved game.
    const std::string first("ZERO\0CTRL\x01\x02\x1b\x7f\xff end 24 bytes" "TRAILING BYTES NOT SHOWN", 48);
    const std::string second("E1M1 before the door\0\0\0\0", 24);
    WriteWholeFile("DOOMSAV1.DSG", first);
    WriteWholeFile("doomsav4.dsg", second);
    fs::create_directory("DOOMSAV2.DSG");

    struct Case {
        std::string Keys;
        std::int8_t SaveSlot;
        int HighlightRow;
    };
    const Case cases[] = {
        {"\r", 2, 3},  // the first saved game found
        {"5", 5, 3},
        {"n", 0, 3},
        {KeyDown + "\r", 5, 4},
        {KeyDown + KeyDown + "\r", 0, 6},  // skips the empty row 5
        {KeyUp + "\r", 0, 6},
        {"1346" + KeyF1 + "\r", 2, 3},  // digits of files that are not there are ignored
    };
    for (const Case& c : cases) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.SaveSlot = 4;
        SetupRecord expected = Subject;
        expected.SaveSlot = c.SaveSlot;
        platform::ScriptKeys(c.Keys);
        EXPECT_EQ(platform::RunCatchingExit([] { PickSaveSlot(Subject); }), platform::NoExitStatus);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameBytes(Subject, expected)) << "SaveSlot " << int(Subject.SaveSlot);
        for (int row : {3, 4, 6}) {
            EXPECT_EQ(AttrAt(1, row), row == c.HighlightRow ? HighlightAttr : NormalAttr) << "row " << row;
        }
    }
    EXPECT_EQ(RowText(1), "Saved Game Descriptions");
    EXPECT_EQ(RowText(2), Rule(23));
    // Every description byte is one cell, the zero and control bytes included.
    char bytes[platform::ScreenColumns];
    platform::RowBytes(3, bytes);
    EXPECT_EQ(std::string(bytes, 27), "2. " + first.substr(0, 24));
    EXPECT_EQ(std::string(bytes + 27, 53), std::string(53, ' '));
    platform::RowBytes(4, bytes);
    EXPECT_EQ(std::string(bytes, 27), "5. " + second);
    EXPECT_EQ(RowText(5), "");
    EXPECT_EQ(RowText(6), "N. No Saved Game");
    EXPECT_EQ(RowText(7), "");
    EXPECT_EQ(RowText(8), "Choose Saved Game slot (N for none): 2");
}

TEST_F(GameScreens, WithoutSavedGamesOnlyNoneIsOffered) {
    for (const std::string& keys : {std::string("\r"), "1" + KeyDown + KeyUp + std::string("n")}) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.SaveSlot = 3;
        platform::ScriptKeys(keys);
        PickSaveSlot(Subject);
        EXPECT_EQ(Subject.SaveSlot, 0);
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(RowText(3), "");
        EXPECT_EQ(RowText(4), "N. No Saved Game");
        EXPECT_EQ(RowText(5), "");
        EXPECT_EQ(RowText(6), "Choose Saved Game slot (N for none): N");
        EXPECT_EQ(AttrAt(1, 4), HighlightAttr);
    }
}

TEST_F(GameScreens, SavedGameThatCannotBeReadStopsWithItsCode) {
    // Shorter than the 24 description bytes: the read past the end stops with 100.
    WriteWholeFile("DOOMSAV0.DSG", "SHORT FILE");
    Subject.SaveSlot = 0;
    int closes = platform::FileOperationCount(platform::FileOperation::Close);
    int status = platform::RunCatchingExit([] { PickSaveSlot(Subject); });
    EXPECT_EQ(status, platform::ErrorReadPastEnd);
    // The file is closed before the stop.
    EXPECT_EQ(platform::FileOperationCount(platform::FileOperation::Close), closes + 1);
    EXPECT_TRUE(platform::TerminalRestored());
    EXPECT_NE(std::string(platform::LastStopReport()).find("DOOMSAV0.DSG"), std::string::npos)
        << platform::LastStopReport();

    // A file that is found but cannot be opened stops with the system's code.
    platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
    WriteWholeFile("DOOMSAV0.DSG", std::string(24, 'x'));
    WriteWholeFile("DOOMSAV5.DSG", std::string(30, 'y'));
    platform::FailNextFileOperation(platform::FileOperation::Open, 13, 1);
    status = platform::RunCatchingExit([] { PickSaveSlot(Subject); });
    EXPECT_EQ(status, 13);
    EXPECT_NE(std::string(platform::LastStopReport()).find("DOOMSAV5.DSG"), std::string::npos)
        << platform::LastStopReport();
    EXPECT_EQ(RowText(3).substr(0, 3), "1. ");
    EXPECT_EQ(Subject.SaveSlot, 0);
}

TEST_F(GameScreens, ConfigScreenAnsweredNoChangesNothing) {
    SetupRecord expected = Subject;
    platform::ScriptKeys("\r");
    EditGameConfig(Subject);
    EXPECT_TRUE(SameBytes(Subject, expected));
    EXPECT_EQ(RowText(1), "Serial DOOM will currently load \"DEFAULT.CFG\" as your DOOM");
    EXPECT_EQ(RowText(2), "Default Configuration file.");
    EXPECT_EQ(RowText(3), "");
    EXPECT_EQ(RowText(4), "Do you want to change it? (y/N) N");
    EXPECT_EQ(RowText(5), "");
    EXPECT_EQ(platform::WhereY(), 4);
}

TEST_F(GameScreens, ModemCfgIsRefusedInAnyCase) {
    for (const char* name : {"MODEM.CFG", "modem.cfg", "Modem.cFg"}) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        SetupRecord expected = Subject;
        platform::ScriptKeys(std::string("y") + name + "\r" + "k");
        EditGameConfig(Subject);
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameBytes(Subject, expected));
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);  // the pause took the last key
        EXPECT_EQ(RowText(6), std::string("Enter a new Configuration Filename : ") + name);
        EXPECT_EQ(RowText(7), "");
        EXPECT_EQ(RowText(8), "Calling your config file MODEM.CFG will destroy the file that Modem DOOM");
        EXPECT_EQ(RowText(9), "needs to function!  Sorry Vorn, I just can't do this.");
        EXPECT_EQ(RowText(10), "Press any key to continue...");
    }
}

TEST_F(GameScreens, ConfirmedNamesAreStoredCutToTwelve) {
    struct Case {
        std::string Keys;       // typed after the Yes, up to Enter
        const char* Existing;   // a file made in the scratch directory first, or nullptr
        std::string Stored;
        bool Note;              // "DOOM will create this file ..." and a pause
    };
    const Case cases[] = {
        {"A/MODEM.CFG", nullptr, "A/MODEM.CFG", true},  // a path in front: not the modem game's file
        {"myconf.cfg", "MYCONF.CFG", "myconf.cfg", false},  // found with case ignored; capitals kept
        // The existence test is made on the cut name, not on the name as typed.
        {"ABCDEFGHIJKLMNOP.CFG", "ABCDEFGHIJKL", "ABCDEFGHIJKL", false},
        {"ABCDEFGHIJKLMNOP.CFG", "ABCDEFGHIJKLMNOP.CFG", "ABCDEFGHIJKL", true},
        {"", nullptr, "", true},
        {std::string(300, 'x'), nullptr, std::string(12, 'x'), true},
        {"NEX\bW.CFG", nullptr, "NEW.CFG", true},  // Backspace corrects the entry
    };
    for (const Case& c : cases) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        NewSetup(Subject);
        if (c.Existing) WriteWholeFile(c.Existing, "");
        SetupRecord expected = Subject;
        expected.GameConfig.Assign(c.Stored);
        platform::ScriptKeys("y" + c.Keys + "\ry" + (c.Note ? "k" : ""));
        EditGameConfig(Subject);
        SCOPED_TRACE(c.Stored);
        EXPECT_TRUE(SameBytes(Subject, expected)) << std::string(Subject.GameConfig.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        int typedRows = (37 + static_cast<int>(std::min<std::size_t>(c.Keys.size(), 255)) - 1) / 80;
        int questionRow = 7 + typedRows;
        EXPECT_EQ(RowText(questionRow), "Is this filename OK? (y/N) N");
        if (c.Note) {
            EXPECT_EQ(RowText(questionRow + 1), "");
            EXPECT_EQ(RowText(questionRow + 2), "DOOM will create this file the first time you run this configuration.");
            EXPECT_EQ(RowText(questionRow + 3), "");
            EXPECT_EQ(RowText(questionRow + 4), "Press any key to continue...");
        } else {
            EXPECT_EQ(RowText(questionRow + 2), "");
        }
        if (c.Existing) fs::remove(c.Existing);
    }
}

TEST_F(GameScreens, ConfigNameNotConfirmedIsDropped) {
    SetupRecord expected = Subject;
    platform::ScriptKeys("yNEW.CFG\r\r");
    EditGameConfig(Subject);
    EXPECT_TRUE(SameBytes(Subject, expected));
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(GameScreens, GameTypeTogglesBackAndStrayValuesBecomeDeathmatch) {
    for (std::int8_t start : {std::int8_t(0), std::int8_t(1), std::int8_t(2), std::int8_t(-1)}) {
        Subject.GameType = start;
        SetupRecord expected = Subject;
        expected.GameType = start == Deathmatch ? Cooperative : Deathmatch;
        ToggleGameType(Subject);
        EXPECT_TRUE(SameBytes(Subject, expected)) << int(start);
        ToggleGameType(Subject);
        EXPECT_EQ(Subject.GameType, start == Deathmatch ? Deathmatch : Cooperative) << int(start);
    }
    // No screen of its own.
    EXPECT_EQ(RowText(1), "");
}

}  // namespace
