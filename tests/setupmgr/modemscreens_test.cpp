// SPDX-License-Identifier: GPL-2.0-or-later
// The modem settings screens and the description editor on the in-memory console
// with scripted keys: the summary block, the COM port and connection pickers, and
// the three text editors with their cuts, refusals and confirmations.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "console.h"
#include "files.h"
#include "files/filefaults.h"
#include "keyboard.h"
#include "menus.h"
#include "modemscreens.h"
#include "quomel_fixture.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;
using namespace quomeltest;

SetupRecord Subject;

// Each test runs on a fresh in-memory console inside its own scratch directory,
// with the default setup.
class ModemScreens : public QuomelTest {
protected:
    void SetUp() override {
        QuomelTest::SetUp();
        NewSetup(Subject);
    }
    // Starts the console and the setup afresh within one test.
    static void Fresh() {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        NewSetup(Subject);
    }
};

TEST_F(ModemScreens, SummaryOfTheDefaultSetup) {
    ShowMenuRows(MenuBlock::ModemSummary, Subject);
    const std::vector<std::string> expected = {
        "C. Communications Port: 2",
        "S. DOOM Serial Driver : SERSETUP.EXE",
        "E. Extra Parameters   : <none>",
        "T. Connection Type    : Answer Call",
        "",
        "Q. Quit to Main Menu",
        "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(RowText(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 8);
}

TEST_F(ModemScreens, SummaryConnectionTexts) {
    struct Case {
        std::int8_t Connection;
        const char* Number;
        const char* Line;
    };
    const Case cases[] = {
        {NullModem, "555", "T. Connection Type    : Null Modem"},
        {DialOut, "555-0199", "T. Connection Type    : Call 555-0199"},
        {DialOut, "", "T. Connection Type    : Call"},  // "Call " and nothing after
        {AlreadyConnected, "555", "T. Connection Type    : Pre-Existing Connect"},
        {4, "555", "T. Connection Type    :"},  // outside the table: the label alone
        {-1, "555", "T. Connection Type    :"},
    };
    for (const Case& c : cases) {
        platform::ClearScreen();
        Subject.Connection = c.Connection;
        Subject.DialNumber.Assign(c.Number);
        Subject.ComPort = 7;
        Subject.ExtraArgs.Assign("-nodes 2");
        ShowMenuRows(MenuBlock::ModemSummary, Subject);
        EXPECT_EQ(RowText(1), "C. Communications Port: 7");
        EXPECT_EQ(RowText(3), "E. Extra Parameters   : -nodes 2");
        EXPECT_EQ(RowText(4), c.Line);
        EXPECT_EQ(RowText(5), "");
        EXPECT_EQ(RowText(6), "Q. Quit to Main Menu");
    }
    // "Call " keeps its blank even with nothing after it.
    EXPECT_EQ(CharAt(25, 4), ' ');
}

TEST_F(ModemScreens, ComPortHighlightMovesOverThePromptsOwnDigits) {
    struct Case {
        std::string Keys;
        std::int8_t ComPort;
        int HighlightColumn;
    };
    const Case cases[] = {
        {"\r", 1, 44},  // the first port, whatever was set before
        {"3", 3, 44},
        {KeyRight + KeyRight + "\r", 3, 48},
        {KeyLeft + "\r", 4, 50},                  // wraps from 1 to 4
        {RepeatKeys(KeyRight, 4) + "\r", 1, 44},  // and from 4 to 1
        {"5 0a" + KeyUp + KeyDown + KeyF1 + KeyRight + "\r", 2, 46},  // unknown keys are ignored
    };
    for (const Case& c : cases) {
        Fresh();
        SetupRecord expected = Subject;
        expected.ComPort = c.ComPort;
        platform::ScriptKeys(c.Keys);
        PickComPort(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameBytes(Subject, expected)) << "ComPort " << int(Subject.ComPort);
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(RowText(1), "COM2 is currently selected");
        EXPECT_EQ(RowText(2), "");
        EXPECT_EQ(RowText(3).substr(0, 53), "Please enter the COM port you wish to use (1,2,3,4): ");
        for (int port = 1; port <= 4; ++port) {
            int column = 42 + 2 * port;
            EXPECT_EQ(CharAt(column, 3), '0' + port);
            EXPECT_EQ(AttrAt(column, 3), column == c.HighlightColumn ? HighlightAttr : NormalAttr)
                << "column " << column;
        }
        EXPECT_EQ(CharAt(54, 3), '0' + (c.HighlightColumn - 42) / 2);  // the echo
    }
}

TEST_F(ModemScreens, ConnectionPickAndTheDialNumber) {
    struct Case {
        std::string Keys;
        std::int8_t Connection;
        std::string Number;  // DialNumber afterwards
        int HighlightRow;
    };
    const Case cases[] = {
        {"\r", NullModem, "OLD NUMBER", 3},
        {"b", AnswerCall, "OLD NUMBER", 3},
        {"D", AlreadyConnected, "OLD NUMBER", 3},
        {KeyUp + "\r", AlreadyConnected, "OLD NUMBER", 6},
        {"x" + KeyLeft + KeyDown + "\r", AnswerCall, "OLD NUMBER", 4},
        // C asks for the number every time; the first 20 characters are kept.
        {"c555-0199\r", DialOut, "555-0199", 3},
        {"C1234567890123456789012345\r", DialOut, "12345678901234567890", 3},
        {KeyDown + KeyDown + "\r\r", DialOut, "", 5},
        {"c" + std::string(300, '7') + "\r", DialOut, std::string(20, '7'), 3},
    };
    for (const Case& c : cases) {
        Fresh();
        Subject.DialNumber.Assign("OLD NUMBER");
        SetupRecord expected = Subject;
        expected.Connection = c.Connection;
        expected.DialNumber.Assign(c.Number);
        platform::ScriptKeys(c.Keys);
        PickConnection(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameBytes(Subject, expected))
            << int(Subject.Connection) << " " << std::string(Subject.DialNumber.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        for (int row = 3; row <= 6; ++row) {
            EXPECT_EQ(AttrAt(1, row), row == c.HighlightRow ? HighlightAttr : NormalAttr) << "row " << row;
        }
        if (c.Connection == DialOut) {
            EXPECT_EQ(RowText(9).substr(0, 32), "Enter Number to Dial (Required):");
        } else {
            EXPECT_EQ(RowText(9), "");
        }
    }
    const std::vector<std::string> expected = {
        "Serial Connection Types", std::string(23, '\xC4'),
        "A. Null Modem", "B. Answer Call", "C. Dial a Number", "D. Already Connected", "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(RowText(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
    EXPECT_EQ(RowText(8), "Please choose a connection type: A");
}

TEST_F(ModemScreens, DriverTakenOnlyWhenThatExactFileIsFound) {
    WriteWholeFile("SERSETUP.EXE", "");
    WriteWholeFile("NEWDRV.EXE", "");
    fs::create_directory("drivers");
    WriteWholeFile("drivers/LONGDRIVER.EXE", "");
    struct Case {
        std::string Entry;
        std::string Stored;  // the driver afterwards; SERSETUP.EXE when refused
        bool Refused;
        bool TooLong = false;
    };
    const Case cases[] = {
        {"NEWDRV.EXE", "NEWDRV.EXE", false},
        {"newdrv.exe", "newdrv.exe", false},   // names are found with case ignored
        {"SERSETUP", "SERSETUP.EXE", true},    // no such file without its extension
        // A found name longer than the field would be stored cut and name no file.
        {"drivers/LONGDRIVER.EXE", "SERSETUP.EXE", true, true},
        {"drivers/ABCDE", "SERSETUP.EXE", true, true},  // 13 characters; no such file either
        {"../NEWDRV.EX", "SERSETUP.EXE", true},      // 12 characters: looked for
        {"", "SERSETUP.EXE", true},
        {"drivers", "SERSETUP.EXE", true},     // a directory is not a file
    };
    for (const Case& c : cases) {
        Fresh();
        SetupRecord expected = Subject;
        expected.SerialDriver.Assign(c.Stored);
        platform::ScriptKeys("y" + c.Entry + "\r" + (c.Refused ? "k" : ""));
        EditSerialDriver(Subject);
        SCOPED_TRACE(c.Entry);
        EXPECT_TRUE(SameBytes(Subject, expected)) << std::string(Subject.SerialDriver.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);  // no pause unless refused
        EXPECT_EQ(RowText(1), "Your current DOOM Serial Driver is: \"SERSETUP.EXE\"");
        EXPECT_EQ(RowText(5), "Please enter a new Serial Driver Filename below (remember .EXE!)");
        EXPECT_EQ(RowText(6), TrimRight(": " + c.Entry));
        if (c.Refused) {
            EXPECT_EQ(RowText(7), "");
            EXPECT_EQ(RowText(8), c.TooLong ? "That name is too long: the setup holds 12 characters for the driver."
                                            : "The file \"" + c.Entry + "\" does not exist in the current dir");
            EXPECT_EQ(RowText(9), "Press any key to continue...");
        } else {
            EXPECT_EQ(RowText(8), "");
        }
    }
}

TEST_F(ModemScreens, DriverScreenAnsweredNoMakesNoFileTest) {
    SetupRecord expected = Subject;
    int searches = platform::FileOperationCount(platform::FileOperation::Search);
    platform::ScriptKeys("n");
    EditSerialDriver(Subject);
    EXPECT_TRUE(SameBytes(Subject, expected));
    EXPECT_EQ(platform::FileOperationCount(platform::FileOperation::Search), searches);
    EXPECT_EQ(RowText(3), "Do you want to change it? (y/N) N");
    EXPECT_EQ(RowText(4), "");
}

TEST_F(ModemScreens, ExtraParametersCutAndConfirmed) {
    struct Case {
        std::string Keys;  // after the first Yes
        std::string Stored;
    };
    const std::string sixty = "-nodes 2 " + std::string(51, 'p');
    const Case cases[] = {
        {"-extratic\ry", "-extratic"},
        {sixty + "\ry", sixty.substr(0, 50)},
        {"\ry", ""},                       // a confirmed empty entry clears them
        {"-deathmatch\r\r", "-left"},      // not confirmed: unchanged
        {"-deathmatch\rn", "-left"},
    };
    for (const Case& c : cases) {
        Fresh();
        Subject.ExtraArgs.Assign("-left");
        SetupRecord expected = Subject;
        expected.ExtraArgs.Assign(c.Stored);
        platform::ScriptKeys("y" + c.Keys);
        EditExtraArgs(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameBytes(Subject, expected)) << std::string(Subject.ExtraArgs.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(RowText(1), "QUOMEL will also pass along the following parameters to SERSETUP.EXE:");
        EXPECT_EQ(RowText(2), "\"-left\"");
        EXPECT_EQ(RowText(4), "Do you wish to enter new extra parameters? (y/N) N");
        EXPECT_EQ(RowText(6), "Please enter the extra parameters below");
    }
    // Cleared parameters show as two quotes side by side, and "<none>" in the summary.
    Fresh();
    platform::ScriptKeys("n");
    EditExtraArgs(Subject);
    EXPECT_EQ(RowText(2), "\"\"");
    platform::ClearScreen();
    ShowMenuRows(MenuBlock::ModemSummary, Subject);
    EXPECT_EQ(RowText(3), "E. Extra Parameters   : <none>");
}

TEST_F(ModemScreens, DescriptionCutAndEmptyEntryDropped) {
    const std::string forty = "A setup for the long cable to the attic";
    ASSERT_EQ(forty.size(), 39u);
    struct Case {
        std::string Keys;  // after the first Yes
        std::string Stored;
    };
    const Case cases[] = {
        {"Deathmatch at Ralf's\ry", "Deathmatch at Ralf's"},
        {forty + "!\ry", (forty + "!").substr(0, 35)},
        {"\r", "<New Configuration>"},   // empty: no question, nothing changed
        {"Never mind\r\r", "<New Configuration>"},
        // Characters outside ASCII arrive as code page 437 bytes: one byte each.
        {"Gr\x81\xe1" "e " + std::string(300, '\x81') + "\ry", "Gr\x81\xe1" "e " + std::string(29, '\x81')},
    };
    for (const Case& c : cases) {
        Fresh();
        SetupRecord expected = Subject;
        expected.Description.Assign(c.Stored);
        platform::ScriptKeys("y" + c.Keys);
        EditDescription(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        // Comparing whole records also shows that no entry ran over into ComPort.
        EXPECT_TRUE(SameBytes(Subject, expected)) << std::string(Subject.Description.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(RowText(1), "The description this Serial DOOM Setup has is currently:");
        EXPECT_EQ(RowText(2), "\"<New Configuration>\"");
        EXPECT_EQ(RowText(4), "Do you wish to change it? (y/N) N");
        EXPECT_EQ(RowText(6), "Please enter a new description below");
        if (c.Keys == "\r") {
            EXPECT_EQ(RowText(8), "");
            EXPECT_EQ(RowText(9), "");
        } else if (c.Keys.size() < 60) {
            EXPECT_EQ(RowText(9), "Is this new description OK? (y/N) N");
        }
    }
}

}  // namespace
