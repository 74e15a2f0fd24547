// SPDX-License-Identifier: GPL-2.0-or-later
// runsel.bat and the whole run: its bytes after a choice and without one, the I/O
// error stops, the write-error message, the break and the final clear.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <filesystem>
#include <string>
#include <string_view>

#include "batchfile.h"
#include "console.h"
#include "files.h"
#include "files/filefaults.h"
#include "wadpicker_fixture.h"
#include "keyboard.h"
#include "picker.h"
#include "wadlist.h"

using namespace std::literals;

namespace {

using namespace wadpicker;

// Returns NoExitStatus when RunWadPicker simply returns, and the exit status when the program ends
// itself, as with 13 for a file that cannot be deleted. The console is not restarted here, so a
// test that runs the program more than once calls StartConsoleForTests before each run.
int RunProgram(std::string_view keys) {
    platform::ScriptKeys(keys);
    return platform::RunCatchingExit([] { RunWadPicker(); });
}

// Rows and columns count from 1. The first wrong cell ends this helper through ASSERT_EQ, so a
// screen that was not cleared gives one message and not one for each cell; the calling test still
// goes on.
void ExpectClearedScreen() {
    for (int row = 1; row <= platform::ScreenRows; ++row)
        for (int column = 1; column <= platform::ScreenColumns; ++column) {
            platform::ScreenCell cell = platform::CellAt(column, row);
            ASSERT_EQ(cell.Char, ' ') << column << "," << row;
            ASSERT_EQ(cell.Attr, 7) << column << "," << row;  // light grey on black
        }
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 1);
}

using BatchFile = WadDirectoryTest;

bool WriteWholeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    return static_cast<bool>(out);
}

// A missing file reads as an empty string here, so a caller that must tell the two apart checks
// for existence as well.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(BatchFile, ChosenDoom1WadGivesTwentyTwoBytes) {
    for (const char* name : {"DOOM1.WAD", "E1.wad", "E2.wad", "E3.wad", "E4.wad"}) MakeFile(name);
    std::vector<std::string> order = DirectoryOrderWads();
    // The directory decides the order of the names, so the number to type is looked up. The list
    // counts from 1: at index 2 the keys are "3" and Enter.
    int number = static_cast<int>(std::find(order.begin(), order.end(), "DOOM1.WAD") - order.begin()) + 1;
    ASSERT_EQ(order.size(), 5u);
    EXPECT_EQ(RunProgram(std::to_string(number) + "\r"), platform::NoExitStatus);
    EXPECT_EQ(FileBytes("runsel.bat"), "doom -file DOOM1.WAD\r\n");
    // "doom -file " is 11 bytes, DOOM1.WAD is 9, and the carriage return and line feed make 22.
    EXPECT_EQ(FileBytes("runsel.bat").size(), 22u);
    ExpectClearedScreen();
}

TEST_F(BatchFile, ListedInDirectoryOrderAndNumberNamesThatFile) {
    MakeWads(9);
    std::vector<std::string> order = DirectoryOrderWads();
    ASSERT_EQ(order.size(), 9u);
    for (int number = 1; number <= 9; ++number) {
        // The keys, the cursor and the colours of the last run must not reach the next one, so
        // each number gets a fresh console.
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        EXPECT_EQ(RunProgram(std::to_string(number) + "\r"), platform::NoExitStatus);
        EXPECT_EQ(FileBytes("runsel.bat"), "doom -file " + order[number - 1] + "\r\n") << number;
    }
}

TEST_F(BatchFile, LineCarriesTheExtensionTheFileHas) {
    struct Case {
        std::string_view File;
        std::string_view Line;
    } cases[] = {
        {"x.wad", "doom -file x.wad\r\n"},
        {"Y.WAD", "doom -file Y.WAD\r\n"},
        {"Mixed.Wad", "doom -file Mixed.Wad\r\n"},
        {"map.v2.wad", "doom -file map.v2.wad\r\n"},
    };
    for (const Case& c : cases) {
        // The WAD of the case before has to go, or the directory would hold two and "1" might name
        // the wrong one.
        ClearDirectory();
        MakeFile(std::string(c.File));
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        EXPECT_EQ(RunProgram("1\r"), platform::NoExitStatus);
        EXPECT_EQ(FileBytes("runsel.bat"), std::string(c.Line));
    }
}

TEST_F(BatchFile, TwoSpellingsEachNameThemselves) {
    MakeFile("Y.WAD");
    MakeFile("Y.wad");
    std::vector<std::string> order = DirectoryOrderWads();
    // The two spellings are two files only where the file system tells case apart; elsewhere the
    // second MakeFile would meet the first file and the count would stop the test here.
    ASSERT_EQ(order.size(), 2u);
    for (int number = 1; number <= 2; ++number) {
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        EXPECT_EQ(RunProgram(std::to_string(number) + "\r"), platform::NoExitStatus);
        EXPECT_EQ(FileBytes("runsel.bat"), "doom -file " + order[number - 1] + "\r\n");
    }
}

TEST_F(BatchFile, UsualExtensionWhereThatNameIsTheChosenFile) {
    // A second name for the same file, as a file system that ignores case gives
    // every spelling: the line then reads ".wad", as the DOS program wrote it.
    MakeFile("CASE.WAD");
    // The hard link makes both names lead to one and the same file, unlike the two separate files
    // of the test above. Either number must therefore give the same line.
    std::filesystem::create_hard_link(Scratch + "/CASE.WAD", Scratch + "/CASE.wad");
    std::vector<std::string> order = DirectoryOrderWads();
    ASSERT_EQ(order.size(), 2u);
    for (int number = 1; number <= 2; ++number) {
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        EXPECT_EQ(RunProgram(std::to_string(number) + "\r"), platform::NoExitStatus);
        EXPECT_EQ(FileBytes("runsel.bat"), "doom -file CASE.wad\r\n") << order[number - 1];
    }
}

// The longest allowed name must come through uncut: the line is then LongestWadName + 17 bytes, 11
// before the name, 4 for ".wad" and 2 for the line end.
TEST_F(BatchFile, LongestNameFitsTheLine) {
    std::string name(LongestWadName, 'q');
    MakeFile(name + ".wad");
    EXPECT_EQ(RunProgram("1\r"), platform::NoExitStatus);
    EXPECT_EQ(FileBytes("runsel.bat"), "doom -file " + name + ".wad\r\n");
}

TEST_F(BatchFile, NoChoiceLeavesAnEmptyFile) {
    struct Case {
        std::string_view OldName;  // "" for no old file
        // With one WAD in the list, 0 lies below the range, a bare Enter gives no number, 2 is the
        // first number past the end and 99 is far past it.
        std::string_view Keys;
    } cases[] = {{"", "0\r"}, {"runsel.bat", "\r"}, {"RUNSEL.BAT", "2\r"}, {"runsel.bat", "99\r"}};
    MakeFile("ONLY.WAD");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.OldName) + " " + std::string(c.Keys));
        // Only the lower-case name is removed between cases. An old RUNSEL.BAT must be deleted by
        // the run itself, which the "<missing>" check below proves; otherwise both spellings would
        // stand side by side.
        std::filesystem::remove(Scratch + "/runsel.bat");
        if (!c.OldName.empty()) MakeFile(std::string(c.OldName), "doom -file OLD.wad\r\n");
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        EXPECT_EQ(RunProgram(c.Keys), platform::NoExitStatus);
        EXPECT_EQ(FileBytes("runsel.bat"), "");
        EXPECT_EQ(FileBytes("RUNSEL.BAT"), "<missing>");
        ExpectClearedScreen();
    }
}

TEST_F(BatchFile, EmptyDirectoryEndsWithAnEmptyFileAndAClearInLightGreyOnBlack) {
    // The end marker leaves yellow on blue here; the final clear must not keep it.
    EXPECT_EQ(RunProgram("1\r"), platform::NoExitStatus);
    EXPECT_EQ(FileBytes("runsel.bat"), "");
    ExpectClearedScreen();
}

// The new line is 18 bytes and the old file 500, so a file written over without being emptied
// first would still end in z's.
TEST_F(BatchFile, ChoiceReplacesAnOldLongerFile) {
    MakeFile("A.wad");
    MakeFile("runsel.bat", std::string(500, 'z'));
    EXPECT_EQ(RunProgram("1\r"), platform::NoExitStatus);
    EXPECT_EQ(FileBytes("runsel.bat"), "doom -file A.wad\r\n");
}

TEST_F(BatchFile, FailedFileOperationsStopWithTheirCode) {
    struct Case {
        platform::FileOperation Operation;
        // Serves twice: as the error the faulty operation reports and as the exit status the run
        // must end with.
        int Code;
        // How many operations of that kind succeed before one fails. For Close, 0 hits the close
        // of the newly made empty file and 1 hits the close after the line was appended.
        int Skip;
        std::string_view Keys;
    } cases[] = {
        {platform::FileOperation::Delete, 13, 0, "1\r"},   // the old file cannot be deleted
        {platform::FileOperation::Create, 30, 0, "1\r"},   // read-only file system
        {platform::FileOperation::Close, 5, 0, "0\r"},     // the close of the empty file
        {platform::FileOperation::Write, 101, 0, "1\r"},   // the line does not reach the disk
        {platform::FileOperation::Close, 101, 1, "1\r"},   // a full disk shows at the close
    };
    MakeFile("A.wad");
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "operation " << static_cast<int>(c.Operation) << " code " << c.Code);
        // Made again for each case, because an earlier run may have left the file empty, missing
        // or with a whole line in it.
        MakeFile("runsel.bat", "old");
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        platform::FailNextFileOperation(c.Operation, c.Code, c.Skip);
        EXPECT_EQ(RunProgram(c.Keys), c.Code);
        EXPECT_TRUE(platform::TerminalRestored());
        EXPECT_NE(std::string(platform::LastStopReport()).find("runsel.bat"), std::string::npos)
            << platform::LastStopReport();
        EXPECT_NE(std::string(platform::LastStopReport()).find(std::to_string(c.Code)), std::string::npos);
        EXPECT_NE(RowText(2).find("Namen der Wad-Files"), std::string::npos);  // no final clear
        // Drops a fault that never came up, so that it cannot hit the next case.
        platform::ClearFileFaults();
    }
}

// The system's own error number becomes the exit status, and the heading still on row 2 shows that
// the run stopped before the final clear.
TEST_F(BatchFile, DirectoryNamedRunselBatStopsWithIsADirectory) {
    MakeFile("A.wad");
    MakeDirectory("runsel.bat");
    EXPECT_EQ(RunProgram("1\r"), 21);  // EISDIR
    EXPECT_NE(RowText(2).find("Namen der Wad-Files"), std::string::npos);
}

// runsel.bat as a link: the delete removes the link, the new file is made in the
// directory, and nothing outside it is created or changed. A read-only runsel.bat
// (no write bit for its owner) is kept, and the run stops with 13, as under DOS,
// also when the test runs as root.
TEST_F(BatchFile, LinksAreReplacedAndReadOnlyFilesKept) {
    // mkdtemp writes the real name over the X's, so this must be an array that can be changed and
    // not a pointer to a literal.
    char outsidePattern[] = "/tmp/hangar-outside-XXXXXX";
    ASSERT_NE(mkdtemp(outsidePattern), nullptr);
    const std::string outside = outsidePattern;
    const std::string target = outside + "/target.bat";
    struct Case {
        const char* What;
        bool LinkToTarget;  // runsel.bat is a link to target (else a plain file)
        bool TargetExists;
        bool ReadOnly;      // runsel.bat is a plain file of mode 0444
        int Status;
    } cases[] = {
        {"dangling link", true, false, false, platform::NoExitStatus},
        {"link to a file outside", true, true, false, platform::NoExitStatus},
        {"read-only file", false, false, true, 13},
    };
    MakeFile("A.wad");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // Removing a link takes away the link and not its target, so the target is removed
        // separately. Without that, a target left by one case could turn a dangling link into a
        // live one.
        std::filesystem::remove("runsel.bat");
        std::filesystem::remove(target);
        if (c.TargetExists) {
            ASSERT_TRUE(WriteWholeFile(target, "keep"));
        }
        if (c.LinkToTarget) {
            ASSERT_EQ(symlink(target.c_str(), "runsel.bat"), 0);
        }
        if (c.ReadOnly) {
            MakeFile("runsel.bat", "old");
            // The mode is set after the text is written. On POSIX, deleting a file asks for write
            // permission on its directory and not on the file, so mode 0444 alone would not make a
            // delete fail.
            ASSERT_EQ(chmod("runsel.bat", 0444), 0);
        }
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        EXPECT_EQ(RunProgram("1\r"), c.Status);
        // For the dangling link this must stay false: opening the link to create the file would
        // have made the target outside the directory.
        EXPECT_EQ(std::filesystem::exists(target), c.TargetExists);
        if (c.TargetExists) {
            EXPECT_EQ(ReadWholeFile(target), "keep");
        }
        EXPECT_FALSE(std::filesystem::is_symlink("runsel.bat"));
        if (c.ReadOnly) {
            EXPECT_EQ(FileBytes("runsel.bat"), "old");
            EXPECT_EQ(std::string(platform::LastStopReport()),
                      "wadpicker: I/O error 13 (Permission denied) on runsel.bat");
        } else {
            EXPECT_EQ(FileBytes("runsel.bat"), "doom -file A.wad\r\n");
        }
    }
    std::filesystem::remove_all(outside);
}

TEST_F(BatchFile, AppendOpenFailureShowsTheMessageAndEndsNormally) {
    MakeFile("A.wad");
    // The two steps are called directly, without the rest of RunWadPicker, so that the message can
    // be read before the final clear removes it.
    platform::FailNextFileOperation(platform::FileOperation::Append, 13);
    platform::ScriptKeys("1\r");
    EXPECT_EQ(platform::RunCatchingExit([] {
                  ListWads(Picker);
                  WriteBatchFile(Picker);
              }),
              platform::NoExitStatus);
    // \x81 is the u umlaut in the DOS code page. The literal is split after it because the b and f
    // that follow are hex digits and would otherwise be read as part of the escape.
    EXPECT_EQ(Cells(3, 20, 36), "Schreibfehler     Bitte  \x81" "berpr\x81" "fen!");
    char utf8[200];
    platform::RowUtf8(20, utf8, sizeof utf8);
    // Column 3 is byte offset 2. The message fills 36 cells, but each of its two umlauts takes two
    // bytes in UTF-8, hence 38.
    EXPECT_EQ(std::string(utf8).substr(2, 38), "Schreibfehler     Bitte  überprüfen!");
    EXPECT_EQ(Foreground(3, 20), 14);  // the current colours: the prompt's yellow on black
    EXPECT_EQ(Background(3, 20), 0);
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 21);
    // The empty file was created and closed before the append open was tried, so it remains.
    EXPECT_EQ(FileBytes("runsel.bat"), "");

    // The final clear wipes the screen's message: it stays on standard error, written
    // once the screen has ended, with the reason.
    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    platform::FailNextFileOperation(platform::FileOperation::Append, 13);
    // Capturing has to begin before the run, since the message goes to standard error during it,
    // after the screen has ended.
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunProgram("1\r"), platform::NoExitStatus);  // the program goes on to exit 0
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "wadpicker: Schreibfehler     Bitte  überprüfen! (runsel.bat: Permission denied)\n");
    EXPECT_TRUE(platform::TerminalRestored());
    EXPECT_EQ(FileBytes("runsel.bat"), "");
    ExpectClearedScreen();
}

TEST_F(BatchFile, BreakLeavesTheOldFileAndEndsWith255) {
    MakeFile("A.wad");
    MakeFile("runsel.bat", "doom -file OLD.wad\r\n");
    platform::ScriptKeys("1\r");
    // The break is already pending when the program starts, so the run ends before the old file is
    // deleted, although the keys name a valid choice.
    platform::RaiseBreakForTests();
    EXPECT_EQ(platform::RunCatchingExit([] { RunWadPicker(); }), 255);
    EXPECT_TRUE(platform::TerminalRestored());
    EXPECT_EQ(FileBytes("runsel.bat"), "doom -file OLD.wad\r\n");
    bool caretShown = false;
    // The row where ^C appears depends on the cursor at the time of the break, so all rows are
    // searched.
    for (int row = 1; row <= platform::ScreenRows; ++row) caretShown |= RowText(row).find("^C") != std::string::npos;
    EXPECT_TRUE(caretShown);
}

}  // namespace
