// The modem settings screens and the description editor on the in-memory console
// with scripted keys: the summary block, the COM port and connection pickers, and
// the three text editors with their cuts, refusals and confirmations.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "files.h"
#include "keyboard.h"
#include "modemscreens.h"
#include "store.h"

namespace {

namespace fs = std::filesystem;

const std::string Up("\0H", 2);
const std::string Down("\0P", 2);
const std::string Left("\0K", 2);
const std::string Right("\0M", 2);
const std::string F1("\0;", 2);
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

bool SameRecord(const SetupRecord& a, const SetupRecord& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

SetupRecord Subject;

// Each test runs on a fresh in-memory console inside its own scratch directory,
// with the default setup.
class ModemScreens : public ::testing::Test {
protected:
    void SetUp() override {
        Fresh();
        previous = fs::current_path();
        char pattern[] = "/tmp/modemscreens-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        scratch = pattern;
        fs::current_path(scratch);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(scratch);
    }
    static void Fresh() {
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        NewSetup(Subject);
    }
    static void Touch(const fs::path& name) {
        std::ofstream out(name, std::ios::binary);
        ASSERT_TRUE(out.good()) << name;
    }
    fs::path previous;
    fs::path scratch;
};

TEST_F(ModemScreens, SummaryOfTheDefaultSetup) {
    ShowModemSummary(Subject);
    const std::vector<std::string> expected = {
        "C. Communications Port: 2",
        "S. DOOM Serial Driver : SERSETUP.EXE",
        "E. Extra Parameters   : <none>",
        "T. Connection Type    : Answer Call",
        "",
        "Q. Quit to Main Menu",
        "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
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
        ShowModemSummary(Subject);
        EXPECT_EQ(Row(1), "C. Communications Port: 7");
        EXPECT_EQ(Row(3), "E. Extra Parameters   : -nodes 2");
        EXPECT_EQ(Row(4), c.Line);
        EXPECT_EQ(Row(5), "");
        EXPECT_EQ(Row(6), "Q. Quit to Main Menu");
    }
    // "Call " keeps its blank even with nothing after it.
    EXPECT_EQ(platform::CellAt(25, 4).Char, ' ');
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
        {Right + Right + "\r", 3, 48},
        {Left + "\r", 4, 50},                // wraps from 1 to 4
        {Repeat(Right, 4) + "\r", 1, 44},    // and from 4 to 1
        {"5 0a" + Up + Down + F1 + Right + "\r", 2, 46},  // unknown keys are ignored
    };
    for (const Case& c : cases) {
        Fresh();
        SetupRecord expected = Subject;
        expected.ComPort = c.ComPort;
        platform::ScriptKeys(c.Keys);
        PickComPort(Subject);
        SCOPED_TRACE(testing::PrintToString(c.Keys));
        EXPECT_TRUE(SameRecord(Subject, expected)) << "ComPort " << int(Subject.ComPort);
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(Row(1), "COM2 is currently selected");
        EXPECT_EQ(Row(2), "");
        EXPECT_EQ(Row(3).substr(0, 53), "Please enter the COM port you wish to use (1,2,3,4): ");
        for (int port = 1; port <= 4; ++port) {
            int column = 42 + 2 * port;
            EXPECT_EQ(platform::CellAt(column, 3).Char, '0' + port);
            EXPECT_EQ(platform::CellAt(column, 3).Attr, column == c.HighlightColumn ? Highlight : Normal)
                << "column " << column;
        }
        EXPECT_EQ(platform::CellAt(54, 3).Char, '0' + (c.HighlightColumn - 42) / 2);  // the echo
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
        {Up + "\r", AlreadyConnected, "OLD NUMBER", 6},
        {"x" + Left + Down + "\r", AnswerCall, "OLD NUMBER", 4},
        // C asks for the number every time; the first 20 characters are kept.
        {"c555-0199\r", DialOut, "555-0199", 3},
        {"C1234567890123456789012345\r", DialOut, "12345678901234567890", 3},
        {Down + Down + "\r\r", DialOut, "", 5},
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
        EXPECT_TRUE(SameRecord(Subject, expected))
            << int(Subject.Connection) << " " << std::string(Subject.DialNumber.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        for (int row = 3; row <= 6; ++row) {
            EXPECT_EQ(platform::CellAt(1, row).Attr, row == c.HighlightRow ? Highlight : Normal) << "row " << row;
        }
        if (c.Connection == DialOut) {
            EXPECT_EQ(Row(9).substr(0, 32), "Enter Number to Dial (Required):");
        } else {
            EXPECT_EQ(Row(9), "");
        }
    }
    const std::vector<std::string> expected = {
        "Serial Connection Types", std::string(23, '\xC4'),
        "A. Null Modem", "B. Answer Call", "C. Dial a Number", "D. Already Connected", "",
    };
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(Row(static_cast<int>(i) + 1), expected[i]) << "row " << i + 1;
    EXPECT_EQ(Row(8), "Please choose a connection type: A");
}

TEST_F(ModemScreens, DriverTakenOnlyWhenThatExactFileIsFound) {
    Touch("SERSETUP.EXE");
    Touch("NEWDRV.EXE");
    fs::create_directory("drivers");
    Touch("drivers/LONGDRIVER.EXE");
    struct Case {
        std::string Entry;
        std::string Stored;  // the driver afterwards; SERSETUP.EXE when refused
        bool Refused;
    };
    const Case cases[] = {
        {"NEWDRV.EXE", "NEWDRV.EXE", false},
        {"newdrv.exe", "newdrv.exe", false},   // names are found with case ignored
        {"SERSETUP", "SERSETUP.EXE", true},    // no such file without its extension
        {"drivers/LONGDRIVER.EXE", "drivers/LONG", false},  // found, then cut to 12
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
        EXPECT_TRUE(SameRecord(Subject, expected)) << std::string(Subject.SerialDriver.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);  // no pause unless refused
        EXPECT_EQ(Row(1), "Your current DOOM Serial Driver is: \"SERSETUP.EXE\"");
        EXPECT_EQ(Row(5), "Please enter a new Serial Driver Filename below (remember .EXE!)");
        EXPECT_EQ(Row(6), Trim(": " + c.Entry));
        if (c.Refused) {
            EXPECT_EQ(Row(7), "");
            EXPECT_EQ(Row(8), "The file \"" + c.Entry + "\" does not exist in the current dir");
            EXPECT_EQ(Row(9), "Press any key to continue...");
        } else {
            EXPECT_EQ(Row(8), "");
        }
    }
}

TEST_F(ModemScreens, DriverScreenAnsweredNoMakesNoFileTest) {
    SetupRecord expected = Subject;
    int searches = platform::FileOperationCount(platform::FileOperation::Search);
    platform::ScriptKeys("n");
    EditSerialDriver(Subject);
    EXPECT_TRUE(SameRecord(Subject, expected));
    EXPECT_EQ(platform::FileOperationCount(platform::FileOperation::Search), searches);
    EXPECT_EQ(Row(3), "Do you want to change it? (y/N) N");
    EXPECT_EQ(Row(4), "");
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
        EXPECT_TRUE(SameRecord(Subject, expected)) << std::string(Subject.ExtraArgs.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(Row(1), "QUOMEL will also pass along the following parameters to SERSETUP.EXE:");
        EXPECT_EQ(Row(2), "\"-left\"");
        EXPECT_EQ(Row(4), "Do you wish to enter new extra parameters? (y/N) N");
        EXPECT_EQ(Row(6), "Please enter the extra parameters below");
    }
    // Cleared parameters show as two quotes side by side, and "<none>" in the summary.
    Fresh();
    platform::ScriptKeys("n");
    EditExtraArgs(Subject);
    EXPECT_EQ(Row(2), "\"\"");
    platform::ClearScreen();
    ShowModemSummary(Subject);
    EXPECT_EQ(Row(3), "E. Extra Parameters   : <none>");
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
        EXPECT_TRUE(SameRecord(Subject, expected)) << std::string(Subject.Description.View());
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        EXPECT_EQ(Row(1), "The description this Serial DOOM Setup has is currently:");
        EXPECT_EQ(Row(2), "\"<New Configuration>\"");
        EXPECT_EQ(Row(4), "Do you wish to change it? (y/N) N");
        EXPECT_EQ(Row(6), "Please enter a new description below");
        if (c.Keys == "\r") {
            EXPECT_EQ(Row(8), "");
            EXPECT_EQ(Row(9), "");
        } else if (c.Keys.size() < 60) {
            EXPECT_EQ(Row(9), "Is this new description OK? (y/N) N");
        }
    }
}

}  // namespace
