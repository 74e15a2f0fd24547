// SPDX-License-Identifier: GPL-2.0-or-later
// The WAD list on the in-memory screen: frame, list lines and their colours, the
// page prompts and the end marker, and the rule that makes a typed number a choice;
// hostile WAD file names, which the list passes over and runsel.bat never holds.
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "console.h"
#include "wadpicker_fixture.h"
#include "keyboard.h"
#include "wadlist.h"
#include "picker.h"

using namespace std::literals;

namespace {

using namespace wadpicker;

// Colour numbers of the PC text-mode palette. The two above 7 are bright colours, and the tests
// expect them only as foregrounds.
constexpr int Black = 0, Blue = 1, Red = 4, LightGrey = 7, Yellow = 14, White = 15;

// Queues the keys before the listing starts, because ListWads waits for them at its prompts. The
// result is NoExitStatus when the listing returned by itself; what it listed and chose is left in
// Picker and on the screen for the checks.
int RunListing(std::string_view keys) {
    platform::ScriptKeys(keys);
    return platform::RunCatchingExit([] { ListWads(Picker); });
}

// Starts a fresh run on the same directory.
void Restart() {
    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    // A choice left from the run before would otherwise pass for this run's, as when a case that
    // expects none follows one that chose.
    Picker.WadChosen = false;
    Picker.ChosenNumber = 0;
}

std::string Repeat(std::string_view text, int times) {
    std::string s;
    for (int i = 0; i < times; ++i) s += text;
    return s;
}

// The frame: title of 79 characters on row 2 and credit line of 80 on row 22, both
// white on blue; column 80 of row 2 keeps the colours the screen was cleared in.
void ExpectFrame(int clearedForeground, int clearedBackground) {
    // The title stops one column short of the edge, so column 80 is checked apart from it, below.
    EXPECT_EQ(Cells(1, 2, 79), std::string(TitleLine));
    EXPECT_EQ(RowText(22), std::string(CreditLine));
    for (int column = 1; column <= 79; ++column) {
        EXPECT_EQ(Foreground(column, 2), White) << column;
        EXPECT_EQ(Background(column, 2), Blue) << column;
    }
    for (int column = 1; column <= 80; ++column) {
        EXPECT_EQ(Foreground(column, 22), White) << column;
        EXPECT_EQ(Background(column, 22), Blue) << column;
    }
    EXPECT_EQ(platform::CellAt(80, 2).Char, ' ');
    // The title does not cover this cell, so it still shows which colours the page was cleared in:
    // light grey on black for the first page, yellow on black for a later one.
    EXPECT_EQ(Foreground(80, 2), clearedForeground);
    EXPECT_EQ(Background(80, 2), clearedBackground);
}

// The list line of number on row: "[n" and its tail to column 24, a blank, then the
// name in the red bar from column 26 to 46 (longer names to the right edge).
void ExpectListLine(int row, int number, std::string_view name, int clearedBackground) {
    SCOPED_TRACE(testing::Message() << "row " << row << " number " << number);
    // The number is padded to three places inside the brackets: 7 gives "[7  ] " and 100 gives
    // "[100] ". It may have at most three digits; with four the unsigned count of blanks would
    // wrap round.
    std::string number_text = "[" + std::to_string(number);
    std::string head = number_text + std::string(4 - number_text.size(), ' ') + "] ";
    EXPECT_EQ(Cells(20, row, 6), head);
    for (int column = 20; column <= 25; ++column) {
        EXPECT_EQ(Foreground(column, row), Yellow) << column;
        EXPECT_EQ(Background(column, row), Black) << column;
    }
    // The name starts at column 27, behind the bar's leading blank, which leaves 54 columns up to
    // column 80. A name of 5 characters gives a bar to column 46, one of 21 to column 47, one of
    // 54 or 70 to column 80.
    int shown = name.size() < 54 ? static_cast<int>(name.size()) : 54;
    int barEnd = 26 + (shown > 20 ? shown : 20);
    std::string bar = " " + std::string(name.substr(0, 54));
    // Fills the rest of the bar. "DOOM1" with its leading blank has 6 characters, and a bar to
    // column 46 has 21, so 15 blanks follow.
    bar += std::string(static_cast<std::size_t>(barEnd - 25) - bar.size(), ' ');
    EXPECT_EQ(Cells(26, row, barEnd - 25), bar);
    for (int column = 26; column <= barEnd; ++column) {
        EXPECT_EQ(Foreground(column, row), Yellow) << column;
        EXPECT_EQ(Background(column, row), Red) << column;
    }
    // A bar that reaches column 80 has no cell to its right to look at.
    if (barEnd < 80) {
        EXPECT_EQ(Background(barEnd + 1, row), clearedBackground);
        EXPECT_EQ(Cells(barEnd + 1, row, 80 - barEnd), std::string(80 - barEnd, ' '));
    }
    EXPECT_EQ(Cells(1, row, 19), std::string(19, ' '));
}

// Compares the characters only, not the colours, so it serves for pages cleared in any colours.
void ExpectBlankRows(int first, int last) {
    for (int row = first; row <= last; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << "row " << row;
}

// The prompt or end marker at (10, 20) in yellow on the given background, then
// the typed digits at column 40.
void ExpectPrompt(std::string_view text, int background, std::string_view digits) {
    EXPECT_EQ(Cells(10, 20, static_cast<int>(text.size())), std::string(text));
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
        EXPECT_EQ(Foreground(10 + i, 20), Yellow) << 10 + i;
        EXPECT_EQ(Background(10 + i, 20), background) << 10 + i;
    }
    // The extra blank proves that no further character was echoed; with no digits it proves that
    // column 40 itself is empty.
    EXPECT_EQ(Cells(40, 20, static_cast<int>(digits.size()) + 1), std::string(digits) + " ");
    for (int i = 0; i < static_cast<int>(digits.size()); ++i) {
        EXPECT_EQ(Foreground(40 + i, 20), Yellow);
        EXPECT_EQ(Background(40 + i, 20), background);
    }
}

using WadList = WadDirectoryTest;

TEST_F(WadList, OneFileOnePageWithEndMarker) {
    MakeFile("DOOM1.WAD");
    EXPECT_EQ(RunListing("1\r"), platform::NoExitStatus);
    ExpectFrame(LightGrey, Black);
    ExpectListLine(4, 1, "DOOM1", Black);
    ExpectBlankRows(5, 19);
    ExpectPrompt(EndMarker, Black, "1");
    EXPECT_TRUE(Picker.WadChosen);
    EXPECT_EQ(Picker.ChosenNumber, 1);
}

TEST_F(WadList, NamesOfEveryLengthKeepTheirCaseAndStayOnTheirRow) {
    // The lengths lie around the two limits of the bar: 19, 20 and 21 around its least width, 54
    // and 70 at and beyond the right edge.
    const std::string names[] = {"a", "MixedCase", std::string(19, 'n'), std::string(20, 'T'),
                                 std::string(21, 'u'), std::string(54, 'v'), std::string(70, 'L')};
    for (const std::string& name : names) MakeFile(name + ".Wad");
    EXPECT_EQ(RunListing("0\r"), platform::NoExitStatus);
    // Once the directory is exhausted, WadNumber is one past the last number listed, here 8. The
    // check is an ASSERT because the loop below reads the entries by number.
    ASSERT_EQ(Picker.WadNumber - 1, 7);
    int found = 0;
    for (int number = 1; number <= 7; ++number) {
        std::string_view name = Picker.WadNames[number].View();
        // The order of the directory is not assumed. The made names all differ, so a listed name
        // adds one at most.
        for (const std::string& made : names) found += (made == name);
        EXPECT_EQ(Picker.WadExtensions[number].View(), ".Wad"sv);
        ExpectListLine(3 + number, number, name, Black);
    }
    EXPECT_EQ(found, 7);
    ExpectBlankRows(11, 19);  // the long names wrapped nowhere
    ExpectBlankRows(21, 21);
    ExpectPrompt(EndMarker, Black, "0");
    EXPECT_FALSE(Picker.WadChosen);
}

// Fourteen lines are one short of a full page, so the end marker comes without a page prompt. The
// cases take both ends of the valid range, the numbers just outside it, an empty entry and three
// digits.
TEST_F(WadList, FourteenFilesChooseOneToFourteenOnly) {
    MakeWads(14);
    struct Case {
        std::string_view Keys;
        bool Chosen;
    } cases[] = {{"14\r", true}, {"1\r", true}, {"15\r", false}, {"0\r", false},
                 {"\r", false},  {"000", false}, {"999", false}};
    for (const Case& c : cases) {
        Restart();
        SCOPED_TRACE(std::string(c.Keys));
        EXPECT_EQ(RunListing(c.Keys), platform::NoExitStatus);
        EXPECT_EQ(Picker.WadChosen, c.Chosen);
        // A third digit ends the entry without Enter, so "000" and "999" must be used up just like
        // the entries that end in Enter.
        EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
        for (int number = 1; number <= 14; ++number)
            ExpectListLine(3 + number, number, Picker.WadNames[number].View(), Black);
        ExpectBlankRows(18, 19);
        // Without an Enter in the keys, find gives npos and substr keeps them all; for a lone
        // Enter the expected digits are empty.
        ExpectPrompt(EndMarker, Black, c.Keys.substr(0, c.Keys.find('\r')));
    }
}

// Fifteen lines fill rows 4 to 18. The page prompt then appears even though no file is left, and
// Enter there leads to a page without list lines.
TEST_F(WadList, FifteenFilesPromptThenFramedEmptyPageInYellowOnBlue) {
    MakeWads(15);
    EXPECT_EQ(RunListing("7\r"), platform::NoExitStatus);
    EXPECT_TRUE(Picker.WadChosen);
    EXPECT_EQ(Picker.ChosenNumber, 7);
    ExpectListLine(18, 15, Picker.WadNames[15].View(), Black);
    ExpectPrompt(PagePrompt, Black, "7");

    Restart();
    EXPECT_EQ(RunListing("15\r"), platform::NoExitStatus);  // the last line of the page chooses too
    EXPECT_TRUE(Picker.WadChosen);
    EXPECT_EQ(Picker.ChosenNumber, 15);
    ExpectPrompt(PagePrompt, Black, "15");

    for (std::string_view keys : {"\r15\r"sv, "\r16\r"sv}) {
        Restart();
        EXPECT_EQ(RunListing(keys), platform::NoExitStatus);
        EXPECT_EQ(Picker.WadChosen, keys == "\r15\r"sv);
        ExpectFrame(Yellow, Black);  // cleared in the prompt's colours
        ExpectBlankRows(3, 19);
        // With no list line on the page, the marker stands on the blue of the frame instead of
        // black. The digits are the two characters behind the first Enter.
        ExpectPrompt(EndMarker, Blue, keys.substr(1, 2));
    }
}

TEST_F(WadList, SixteenthFileOnRowFourOfPageTwo) {
    MakeWads(16);
    EXPECT_EQ(RunListing("\r0\r"), platform::NoExitStatus);
    EXPECT_FALSE(Picker.WadChosen);
    ExpectFrame(Yellow, Black);
    ExpectListLine(4, 16, Picker.WadNames[16].View(), Black);
    EXPECT_EQ(Foreground(1, 10), Yellow);  // a later page is cleared in yellow on black
    EXPECT_EQ(Background(1, 10), Black);
    ExpectBlankRows(5, 19);
    ExpectPrompt(EndMarker, Black, "0");
}

TEST_F(WadList, ThreeDigitNumbersFillTheBrackets) {
    MakeWads(105);
    // Six Enters pass numbers 1 to 90 at 15 a page and leave 91 to 105 on the seventh page. The
    // third digit of 100 ends the entry, so no Enter follows.
    EXPECT_EQ(RunListing(Repeat("\r", 6) + "100"), platform::NoExitStatus);
    EXPECT_TRUE(Picker.WadChosen);
    EXPECT_EQ(Picker.ChosenNumber, 100);
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    for (int number = 91; number <= 105; ++number) {
        ExpectListLine(number - 90 + 3, number, Picker.WadNames[number].View(), Black);
        EXPECT_EQ(platform::CellAt(24, number - 90 + 3).Char, ']');
    }
    // Spelled out by hand, so that the step from two to three digits does not rest on the padding
    // worked out in ExpectListLine.
    EXPECT_EQ(Cells(20, 12, 5), "[99 ]");
    EXPECT_EQ(Cells(20, 13, 5), "[100]");
    ExpectPrompt(PagePrompt, Black, "100");
}

TEST_F(WadList, PagePromptChoiceNamesAnEarlierPageAndStopsTheListing) {
    MakeWads(31);
    EXPECT_EQ(RunListing("\r5\r"), platform::NoExitStatus);
    EXPECT_TRUE(Picker.WadChosen);
    EXPECT_EQ(Picker.ChosenNumber, 5);
    // A choice at a page prompt leaves WadNumber at the last number listed, not one past it as at
    // the end of the directory.
    EXPECT_EQ(Picker.WadNumber, 30);
    EXPECT_EQ(Picker.WadNames[31].Size(), 0u);  // file 31 was never listed
    ExpectListLine(4, 16, Picker.WadNames[16].View(), Black);
    ExpectListLine(18, 30, Picker.WadNames[30].View(), Black);
    ExpectPrompt(PagePrompt, Black, "5");

    Restart();
    // The first Enter leaves page one. At the prompt of page two 31 is above the 30 listed, so it
    // acts like Enter, and the 0 answers the end marker of page three.
    EXPECT_EQ(RunListing("\r31\r0\r"), platform::NoExitStatus);  // 31 is not listed yet: next page
    EXPECT_FALSE(Picker.WadChosen);
    ExpectListLine(4, 31, Picker.WadNames[31].View(), Black);
    ExpectBlankRows(5, 19);
    ExpectPrompt(EndMarker, Black, "0");
}

TEST_F(WadList, ListEndsAfterNineHundredNinetyNine) {
    MakeWads(1003);
    // 66 pages of 15 hold 990 files, so the last page starts at 991 and 999 falls on row 12. The
    // end marker follows there although four files are left; 999 is the largest number that three
    // digits can enter.
    EXPECT_EQ(RunListing(Repeat("\r", 66) + "999"), platform::NoExitStatus);
    EXPECT_TRUE(Picker.WadChosen);
    EXPECT_EQ(Picker.ChosenNumber, 999);
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    ExpectListLine(4, 991, Picker.WadNames[991].View(), Black);
    ExpectListLine(12, 999, Picker.WadNames[999].View(), Black);
    ExpectBlankRows(13, 19);
    ExpectPrompt(EndMarker, Black, "999");
}

TEST_F(WadList, NoWadFilesOnlyFrameAndEndMarker) {
    // None of the three entries counts: one has another extension, one is a directory and one has
    // a name that starts with a dot. With nothing listed, even 1 is no choice.
    MakeFile("readme.txt");
    MakeDirectory("maps.wad");
    MakeFile(".hidden.wad");
    EXPECT_EQ(RunListing("1\r"), platform::NoExitStatus);
    EXPECT_FALSE(Picker.WadChosen);
    ExpectFrame(LightGrey, Black);
    ExpectBlankRows(3, 19);
    ExpectPrompt(EndMarker, Blue, "1");
}

TEST_F(WadList, NamesThatCouldChangeTheBatchFileArePassedOver) {
    const std::string listed[] = {"good", "ok_1-2.3+", "CAPS", std::string(240, 'x'), "X~1", "X#1",
                                  "{v2}'s`$@"};
    // "lpt1.x" becomes the file lpt1.x.wad: the device name is what stands before the first dot,
    // while the extension starts at the last. The names of 240 and 241 characters lie on either
    // side of the length limit.
    const std::string passed[] = {"two words", "semi;colon", "-warp", "@args", "pct%PATH%", "amp&",
                                  "back\\slash", "caf\xc3\xa9", std::string(241, 'y'), "star*", "what?",
                                  "CON", "nul", "Com3", "lpt1.x"};
    for (const std::string& name : listed) MakeFile(name + ".wad");
    for (const std::string& name : passed) MakeFile(name + ".wad");
    EXPECT_EQ(RunListing("0\r"), platform::NoExitStatus);
    const int count = static_cast<int>(std::size(listed));
    ASSERT_EQ(Picker.WadNumber - 1, count);
    // The row 3 + number holds only while the listed names fit on one page of 15.
    for (int number = 1; number <= count; ++number) {
        std::string name(Picker.WadNames[number].View());
        int matches = 0;
        for (const std::string& made : listed) matches += (made == name);
        EXPECT_EQ(matches, 1) << name;
        ExpectListLine(3 + number, number, name, Black);
    }
}

// Each byte in the middle of a name: letters, digits and the characters no DOS or
// Windows command interpreter reads specially on a batch line are listed; nothing
// else is (blanks, % & ^ ( ) ! < > | " ; , =, paths, wildcards, control bytes, bytes
// above 127).
TEST(ListableWad, NameCharacters) {
    const std::string_view plain = "_-.+~#$@{}'`";
    // The byte stands between "X" and "1" so that the rules for the first character and for device
    // names stay out of play; "-" and "@" pass here but not at the start.
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        // Where char is signed, bytes above 127 turn negative and miss these ranges. Byte 0 is not
        // found in plain either, since the view ends before the literal's terminator.
        const bool expected = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                              plain.find(c) != std::string_view::npos;
        EXPECT_EQ(ListableWad(std::string("X") + c + "1", ".WAD"), expected) << "byte " << byte;
    }
}

TEST(ListableWad, NameRules) {
    // Many refused names have an accepted neighbour that marks the limit of the rule: "@args" and
    // "X@", "CON" and "CONS", "COM1" and "COM0", "LPT1" and "LPT10".
    const struct {
        std::string NamePart;
        std::string Extension;
        bool Listed;
    } cases[] = {
        {"DOOM1", ".WAD", true},
        {"X~1", ".WAD", true},  // a short name that Windows made
        {"X#1", ".WAD", true},
        {"~X", ".wad", true},
        {"{MAP}'S", ".wad", true},
        {"X-", ".wad", true},
        {"X@", ".wad", true},
        {std::string(LongestWadName, 'a'), ".wad", true},
        {std::string(LongestWadName + 1, 'a'), ".wad", false},
        {"", ".wad", false},
        {"-file", ".wad", false},  // the game would take it for a switch
        {"@args", ".wad", false},  // the game would read the file as its arguments
        {"a b", ".wad", false},
        {"a/b", ".wad", false},
        {"a\rb", ".wad", false},
        {"a\x81", ".wad", false},
        {"ab", "", false},
        // DOS device names, in any case and with anything behind a ".", are devices to DOS
        {"CON", ".wad", false},
        {"con", ".WAD", false},
        {"Nul", ".wad", false},
        {"aux", ".wad", false},
        {"PRN", ".wad", false},
        {"COM1", ".wad", false},
        {"com9", ".wad", false},
        {"LPT1", ".wad", false},
        {"lpt9", ".wad", false},
        {"clock$", ".wad", false},
        {"con.old", ".wad", false},
        {"COM0", ".wad", true},  // no such device
        {"LPT10", ".wad", true},
        {"COM", ".wad", true},
        {"CONS", ".wad", true},
        {"XCON", ".wad", true},
        {"NUL_", ".wad", true},
        {"prn2", ".wad", true},
    };
    for (const auto& c : cases) EXPECT_EQ(ListableWad(c.NamePart, c.Extension), c.Listed) << c.NamePart;
}

}  // namespace

// ---- Hostile WAD file names: names that would change what runsel.bat does when a DOS
// command interpreter or a POSIX shell runs it (separators, substitutions, quotes,
// redirections, variables, line ends, leading dashes) and names the batch line
// cannot carry (bytes above 127, invalid UTF-8, very long names). The whole program
// runs in a directory holding all of them and one safe name: the list passes every
// hostile name over, the safe one is number 1 and chosen, and nothing of a hostile
// name ever reaches runsel.bat.
namespace {

using namespace wadpicker;

std::vector<std::string> HostileNames() {
    return {
        "a;touch CANARY.wad",
        "$(touch CANARY).wad",
        "`touch CANARY`.wad",
        "\"dquoted\".wad",
        "two words.wad",
        " leading.wad",
        "amp&del x.wad",
        "pipe|more.wad",
        "percent%PATH%.wad",
        "caret^&echo.wad",
        "-file.wad",
        "-warp 1 1.wad",
        "@response.wad",
        "semi;colon.wad",
        "line\nend.wad",
        "carriage\rreturn.wad",
        "high\x81\xe4.wad",
        "utf8\xc3\xa9.wad",
        "invalid\xc3\x28utf8.wad",
        "lone\xff.wad",
        std::string(250, 'L') + ".wad",
        ">redirect.wad",
        "<input.wad",
        "star*.wad",
        "what?.wad",
        "paren(1).wad",
        "back\\slash.wad",
        "excl!mark.wad",
        "equals=x.wad",
        "comma,x.wad",
        "tab\tx.wad",
        "esc\x1b[2J.wad",
    };
}

int RunAsMain(std::string_view keys) {
    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    platform::ScriptKeys(keys);
    platform::ScriptEndOfInput();
    return platform::RunCatchingExit([] {
        RunWadPicker();
        platform::ExitProgram(0);
    });
}

using HostileWads = WadDirectoryTest;

TEST_F(HostileWads, PassedOverAndNeverInTheBatchFile) {
    const std::vector<std::string> hostile = HostileNames();
    ASSERT_GE(hostile.size(), 20u);
    for (const std::string& name : hostile) MakeFile(name);
    MakeFile("SAFE_1-2.wad");
    // Every name was made as spelled (the oracle sees them all in the directory).
    ASSERT_EQ(DirectoryOrderWads().size(), hostile.size() + 1);

    struct Case {
        const char* Keys;
        std::string Batch;
    } cases[] = {
        {"1\r", "doom -file SAFE_1-2.wad\r\n"},  // the safe name is number 1, wherever the directory puts it
        {"2\r", ""},                             // nothing else is listed, so 2 is no choice
        {"33\r", ""},                            // nor any number a hostile name could have had
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        MakeFile("runsel.bat", "doom -file OLD.wad\r\n");
        EXPECT_EQ(RunAsMain(c.Keys), 0);
        EXPECT_EQ(FileBytes("runsel.bat"), c.Batch);
        EXPECT_EQ(Picker.WadNumber, 2);  // one file listed: the end marker came after it
        EXPECT_EQ(std::string(Picker.WadNames[1].View()), "SAFE_1-2");
    }
}

// The list itself: one line for the safe name on row 4, no line for any other.
TEST_F(HostileWads, OnlyTheSafeNameIsShown) {
    for (const std::string& name : HostileNames()) MakeFile(name);
    MakeFile("SAFE.wad");
    platform::ScriptKeys("0\r");
    ASSERT_EQ(platform::RunCatchingExit([] { ListWads(Picker); }), platform::NoExitStatus);
    EXPECT_EQ(Cells(20, 4, 12), "[1  ]  SAFE ");
    for (int row = 5; row <= 18; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(Cells(10, 20, 6), "<ENDE>");
}

}  // namespace
