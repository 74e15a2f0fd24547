// SPDX-License-Identifier: GPL-2.0-or-later
// The IWAD a chosen WAD is played with: what its directory says it needs, and where
// the IWAD is found.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "files/filefaults.h"
#include "../../tools/wadbuild.h"
#include "iwad.h"
#include "scratch_fixture.h"
#include "wadfile.h"

namespace {

using namespace wadfile;

using IwadNeedTest = hangartest::ScratchDirTest;

TEST_F(IwadNeedTest, TableOfFiles) {
    wadbuild::Wad counted;  // the directory holds a MAP01 behind the entries the header counts
    counted.Lumps = {wadbuild::MakeLump("E1M1"), wadbuild::MakeLump("MAP01")};
    counted.OverrideLumpCount = true;
    counted.LumpCount = 1;
    wadbuild::Wad negative = counted;  // no entry counted
    negative.LumpCount = -5;
    wadbuild::Wad lost;  // the directory lies past the end of the file
    lost.Lumps = {wadbuild::MakeLump("E1M1")};
    lost.OverrideDirectoryOffset = true;
    lost.DirectoryOffset = 1 << 20;

    const struct {
        const char* Name;
        wadbuild::Bytes Bytes;
        IwadNeed Expected;
    } cases[] = {
        {"iwad.wad", wadbuild::EmptyLumpsWad("IWAD", {"E1M1", "MAP01"}), IwadNeed::Itself},
        {"bare.wad", wadbuild::EmptyLumpsWad("IWAD", {}), IwadNeed::Itself},
        {"episode.wad", wadbuild::EmptyLumpsWad("PWAD", {"E2M3", "THINGS", "LINEDEFS"}), IwadNeed::Doom},
        {"lower.wad", wadbuild::EmptyLumpsWad("PWAD", {"e1m9"}), IwadNeed::Doom},  // case ignored, as the ports look up lumps
        {"sigil.wad", wadbuild::EmptyLumpsWad("PWAD", {"E5M1"}), IwadNeed::Doom},
        {"map.wad", wadbuild::EmptyLumpsWad("PWAD", {"DEHACKED", "MAP07", "THINGS"}), IwadNeed::Doom2},
        {"map99.wad", wadbuild::EmptyLumpsWad("PWAD", {"MAP99"}), IwadNeed::Doom2},
        {"both.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1", "MAP01"}), IwadNeed::None},
        {"none.wad", wadbuild::EmptyLumpsWad("PWAD", {"DEHACKED", "PLAYPAL"}), IwadNeed::None},
        {"empty.wad", wadbuild::EmptyLumpsWad("PWAD", {}), IwadNeed::None},
        {"nolevel.wad", wadbuild::EmptyLumpsWad("PWAD", {"E0M1", "E1M0", "E1M10", "MAP00", "MAP1", "MAP100", "EXMY", "MAPAB"}),
         IwadNeed::None},
        {"counted.wad", wadbuild::Build(counted), IwadNeed::Doom},
        {"negative.wad", wadbuild::Build(negative), IwadNeed::None},
        {"lost.wad", wadbuild::Build(lost), IwadNeed::None},
        {"other.wad", wadbuild::EmptyLumpsWad("ZWAD", {"E1M1"}), IwadNeed::None},
        {"short.wad", wadbuild::Bytes{'P', 'W', 'A', 'D', 1, 0, 0}, IwadNeed::None},
        {"zero.wad", wadbuild::Bytes{}, IwadNeed::None},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(wadbuild::WriteFile(c.Name, c.Bytes));
        EXPECT_EQ(ReadIwadNeed(c.Name), c.Expected) << c.Name;
    }
    EXPECT_EQ(ReadIwadNeed("missing.wad"), IwadNeed::None);
    std::filesystem::create_directory("folder.wad");
    EXPECT_EQ(ReadIwadNeed("folder.wad"), IwadNeed::None);
    // The name is resolved with case ignored, as runsel.bat's name may differ in case.
    EXPECT_EQ(ReadIwadNeed("EPISODE.WAD"), IwadNeed::Doom);
}

TEST_F(IwadNeedTest, FailedReadOfTheDirectoryIsNoAnswer) {
    wadbuild::Wad wad;  // the directory lies beyond the first buffer of the stream
    wad.Lumps = {wadbuild::MakeLump("MAP01"), wadbuild::MakeLump("THINGS", wadbuild::Bytes(40000, 0))};
    ASSERT_TRUE(wadbuild::WriteFile("map.wad", wadbuild::Build(wad)));
    EXPECT_EQ(ReadIwadNeed("map.wad"), IwadNeed::Doom2);
    platform::FailNextFileOperation(platform::FileOperation::Read, 5, 1);  // the header comes, the directory not
    EXPECT_EQ(ReadIwadNeed("map.wad"), IwadNeed::None);
}

// The search places, each with its own folder of the scratch directory.
class FindIwadTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* folder : {"cwd", "waddir", "path1", "path2", "system1", "system2"})
            std::filesystem::create_directory(folder);
        std::filesystem::current_path("cwd");
        ::setenv("DOOMWADDIR", (Scratch + "/waddir").c_str(), 1);
        ::setenv("DOOMWADPATH", ("::" + Scratch + "/nothere:" + Scratch + "/path1:" + Scratch + "/path2/").c_str(), 1);
    }
    void Put(const std::string& place, const std::string& name) {
        ASSERT_TRUE(wadbuild::WriteFile(Scratch + "/" + place + "/" + name, wadbuild::EmptyLumpsWad("IWAD", {})));
    }
    std::string Found(IwadNeed need) {
        const std::string system1 = Scratch + "/system1", system2 = Scratch + "/system2";
        const std::string_view folders[] = {system1, system2};
        LineText path;
        path.Clear();
        if (!FindIwad(need, folders, path)) return "<none>";
        return std::string(path.View());
    }
    hangartest::SavedVariable SavedDir{"DOOMWADDIR"};
    hangartest::SavedVariable SavedPath{"DOOMWADPATH"};
};

TEST_F(FindIwadTest, EachPlaceInTurnAndTheNamesInOrderWithin) {
    EXPECT_EQ(Found(IwadNeed::Doom), "<none>");
    EXPECT_EQ(Found(IwadNeed::Doom2), "<none>");
    Put("system2", "DOOM2.WAD");
    EXPECT_EQ(Found(IwadNeed::Doom2), Scratch + "/system2/DOOM2.WAD");
    EXPECT_EQ(Found(IwadNeed::Doom), "<none>");  // the other game's IWAD is never taken
    Put("system1", "Freedoom2.wad");
    EXPECT_EQ(Found(IwadNeed::Doom2), Scratch + "/system1/Freedoom2.wad");
    Put("path2", "plutonia.wad");
    EXPECT_EQ(Found(IwadNeed::Doom2), Scratch + "/path2/plutonia.wad");  // no second "/" after a folder ending in one
    Put("path1", "freedoom2.wad");
    EXPECT_EQ(Found(IwadNeed::Doom2), Scratch + "/path1/freedoom2.wad");
    Put("path1", "TNT.WAD");  // within a place the names' order decides
    EXPECT_EQ(Found(IwadNeed::Doom2), Scratch + "/path1/TNT.WAD");
    Put("waddir", "freedoom2.wad");
    EXPECT_EQ(Found(IwadNeed::Doom2), Scratch + "/waddir/freedoom2.wad");
    Put("cwd", "Doom2.Wad");
    EXPECT_EQ(Found(IwadNeed::Doom2), "Doom2.Wad");  // the current directory: the name alone

    Put("system1", "freedoom1.wad");
    EXPECT_EQ(Found(IwadNeed::Doom), Scratch + "/system1/freedoom1.wad");
    Put("waddir", "DOOM1.WAD");
    EXPECT_EQ(Found(IwadNeed::Doom), Scratch + "/waddir/DOOM1.WAD");
    Put("waddir", "doom.wad");
    EXPECT_EQ(Found(IwadNeed::Doom), Scratch + "/waddir/doom.wad");

    EXPECT_EQ(Found(IwadNeed::None), "<none>");
    EXPECT_EQ(Found(IwadNeed::Itself), "<none>");
}

TEST_F(FindIwadTest, OnlyRegularFilesCountAndUnsetVariablesAreSkipped) {
    std::filesystem::create_directory(Scratch + "/waddir/doom2.wad");
    Put("system2", "tnt.wad");
    EXPECT_EQ(Found(IwadNeed::Doom2), Scratch + "/system2/tnt.wad");
    ::unsetenv("DOOMWADDIR");
    ::setenv("DOOMWADPATH", "", 1);
    Put("path1", "doom2.wad");  // no longer searched
    EXPECT_EQ(Found(IwadNeed::Doom2), Scratch + "/system2/tnt.wad");
}

}  // namespace
