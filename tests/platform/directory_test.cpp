// SPDX-License-Identifier: GPL-2.0-or-later
// Directory: pattern matching, the ordinary-file rule, order, directory parts,
// the fault switch and the path split.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include "directory.h"
#include "files.h"
#include "files/filefaults.h"
#include "files/namepattern.h"
#include "scratch_fixture.h"

namespace {

namespace fs = std::filesystem;
using platform::SearchRecord;

// Exercises the directory search, the pattern matcher, the existence check and the path splitter
// against real files in a scratch directory. The fixture makes small files and drains a search
// through FindFirst and FindNext, so a test can compare the whole list of names at once. Searches
// carry their state in a SearchRecord, whose Handle must be null once the search has ended, by
// exhaustion, by an error or by FindClose. The matcher and the splitter work on strings alone, so
// their tests are plain tables with no fixture.
class DirectoryTest : public hangartest::ScratchDirTest {
protected:
    // The temporary stream is destroyed at the end of the statement, so the one-byte file is
    // written and closed before a search can look for it.
    static void Touch(const std::string& name) { std::ofstream(name) << "x"; }
    // Every name the search delivers, in its order; checks that it ends closed.
    static std::vector<std::string> Found(const std::string& pattern) {
        std::vector<std::string> names;
        SearchRecord search;
        int status = platform::FindFirst(pattern, search);
        // A status of 0 means the record holds a match, so the name is copied out before FindNext
        // moves the same record on.
        while (status == 0) {
            names.push_back(search.Name);
            status = platform::FindNext(search);
        }
        EXPECT_NE(status, 0);
        EXPECT_EQ(search.Handle, nullptr);
        return names;
    }
};

TEST(MatchesPatternTest, StarAndQuestionMarkWithCaseIgnored) {
    struct Case {
        const char* pattern;
        const char* name;
        bool matches;
    };
    // A star may take any run, even an empty one, but the whole name must be used up: "*a*b" fits
    // "xaxxb" with the stars taking "x" and "xx", while "xaxxbc" leaves a "c" over and fails.
    const Case cases[] = {
        {"*.wad", "DOOM1.WAD", true},
        {"*.WAD", "mymap.wad", true},
        {"*.wad", "a.b.wad", true},  // "*" runs over dots
        {"*.wad", "doom.wad.bak", false},
        {"*.wad", "wad", false},
        {"*", "readme", true},
        {"*", "a.b.c", true},
        {"?.wad", "a.wad", true},
        {"?.wad", "ab.wad", false},
        {"?.wad", ".wad", false},
        {"d??m*.w?d", "DOOM2.WAD", true},
        {"*a*b", "xaxxb", true},
        {"*a*b", "xaxxbc", false},
        {"**.cfg", "x.cfg", true},
        {"quomel.cfg", "QUOMEL.CFG", true},
        {"quomel.cfg", "QUOMEL.CF", false},
        {"quomel.cf", "QUOMEL.CFG", false},
        {"*x", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaay", false},
        {"*.*", "noext", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::MatchesPattern(c.pattern, c.name), c.matches) << c.pattern << " vs " << c.name;
    }
}

TEST_F(DirectoryTest, OnlyOrdinaryFilesMatch) {
    Touch("a.wad");
    Touch("B.WAD");
    Touch(".hidden.wad");
    Touch("note.txt");
    Touch("ro.wad");
    // Clearing the write bits must not hide a file: read-only ones still count as ordinary.
    ASSERT_EQ(::chmod("ro.wad", 0444), 0);
    fs::create_directory("dir.wad");
    // Links are judged by their target: the one to a file is found, while the dangling one and the
    // one to a directory are not.
    fs::create_symlink("a.wad", "link.wad");
    fs::create_symlink("missing.wad", "broken.wad");
    fs::create_directory_symlink("dir.wad", "dirlink.wad");
    ASSERT_EQ(::mkfifo("pipe.wad", 0644), 0);

    std::vector<std::string> found = Found("*.wad");
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{"a.wad", "B.WAD", "ro.wad", "link.wad"}));
    // The set above folds duplicates, so the count is what shows that each file came once.
    EXPECT_EQ(found.size(), 4u);
    EXPECT_TRUE(Found(".hidden.wad").empty());
    EXPECT_TRUE(Found("dir.wad").empty());
    EXPECT_TRUE(Found("*.exe").empty());
}

TEST_F(DirectoryTest, FileExistsFindsOrdinaryFilesOnly) {
    Touch("DRV.EXE");
    Touch("RO.TXT");
    ASSERT_EQ(::chmod("RO.TXT", 0444), 0);
    Touch(".HIDDEN");
    Touch("lower.cfg");
    ASSERT_TRUE(fs::create_directory("SUBDIR"));
    Touch("SUBDIR/IN.TXT");

    // The name may hold wildcards and a directory part, and case is ignored: "D?V.*" finds DRV.EXE
    // and "LOWER.CFG" finds lower.cfg.
    const struct {
        const char* Name;
        bool Exists;
    } cases[] = {
        {"DRV.EXE", true},      {"RO.TXT", true},          {"*.EXE", true},          {"D?V.*", true},
        {"LOWER.CFG", true},    {"SUBDIR/IN.TXT", true},   {"SUBDIR", false},        {".HIDDEN", false},
        {"*.COM", false},       {"MISSING.TXT", false},    {"NODIR/DRV.EXE", false}, {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::FileExists(c.Name), c.Exists) << c.Name;
}

TEST_F(DirectoryTest, EntriesComeInDirectoryOrder) {
    // 37 and 60 share no factor, so the numbers 0 to 59 each come once, in the mixed order 0, 37,
    // 14, 51, 28 and so on. Creation order therefore differs from name order.
    for (int i = 0; i < 60; ++i) Touch("map" + std::to_string((i * 37) % 60) + ".wad");
    Touch("skip.txt");
    std::vector<std::string> expected;
    DIR* directory = ::opendir(".");
    ASSERT_NE(directory, nullptr);
    // The raw listing is the reference, so the directory must stay unchanged between this loop and
    // the search.
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        // The size test comes first because "." and ".." are shorter than the suffix: the unsigned
        // subtraction would wrap and substr would throw.
        if (name.size() > 4 && name.substr(name.size() - 4) == ".wad") expected.push_back(name);
    }
    ::closedir(directory);
    EXPECT_EQ(Found("*.WAD"), expected);
}

TEST_F(DirectoryTest, PlainNamesAndDirectoryParts) {
    Touch("QUOMEL.CFG");
    fs::create_directory("Games");
    Touch("Games/Map01.wad");
    Touch("Games/map02.WAD");

    SearchRecord search;
    ASSERT_EQ(platform::FindFirst("quomel.cfg", search), 0);
    EXPECT_STREQ(search.Name, "QUOMEL.CFG");  // as the directory spells it
    EXPECT_STREQ(search.Folder, ".");
    platform::FindClose(search);
    EXPECT_EQ(search.Handle, nullptr);
    platform::FindClose(search);  // harmless a second time

    std::vector<std::string> found = Found("Games/*.wad");
    EXPECT_EQ(std::set<std::string>(found.begin(), found.end()),
              (std::set<std::string>{"Map01.wad", "map02.WAD"}));
    ASSERT_EQ(platform::FindFirst("Games/map01.WAD", search), 0);
    EXPECT_STREQ(search.Folder, "Games/");
    // The pattern keeps the caller's spelling, unlike Name, which takes the directory's.
    EXPECT_STREQ(search.Pattern, "map01.WAD");
    platform::FindClose(search);

    // No match and a missing folder both give ENOENT, as does an empty pattern after the slash; a
    // file used as a folder gives ENOTDIR.
    EXPECT_EQ(platform::FindFirst("nothing.cfg", search), ENOENT);
    EXPECT_EQ(platform::FindFirst("nodir/*.wad", search), ENOENT);
    EXPECT_EQ(platform::FindFirst("QUOMEL.CFG/x", search), ENOTDIR);
    EXPECT_EQ(platform::FindFirst("Games/", search), ENOENT);
    EXPECT_EQ(search.Handle, nullptr);
}

TEST_F(DirectoryTest, FaultSwitchEndsTheSearch) {
    Touch("one.wad");
    Touch("two.wad");
    SearchRecord search;
    // The last argument lets one search operation through, so FindFirst succeeds and the error
    // lands on FindNext.
    platform::FailNextFileOperation(platform::FileOperation::Search, EIO, 1);
    ASSERT_EQ(platform::FindFirst("*.wad", search), 0);
    EXPECT_EQ(platform::FindNext(search), EIO);
    EXPECT_EQ(search.Handle, nullptr);
    EXPECT_EQ(platform::FindNext(search), ENOENT);  // a closed search stays at its end
    // The failed call and the one on the closed record count too.
    EXPECT_EQ(platform::FileOperationCount(platform::FileOperation::Search), 3);

    // With no count given, the very next operation fails, although one.wad exists.
    platform::FailNextFileOperation(platform::FileOperation::Search, EACCES);
    EXPECT_EQ(platform::FindFirst("one.wad", search), EACCES);
    EXPECT_EQ(search.Handle, nullptr);
}

TEST(SplitPathTest, FolderNameAndExtension) {
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
        const char* extension;
    };
    // The extension starts at the last dot after the last slash and keeps it, and the folder keeps
    // its slash, so the three parts joined give the path back. The dot in "dir.d/file" belongs to
    // the folder and starts no extension.
    const Case cases[] = {
        {"DOOM1.WAD", "", "DOOM1", ".WAD"},
        {"verylongmapname.wad", "", "verylongmapname", ".wad"},  // never cut to 8
        {"a.b.wad", "", "a.b", ".wad"},
        {"noext", "", "noext", ""},
        {"maps/e1.wad", "maps/", "e1", ".wad"},
        {"dir.d/file", "dir.d/", "file", ""},
        {"/x/y.", "/x/", "y", "."},
        {"", "", "", ""},
    };
    for (const Case& c : cases) {
        platform::LineText folder, name, extension;
        // Filled beforehand so that a part left unwritten shows up as "junk" where an empty one is
        // expected.
        folder.Assign("junk");
        name.Assign("junk");
        extension.Assign("junk");
        platform::SplitPath(c.path, folder, name, extension);
        EXPECT_EQ(folder.View(), c.folder) << c.path;
        EXPECT_EQ(name.View(), c.name) << c.path;
        EXPECT_EQ(extension.View(), c.extension) << c.path;
    }
}

}  // namespace
