// The game settings screens on the in-memory console with scripted keys: the
// summary block, the pick screens, the saved-game list read from the scratch
// directory, and the configuration file editor.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "files.h"
#include "gamescreens.h"
#include "keyboard.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

const std::string Up("\0H", 2);
const std::string Down("\0P", 2);
const std::string Left("\0K", 2);
const std::string Right("\0M", 2);
const std::string F1("\0;", 2);
const std::string Escape("\x1b", 1);
constexpr std::uint8_t Highlight = 0x70;  // black on light grey
constexpr std::uint8_t Normal = 0x07;     // light grey on black

std::string Repeat(const std::string& keys, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += keys;
    return out;
}

// Rows are compared with trailing blanks removed.
std::string Trim(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

std::string Row(int row) {
    char bytes[platform::ScreenColumns];
    platform::RowBytes(row, bytes);
    return Trim(std::string(bytes, sizeof bytes));
}

std::string Rule(int count) { return std::string(static_cast<std::size_t>(count), '\xC4'); }

bool SameRecord(const SetupRecord& a, const SetupRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The record a screen works on; a plain global so that RunCatchingExit can take
// a function without captures.
SetupRecord Subject;

// Each test runs on a fresh in-memory console inside its own scratch directory.
class GameScreens : public ::testing::Test {
protected:
    void SetUp() override {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        previous = fs::current_path();
        char pattern[] = "/tmp/gamescreens-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        fs::current_path(scratch);
        NewSetup(Subject);
    }
    void TearDown() override {
        platform::ClearFileFaults();
        fs::current_path(previous);
        fs::remove_all(scratch);
    }
    static void WriteFile(const std::string& name, std::string_view bytes) {
        std::ofstream out(name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ASSERT_TRUE(out.good()) << name;
    }
    fs::path previous;
    fs::path scratch;
};

TEST_F(GameScreens, SummaryOfTheDefaultSetup) {
    ShowGameSummary(Subject);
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
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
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
        ShowGameSummary(Subject);
        SCOPED_TRACE(c.LevelLine);
        EXPECT_EQ(Row(1), Trim(std::string("D. Difficulty Level   : ") + c.SkillLine));
        EXPECT_EQ(Row(2), Trim(std::string("G. Game Type          : ") + c.GameTypeLine));
        EXPECT_EQ(Row(3), Trim(std::string("M. Monster Mode       : ") + c.MonstersLine));
        EXPECT_EQ(Row(4), std::string("L. Starting Level     : ") + c.LevelLine);
        EXPECT_EQ(Row(5), std::string("S. Starting Savegame #: ") + c.SaveLine);
        EXPECT_EQ(Row(6), "C. DOOM Config File   : MY.CFG");
        EXPECT_EQ(Row(8), "Q. Quit to Main Menu");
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
        {Down + Down + "\r", 3, 5},
        {Up + "\r", 5, 7},                  // wraps from the first choice to the last
        {Repeat(Down, 5) + "\r", 1, 3},     // and from the last to the first
        {Down + "e", 5, 4},
        // Not choices: an unknown letter, a blank, Escape, Ctrl-C, a digit, F1, Left and Right.
        {"x " + Escape + "\x03" "1" + F1 + Left + Right + "\r", 1, 3},
    };
    for (const Case& c : cases) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.Skill = 4;
        SetupRecord expected = Subject;
        expected.Skill = c.Skill;
        platform::ScriptKeys(c.Keys);
        PickSkill(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameRecord(Subject, expected)) << "Skill " << int(Subject.Skill);
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        for (int row = 3; row <= 7; ++row) {
            std::uint8_t attr = row == c.HighlightRow ? Highlight : Normal;
            EXPECT_EQ(platform::CellAt(1, row).Attr, attr) << "row " << row;
            EXPECT_EQ(platform::CellAt(2, row).Attr, attr) << "row " << row;
        }
    }
    const std::vector<std::string> expected = {
        "Difficulty Levels", Rule(17),
        "A. Im Too Young to Die", "B. Hey, Not Too Rough", "C. Hurt Me Plenty", "D. Ultra Violence", "E. NIGHTMARE!",
        "", "Please choose a difficulty level: A",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
}

TEST_F(GameScreens, MonsterScreenMapsKeysOutOfValueOrder) {
    struct Case {
        std::string Keys;
        std::int8_t Monsters;
    };
    const Case cases[] = {
        {"\r", NormalMonsters}, {"a", NormalMonsters},       {"b", NoMonsters},
        {"C", RespawningMonsters}, {Down + "\r", NoMonsters}, {Up + "\r", RespawningMonsters},
        {"d" + F1 + "\r", NormalMonsters},
    };
    for (const Case& c : cases) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.Monsters = RespawningMonsters;
        SetupRecord expected = Subject;
        expected.Monsters = c.Monsters;
        platform::ScriptKeys(c.Keys);
        PickMonsters(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameRecord(Subject, expected)) << "Monsters " << int(Subject.Monsters);
    }
    const std::vector<std::string> expected = {
        "Monster Modes", Rule(13), "A. Normal", "B. No Monsters", "C. Re-Spawning!", "",
        "Please choose a monster mode: A",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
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
        {"3" + Repeat(Right, 8) + "\r", 3, 9, 46},
        {"1" + Left + "\r", 1, 9, 46},                 // wraps from 1 to 9
        {"1" + Repeat(Right, 9) + "\r", 1, 1, 30},     // and from 9 to 1
        {Down + "\r" + Up + Down + "x0 " + Right + "\r", 2, 2, 32},  // Up, Down, x, 0 and blank ignored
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
        EXPECT_TRUE(SameRecord(Subject, expected))
            << "E" << int(Subject.Episode) << "L" << int(Subject.StartLevel);
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(Row(9).substr(0, 49), "Enter the level to start on (1,2,3,4,5,6,7,8,9): ");
        for (int digit = 1; digit <= 9; ++digit) {
            int column = 28 + 2 * digit;
            EXPECT_EQ(platform::CellAt(column, 9).Char, '0' + digit);
            EXPECT_EQ(platform::CellAt(column, 9).Attr, column == c.HighlightColumn ? Highlight : Normal)
                << "column " << column;
        }
        // The separators in between are never painted.
        EXPECT_EQ(platform::CellAt(31, 9).Attr, Normal);
        // The echo behind the prompt shows the highlighted digit.
        EXPECT_EQ(platform::CellAt(50, 9).Char, '0' + (c.HighlightColumn - 28) / 2);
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
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
}

TEST_F(GameScreens, SavedGamesAreNumberedByTheirFile) {
    // Only DOOMSAV1.DSG and DOOMSAV4.DSG are saved games; the second is spelled in
    // small letters, and a directory by the name DOOMSAV2.DSG is not a saved game.
    const std::string first("ZERO\0CTRL\x01\x02\x1b\x7f\xff end 24 bytes" "TRAILING BYTES NOT SHOWN", 48);
    const std::string second("E1M1 before the door\0\0\0\0", 24);
    WriteFile("DOOMSAV1.DSG", first);
    WriteFile("doomsav4.dsg", second);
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
        {Down + "\r", 5, 4},
        {Down + Down + "\r", 0, 6},  // skips the empty row 5
        {Up + "\r", 0, 6},
        {"1346" + F1 + "\r", 2, 3},  // digits of files that are not there are ignored
    };
    for (const Case& c : cases) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.SaveSlot = 4;
        SetupRecord expected = Subject;
        expected.SaveSlot = c.SaveSlot;
        platform::ScriptKeys(c.Keys);
        EXPECT_EQ(platform::RunCatchingExit([] { PickSaveSlot(Subject); }), platform::NoExitStatus);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameRecord(Subject, expected)) << "SaveSlot " << int(Subject.SaveSlot);
        for (int row : {3, 4, 6}) {
            EXPECT_EQ(platform::CellAt(1, row).Attr, row == c.HighlightRow ? Highlight : Normal) << "row " << row;
        }
    }
    EXPECT_EQ(Row(1), "Saved Game Descriptions");
    EXPECT_EQ(Row(2), Rule(23));
    // Every description byte is one cell, the zero and control bytes included.
    char bytes[platform::ScreenColumns];
    platform::RowBytes(3, bytes);
    EXPECT_EQ(std::string(bytes, 27), "2. " + first.substr(0, 24));
    EXPECT_EQ(std::string(bytes + 27, 53), std::string(53, ' '));
    platform::RowBytes(4, bytes);
    EXPECT_EQ(std::string(bytes, 27), "5. " + second);
    EXPECT_EQ(Row(5), "");
    EXPECT_EQ(Row(6), "N. No Saved Game");
    EXPECT_EQ(Row(7), "");
    EXPECT_EQ(Row(8), "Choose Saved Game slot (N for none): 2");
}

TEST_F(GameScreens, WithoutSavedGamesOnlyNoneIsOffered) {
    for (const std::string& keys : {std::string("\r"), "1" + Down + Up + std::string("n")}) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Subject.SaveSlot = 3;
        platform::ScriptKeys(keys);
        PickSaveSlot(Subject);
        EXPECT_EQ(Subject.SaveSlot, 0);
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(Row(3), "");
        EXPECT_EQ(Row(4), "N. No Saved Game");
        EXPECT_EQ(Row(5), "");
        EXPECT_EQ(Row(6), "Choose Saved Game slot (N for none): N");
        EXPECT_EQ(platform::CellAt(1, 4).Attr, Highlight);
    }
}

TEST_F(GameScreens, SavedGameThatCannotBeReadStopsWithItsCode) {
    // Shorter than the 24 description bytes: the read past the end stops with 100.
    WriteFile("DOOMSAV0.DSG", "SHORT FILE");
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
    WriteFile("DOOMSAV0.DSG", std::string(24, 'x'));
    WriteFile("DOOMSAV5.DSG", std::string(30, 'y'));
    platform::FailNextFileOperation(platform::FileOperation::Open, 13, 1);
    status = platform::RunCatchingExit([] { PickSaveSlot(Subject); });
    EXPECT_EQ(status, 13);
    EXPECT_NE(std::string(platform::LastStopReport()).find("DOOMSAV5.DSG"), std::string::npos)
        << platform::LastStopReport();
    EXPECT_EQ(Row(3).substr(0, 3), "1. ");
    EXPECT_EQ(Subject.SaveSlot, 0);
}

TEST_F(GameScreens, ConfigScreenAnsweredNoChangesNothing) {
    SetupRecord expected = Subject;
    platform::ScriptKeys("\r");
    EditGameConfig(Subject);
    EXPECT_TRUE(SameRecord(Subject, expected));
    EXPECT_EQ(Row(1), "Serial DOOM will currently load \"DEFAULT.CFG\" as your DOOM");
    EXPECT_EQ(Row(2), "Default Configuration file.");
    EXPECT_EQ(Row(3), "");
    EXPECT_EQ(Row(4), "Do you want to change it? (y/N) N");
    EXPECT_EQ(Row(5), "");
    EXPECT_EQ(platform::WhereY(), 4);
}

TEST_F(GameScreens, ModemCfgIsRefusedInAnyCase) {
    for (const char* name : {"MODEM.CFG", "modem.cfg", "Modem.cFg"}) {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        SetupRecord expected = Subject;
        platform::ScriptKeys(std::string("y") + name + "\r" + "k");
        EditGameConfig(Subject);
        SCOPED_TRACE(name);
        EXPECT_TRUE(SameRecord(Subject, expected));
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);  // the pause took the last key
        EXPECT_EQ(Row(6), std::string("Enter a new Configuration Filename : ") + name);
        EXPECT_EQ(Row(7), "");
        EXPECT_EQ(Row(8), "Calling your config file MODEM.CFG will destroy the file that Modem DOOM");
        EXPECT_EQ(Row(9), "needs to function!  Sorry Vorn, I just can't do this.");
        EXPECT_EQ(Row(10), "Press any key to continue...");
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
        if (c.Existing) WriteFile(c.Existing, "");
        SetupRecord expected = Subject;
        expected.GameConfig.Assign(c.Stored);
        platform::ScriptKeys("y" + c.Keys + "\ry" + (c.Note ? "k" : ""));
        EditGameConfig(Subject);
        SCOPED_TRACE(c.Stored);
        EXPECT_TRUE(SameRecord(Subject, expected)) << std::string(Subject.GameConfig.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        int typedRows = (37 + static_cast<int>(std::min<std::size_t>(c.Keys.size(), 255)) - 1) / 80;
        int questionRow = 7 + typedRows;
        EXPECT_EQ(Row(questionRow), "Is this filename OK? (y/N) N");
        if (c.Note) {
            EXPECT_EQ(Row(questionRow + 1), "");
            EXPECT_EQ(Row(questionRow + 2), "DOOM will create this file the first time you run this configuration.");
            EXPECT_EQ(Row(questionRow + 3), "");
            EXPECT_EQ(Row(questionRow + 4), "Press any key to continue...");
        } else {
            EXPECT_EQ(Row(questionRow + 2), "");
        }
        if (c.Existing) fs::remove(c.Existing);
    }
}

TEST_F(GameScreens, ConfigNameNotConfirmedIsDropped) {
    SetupRecord expected = Subject;
    platform::ScriptKeys("yNEW.CFG\r\r");
    EditGameConfig(Subject);
    EXPECT_TRUE(SameRecord(Subject, expected));
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(GameScreens, GameTypeTogglesBackAndStrayValuesBecomeDeathmatch) {
    for (std::int8_t start : {std::int8_t(0), std::int8_t(1), std::int8_t(2), std::int8_t(-1)}) {
        Subject.GameType = start;
        SetupRecord expected = Subject;
        expected.GameType = start == Deathmatch ? Cooperative : Deathmatch;
        ToggleGameType(Subject);
        EXPECT_TRUE(SameRecord(Subject, expected)) << int(start);
        ToggleGameType(Subject);
        EXPECT_EQ(Subject.GameType, start == Deathmatch ? Deathmatch : Cooperative) << int(start);
    }
    // No screen of its own.
    EXPECT_EQ(Row(1), "");
}

}  // namespace
