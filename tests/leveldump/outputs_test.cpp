// SPDX-License-Identifier: GPL-2.0-or-later
// The dump directory's outputs under the one rule: an earlier run's go at the start,
// so a run that ends early leaves no mix of two levels; an old output that cannot be
// removed is named; a dump directory that cannot be made is the one report.
#include <algorithm>
#include <map>

#include "files/filefaults.h"
#include "lumplook_fixture.h"
#include "textlevel.h"

namespace lumplooktest {
namespace {

wadbuild::Bytes DoomLevelWad() {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
    return wadbuild::Build(wad);
}

// The names of the dump directory's files.
std::vector<std::string> DumpListing() {
    std::vector<std::string> names;
    if (!fs::exists("dump")) return names;
    for (const auto& entry : fs::directory_iterator("dump")) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// After a DOOM-format level's run, a text-format level's run broken at each look at
// the break in turn: dump/ then holds the text level's finished textmap.txt or
// nothing, never the other level's .lev files or pictures. The TEXTMAP of some 4 MB,
// with a grammar error near its end, makes the parse look at the break a few times:
// a break there ends the run before the parse says anything.
TEST_F(LumplookTest, ARunEndedByABreakLeavesNoOutputOfTheRunBefore) {
    std::string textmap = "namespace = \"doom\";\n";
    while (textmap.size() < (std::size_t{4} << 20))
        textmap += "vertex { x = 1; y = 2; }\nlinedef { v1 = 0; v2 = 1; blocking = true; }\n";
    textmap += "thing { x = 5 y = 5; }\n";
    wadbuild::Wad text;
    wadbuild::AddTextmapLevel(text, "E1M1", textmap);
    const wadbuild::Bytes textWad = wadbuild::Build(text);
    const wadbuild::Bytes doomWad = DoomLevelWad();
    ASSERT_TRUE(wadbuild::WriteFile("text.wad", textWad));
    const std::string grammarLine =
        "dump/textmap.txt: line " + std::to_string(std::count(textmap.begin(), textmap.end(), '\n')) +
        " is not in the UDMF grammar: the picture leaves out what it spoils\n";

    std::map<std::string, std::string> doomFiles;
    int inParse = 0, check = 1;
    for (;; ++check) {
        ::unsetenv("LUMPLOOK_WAD");
        PutWad(doomWad);
        ASSERT_EQ(Run({"E1M1"}).Status, 0);
        ASSERT_TRUE(DumpExists("overview.svg") && DumpExists("things.lev"));
        if (doomFiles.empty())
            for (const std::string& name : DumpListing()) doomFiles[name] = Dump(name);
        ASSERT_EQ(::setenv("LUMPLOOK_WAD", "text.wad", 1), 0);
        platform::RaiseBreakAtCheckForTests(check);
        const RunResult r = Run({"E1M1"});
        if (r.Status == 0) break;  // past the last look at the break
        ASSERT_EQ(r.Status, 255) << check;
        const std::vector<std::string> listing = DumpListing();
        if (listing.empty()) {
            EXPECT_EQ(r.Err, "") << check;  // cut in textmap.txt, which is removed
            continue;
        }
        EXPECT_EQ(std::count(listing.begin(), listing.end(), "textmap.txt"), 1) << check;
        EXPECT_TRUE(Dump("textmap.txt") == textmap) << check;
        // After the parse, this run's own pictures and level files (a break during them,
        // or at the wait): none is the run before's.
        for (const std::string& name : listing)
            if (name != "textmap.txt") EXPECT_FALSE(Dump(name) == doomFiles[name]) << check << ": " << name << " of the run before";
        if (r.Err.empty()) ++inParse;
        else EXPECT_EQ(r.Err, grammarLine) << check << ": a break after the parse; its line said before";
    }
    platform::RaiseBreakAtCheckForTests(0);
    EXPECT_GE(inParse, 4) << "the parse of 4 MB looks at the break every megabyte";
}

// An old output that this run does not write and cannot remove (a read-only
// textmap.txt beside a DOOM-format level's files, a read-only map.png beside a level
// without vertexes, which paints none) is named, and the run says so in its status;
// the outputs it writes are written.
TEST_F(LumplookTest, AnOldOutputThatCannotBeRemovedIsNamed) {
    struct Case {
        const char* Name;
        wadbuild::Level Level;
    };
    const Case cases[] = {{"textmap.txt", wadbuild::SampleLevel()}, {"map.png", wadbuild::Level{}}};
    for (const Case& c : cases) {
        fs::remove_all("dump");
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", c.Level);
        PutWad(wadbuild::Build(wad));
        fs::create_directories("dump");
        const std::string path = std::string("dump/") + c.Name;
        std::ofstream(path, std::ios::binary) << "old";
        fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
        const RunResult r = Run({"E1M1"});
        EXPECT_EQ(r.Status, 4) << c.Name;
        EXPECT_EQ(r.Out, FoundLines("E1M1")) << c.Name;
        EXPECT_EQ(r.Err, path + ": Permission denied\n") << c.Name;
        for (const std::string& name : DumpNames()) EXPECT_TRUE(DumpExists(name)) << c.Name << " " << name;
        EXPECT_TRUE(DumpExists("overview.png")) << c.Name;
        fs::permissions(path, fs::perms::owner_all);
    }
}

// A dump directory that cannot be made (a working directory the user cannot write):
// mkdir's cause once, no file reported one by one, the run goes on to its end.
TEST_F(LumplookTest, ADumpDirectoryThatCannotBeMadeIsTheOneReport) {
    PutWad(DoomLevelWad());
    platform::FailNextFileOperation(platform::FileOperation::MakeDirectory, EACCES);
    const RunResult r = Run({"E1M1"});
    platform::ClearFileFaults();
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, "dump: Permission denied\n");
    EXPECT_EQ(r.KeysLeft, 0u);  // the picture is still shown until a key
    EXPECT_FALSE(fs::exists("dump"));
}

}  // namespace
}  // namespace lumplooktest
