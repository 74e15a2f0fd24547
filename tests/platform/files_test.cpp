// SPDX-License-Identifier: GPL-2.0-or-later
// Files: codes, positions, append, rename, names with case ignored, the fault
// switch and the I/O error stop.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "files.h"
#include "files/filefaults.h"
#include "scratch_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::FileAccess;
using platform::FileHandle;
using platform::FileOperation;

// Each test runs in a fresh directory under /tmp, removed afterwards.
class FilesTest : public hangartest::ScratchDirTest {
protected:
    static void Put(const std::string& name, const std::string& bytes) {
        std::ofstream out(name, std::ios::binary);
        out << bytes;
    }
    static std::string Get(const std::string& name) {
        std::ifstream in(name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

TEST_F(FilesTest, FailedOpensGiveTheSystemCodes) {
    fs::create_directory("maps");
    Put("ro.cfg", "x");
    struct Case {
        const char* what;
        int (*run)();
        int code;
    };
    static FileHandle file;
    const Case cases[] = {
        {"open missing", [] { return platform::OpenFile(file, "nothere.cfg", FileAccess::Read); }, ENOENT},
        {"append missing", [] { return platform::AppendFile(file, "nothere.txt"); }, ENOENT},
        {"open directory to read", [] { return platform::OpenFile(file, "maps", FileAccess::Read); }, EISDIR},
        {"open directory to write", [] { return platform::OpenFile(file, "MAPS", FileAccess::ReadWrite); }, EISDIR},
        {"create over directory", [] { return platform::CreateFile(file, "maps"); }, EISDIR},
        {"append to directory", [] { return platform::AppendFile(file, "maps"); }, EISDIR},
        {"create in missing directory", [] { return platform::CreateFile(file, "nodir/a.txt"); }, ENOENT},
        {"empty name", [] { return platform::OpenFile(file, "", FileAccess::Read); }, ENOENT},
        {"delete missing", [] { return platform::DeleteFile("gone.txt"); }, ENOENT},
        {"rename missing", [] { return platform::RenameFile("gone.txt", "b.txt"); }, ENOENT},
        {"make existing directory", [] { return platform::MakeDirectory("maps"); }, EEXIST},
    };
    for (const Case& c : cases) {
        file.Descriptor = 99;
        EXPECT_EQ(c.run(), c.code) << c.what;
        if (std::strncmp(c.what, "open", 4) == 0 || std::strncmp(c.what, "create", 6) == 0 ||
            std::strncmp(c.what, "append", 6) == 0) {
            EXPECT_EQ(file.Descriptor, -1) << c.what;
        }
    }
    EXPECT_STREQ(platform::ErrorText(EACCES), "Permission denied");
    EXPECT_STREQ(platform::ErrorText(platform::ErrorReadPastEnd), "Read past end of file");
    EXPECT_STREQ(platform::ErrorText(platform::ErrorDiskWrite), "Disk write error");
}

TEST_F(FilesTest, ShortReadGives100WithTheBytesThatCame) {
    Put("short.bin", "abc");
    FileHandle file;
    ASSERT_EQ(platform::OpenFile(file, "short.bin", FileAccess::Read), 0);
    char buffer[8] = {};
    EXPECT_EQ(platform::ReadBytes(file, buffer, 5), platform::ErrorReadPastEnd);
    EXPECT_STREQ(buffer, "abc");
    std::size_t got = 7;
    EXPECT_EQ(platform::ReadSome(file, buffer, 4, got), 0);
    EXPECT_EQ(got, 0u);  // the end of the file is no error for ReadSome
    EXPECT_EQ(platform::CloseFile(file), 0);
    EXPECT_EQ(file.Descriptor, -1);
    EXPECT_EQ(platform::CloseFile(file), EBADF);
}

TEST_F(FilesTest, FullDiskGives101) {
    FileHandle file;
    ASSERT_EQ(platform::OpenFile(file, "/dev/full", FileAccess::ReadWrite), 0);
    EXPECT_EQ(platform::WriteBytes(file, "data", 4), platform::ErrorDiskWrite);
    EXPECT_EQ(platform::CloseFile(file), 0);
}

TEST_F(FilesTest, SeekPositionAndSizeByRecords) {
    FileHandle file;
    ASSERT_EQ(platform::CreateFile(file, "RECORDS.DAT"), 0);
    for (char c = 'a'; c < 'a' + 10; ++c) {
        char record[4] = {c, c, c, c};
        ASSERT_EQ(platform::WriteBytes(file, record, sizeof(record)), 0);
    }
    std::int64_t size = -1, position = -1;
    EXPECT_EQ(platform::FileSize(file, size), 0);
    EXPECT_EQ(size, 40);
    EXPECT_EQ(platform::SeekRecord(file, 3, 4), 0);
    EXPECT_EQ(platform::FilePosition(file, position), 0);
    EXPECT_EQ(position, 12);
    char record[4];
    ASSERT_EQ(platform::ReadBytes(file, record, 4), 0);
    EXPECT_EQ(std::string(record, 4), "dddd");
    // A record written in place changes only that record.
    ASSERT_EQ(platform::SeekRecord(file, 9, 4), 0);
    ASSERT_EQ(platform::WriteBytes(file, "ZZZZ", 4), 0);
    // Behind the end a read gets nothing: a read past the end.
    ASSERT_EQ(platform::SeekFile(file, 40), 0);
    EXPECT_EQ(platform::ReadBytes(file, record, 1), platform::ErrorReadPastEnd);
    EXPECT_EQ(platform::SeekFile(file, -1), EINVAL);
    EXPECT_EQ(platform::SeekRecord(file, -1, 4), EINVAL);
    ASSERT_EQ(platform::CloseFile(file), 0);
    EXPECT_EQ(Get("RECORDS.DAT"), "aaaabbbbccccddddeeeeffffgggghhhhiiiiZZZZ");
}

TEST_F(FilesTest, CreateTruncatesAndAppendWritesAtTheEnd) {
    Put("runsel.bat", "old content that must go");
    FileHandle file;
    ASSERT_EQ(platform::CreateFile(file, "RUNSEL.BAT"), 0);  // the existing file, case ignored
    ASSERT_EQ(platform::CloseFile(file), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator{}), 1);
    EXPECT_EQ(Get("runsel.bat"), "");
    ASSERT_EQ(platform::AppendFile(file, "runsel.bat"), 0);
    ASSERT_EQ(platform::WriteBytes(file, "doom", 4), 0);
    ASSERT_EQ(platform::CloseFile(file), 0);
    ASSERT_EQ(platform::AppendFile(file, "Runsel.Bat"), 0);
    ASSERT_EQ(platform::SeekFile(file, 0), 0);  // appending ignores the position
    ASSERT_EQ(platform::WriteBytes(file, " -file X.wad\r\n", 14), 0);
    ASSERT_EQ(platform::CloseFile(file), 0);
    EXPECT_EQ(Get("runsel.bat"), "doom -file X.wad\r\n");
}

TEST_F(FilesTest, RenameReplacesAnExistingTarget) {
    Put("new.cfg", "new");
    Put("old.cfg", "old");
    EXPECT_EQ(platform::RenameFile("NEW.CFG", "old.cfg"), 0);
    EXPECT_FALSE(fs::exists("new.cfg"));
    EXPECT_EQ(Get("old.cfg"), "new");
    // A target of another case that exists is the same file: it is replaced, not doubled.
    Put("third.cfg", "third");
    EXPECT_EQ(platform::RenameFile("third.cfg", "OLD.CFG"), 0);
    EXPECT_EQ(Get("old.cfg"), "third");
    EXPECT_FALSE(fs::exists("OLD.CFG"));
    // Renaming a file to its own name in another case changes the case.
    EXPECT_EQ(platform::RenameFile("old.cfg", "OLD.CFG"), 0);
    EXPECT_EQ(Get("OLD.CFG"), "third");
    EXPECT_FALSE(fs::exists("old.cfg"));
}

// A file without its owner's write bit is read-only, as DOS's attribute made it:
// every way of writing, replacing or removing it gives 13 and leaves it as it was,
// also for root, who passes every access test. Reading it is fine.
TEST_F(FilesTest, ReadOnlyFilesAreNeverWrittenReplacedOrDeleted) {
    Put("ro.cfg", "keep");
    Put("other.cfg", "other");
    ASSERT_EQ(::chmod("ro.cfg", 0444), 0);
    static FileHandle file;
    struct Case {
        const char* what;
        int (*run)();
    };
    const Case cases[] = {
        {"open to write", [] { return platform::OpenFile(file, "RO.CFG", FileAccess::ReadWrite); }},
        {"create (truncate)", [] { return platform::CreateFile(file, "ro.cfg"); }},
        {"append", [] { return platform::AppendFile(file, "ro.cfg"); }},
        {"delete", [] { return platform::DeleteFile("Ro.Cfg"); }},
        {"rename onto", [] { return platform::RenameFile("other.cfg", "ro.cfg"); }},
    };
    file.Descriptor = 99;
    for (const Case& c : cases) {
        EXPECT_EQ(c.run(), EACCES) << c.what;
        EXPECT_EQ(Get("ro.cfg"), "keep") << c.what;
    }
    EXPECT_EQ(file.Descriptor, -1);  // no refused open leaves a descriptor
    EXPECT_EQ(Get("other.cfg"), "other");
    ASSERT_EQ(platform::OpenFile(file, "ro.cfg", FileAccess::Read), 0);
    EXPECT_EQ(platform::CloseFile(file), 0);
}

// A create or an append never goes through a link, so no file outside the directory is
// made or changed; a delete removes the link itself. An open to read or to change an
// existing file follows the link (DOOM1.WAD may be a link to the WAD in use).
TEST_F(FilesTest, LinksAreNeverWrittenThroughByCreateOrAppend) {
    fs::create_directory("outside");
    Put("outside/kept.txt", "kept");
    ASSERT_EQ(::symlink("outside/kept.txt", "link.txt"), 0);
    ASSERT_EQ(::symlink("outside/new.txt", "dangling.txt"), 0);
    FileHandle file;
    EXPECT_EQ(platform::CreateFile(file, "link.txt"), ELOOP);
    EXPECT_EQ(platform::CreateFile(file, "DANGLING.TXT"), ELOOP);
    EXPECT_EQ(platform::AppendFile(file, "link.txt"), ELOOP);
    EXPECT_EQ(Get("outside/kept.txt"), "kept");
    EXPECT_FALSE(fs::exists("outside/new.txt"));
    ASSERT_EQ(platform::OpenFile(file, "link.txt", FileAccess::Read), 0);
    EXPECT_EQ(platform::CloseFile(file), 0);
    EXPECT_EQ(platform::DeleteFile("link.txt"), 0);
    EXPECT_EQ(platform::DeleteFile("dangling.txt"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status("link.txt")));
    EXPECT_FALSE(fs::exists(fs::symlink_status("dangling.txt")));
    EXPECT_EQ(Get("outside/kept.txt"), "kept");
}

// CreateNewFile takes a name no entry holds: files and links of the pattern that are
// there already stay as they are, and each call makes a file of its own.
TEST_F(FilesTest, CreateNewFileNeverReusesAnEntry) {
    FileHandle first;
    FileHandle second;
    ASSERT_EQ(platform::CreateNewFile(first, "TMP-", ".$$$"), 0);
    ASSERT_EQ(platform::CreateNewFile(second, "TMP-", ".$$$"), 0);
    const std::string a = first.Name;
    const std::string b = second.Name;
    EXPECT_NE(a, b);
    EXPECT_EQ(a.size(), std::string("TMP-XXXXXX.$$$").size());
    EXPECT_EQ(a.rfind("TMP-", 0), 0u);
    EXPECT_EQ(a.substr(a.size() - 4), ".$$$");
    ASSERT_EQ(platform::WriteBytes(first, "one", 3), 0);
    ASSERT_EQ(platform::CloseFile(first), 0);
    ASSERT_EQ(platform::CloseFile(second), 0);
    EXPECT_EQ(Get(a), "one");
    EXPECT_EQ(Get(b), "");
    EXPECT_EQ(std::distance(fs::directory_iterator("."), fs::directory_iterator{}), 2);
}

TEST_F(FilesTest, NamesResolveWithCaseIgnoredButDirectoriesAsSpelled) {
    Put("doom1.wad", "IWAD");
    fs::create_directory("Maps");
    Put("Maps/e1m1.lev", "lev");
    FileHandle file;
    char head[4];
    ASSERT_EQ(platform::OpenFile(file, "DOOM1.WAD", FileAccess::Read), 0);
    ASSERT_EQ(platform::ReadBytes(file, head, 4), 0);
    EXPECT_EQ(std::string(head, 4), "IWAD");
    EXPECT_STREQ(file.Name, "DOOM1.WAD");  // reports use the name the program gave
    ASSERT_EQ(platform::CloseFile(file), 0);

    EXPECT_EQ(platform::OpenFile(file, "Maps/E1M1.LEV", FileAccess::Read), 0);
    EXPECT_EQ(platform::CloseFile(file), 0);
    EXPECT_EQ(platform::OpenFile(file, "maps/e1m1.lev", FileAccess::Read), ENOENT);

    // A new file keeps the name as given.
    ASSERT_EQ(platform::CreateFile(file, "QUOMEL.CFG"), 0);
    ASSERT_EQ(platform::CloseFile(file), 0);
    EXPECT_TRUE(fs::exists("QUOMEL.CFG"));
    EXPECT_EQ(platform::DeleteFile("quomel.cfg"), 0);
    EXPECT_FALSE(fs::exists("QUOMEL.CFG"));
}

TEST_F(FilesTest, WildcardsInANameAreOrdinaryCharacters) {
    Put("a1.wad", "a");
    Put("b2.wad", "b");
    FileHandle file;
    EXPECT_EQ(platform::OpenFile(file, "*.wad", FileAccess::Read), ENOENT);
    EXPECT_EQ(platform::OpenFile(file, "a?.wad", FileAccess::Read), ENOENT);
    EXPECT_EQ(platform::DeleteFile("*.wad"), ENOENT);
    ASSERT_EQ(platform::CreateFile(file, "*.wad"), 0);
    ASSERT_EQ(platform::WriteBytes(file, "star", 4), 0);
    ASSERT_EQ(platform::CloseFile(file), 0);
    EXPECT_EQ(Get("*.wad"), "star");
    EXPECT_EQ(Get("a1.wad"), "a");
    EXPECT_EQ(platform::DeleteFile("*.WAD"), 0);
    EXPECT_FALSE(fs::exists("*.wad"));
    EXPECT_TRUE(fs::exists("a1.wad"));
    EXPECT_TRUE(fs::exists("b2.wad"));
}

TEST_F(FilesTest, FaultSwitchFailsTheOperationAfterSkip) {
    FileHandle file;
    ASSERT_EQ(platform::CreateFile(file, "out.txt"), 0);
    platform::FailNextFileOperation(FileOperation::Write, platform::ErrorDiskWrite, 2);
    EXPECT_EQ(platform::WriteBytes(file, "1", 1), 0);
    EXPECT_EQ(platform::WriteBytes(file, "2", 1), 0);
    EXPECT_EQ(platform::WriteBytes(file, "3", 1), platform::ErrorDiskWrite);
    EXPECT_EQ(platform::WriteBytes(file, "4", 1), 0);  // one fault only
    EXPECT_EQ(platform::FileOperationCount(FileOperation::Write), 4);
    EXPECT_EQ(platform::FileOperationCount(FileOperation::Read), 0);

    // A faulted close still gives the descriptor back.
    int descriptor = file.Descriptor;
    platform::FailNextFileOperation(FileOperation::Close, platform::ErrorDiskWrite);
    EXPECT_EQ(platform::CloseFile(file), platform::ErrorDiskWrite);
    EXPECT_EQ(file.Descriptor, -1);
    EXPECT_EQ(::fcntl(descriptor, F_GETFD), -1);
    EXPECT_EQ(Get("out.txt"), "124");  // the faulted write wrote nothing

    // Permission refused, as root never sees it from the system.
    platform::FailNextFileOperation(FileOperation::Open, EACCES);
    EXPECT_EQ(platform::OpenFile(file, "out.txt", FileAccess::ReadWrite), EACCES);
    EXPECT_EQ(file.Descriptor, -1);
    ASSERT_EQ(platform::OpenFile(file, "out.txt", FileAccess::ReadWrite), 0);
    ASSERT_EQ(platform::CloseFile(file), 0);

    // Kinds are separate, and clearing drops a pending fault and the counts.
    platform::FailNextFileOperation(FileOperation::Delete, EACCES);
    platform::FailNextFileOperation(FileOperation::Rename, EACCES);
    EXPECT_EQ(platform::RenameFile("out.txt", "moved.txt"), EACCES);
    EXPECT_TRUE(fs::exists("out.txt"));
    platform::ClearFileFaults();
    EXPECT_EQ(platform::FileOperationCount(FileOperation::Write), 0);
    EXPECT_EQ(platform::DeleteFile("out.txt"), 0);
}

void StopOnConfig() {
    platform::IoCheck(0, "never reported");
    platform::IoCheck(EACCES, "QUOMEL.CFG");
    ADD_FAILURE() << "IoCheck returned after a failure";
}
void CheckSucceeds() { platform::IoCheck(0, "QUOMEL.CFG"); }

TEST_F(FilesTest, IoErrorStopReportsOneLineAndExitsWithTheCode) {
    platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
    EXPECT_EQ(platform::RunCatchingExit(CheckSucceeds), platform::NoExitStatus);
    EXPECT_STREQ(platform::LastStopReport(), "");

    platform::GotoXY(1, 5);
    EXPECT_EQ(platform::RunCatchingExit(StopOnConfig), EACCES);
    const char* expected = "QUOMEL: I/O error 13 (Permission denied) on QUOMEL.CFG";
    EXPECT_STREQ(platform::LastStopReport(), expected);
    char row[200];
    platform::RowUtf8(5, row, sizeof(row));
    EXPECT_STREQ(row, expected);
    EXPECT_EQ(platform::WhereY(), 6);  // the line is ended
    EXPECT_TRUE(platform::TerminalRestored());

    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    EXPECT_EQ(platform::RunCatchingExit([] { platform::IoErrorStop(platform::ErrorDiskWrite, "runsel.bat"); }),
              platform::ErrorDiskWrite);
    EXPECT_STREQ(platform::LastStopReport(), "wadpicker: I/O error 101 (Disk write error) on runsel.bat");

    // Behind a prompt the report starts on the next line (here the last row, whose
    // line end then scrolls both up by one).
    platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
    platform::GotoXY(1, 24);
    platform::WriteText("Pick configuration to Load (Q to abort): ");
    EXPECT_EQ(platform::RunCatchingExit(StopOnConfig), EACCES);
    platform::RowUtf8(23, row, sizeof(row));
    EXPECT_STREQ(row, "Pick configuration to Load (Q to abort):");
    platform::RowUtf8(24, row, sizeof(row));
    EXPECT_STREQ(row, expected);
}

}  // namespace
