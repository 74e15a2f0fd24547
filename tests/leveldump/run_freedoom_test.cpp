// SPDX-License-Identifier: GPL-2.0-or-later
// Every ExMy level of Freedoom's freedoom1.wad and every MAPnn level of its
// freedoom2.wad (when the Debian package freedoom is installed): a complete run,
// each table's count from its lump size, one line per record in each file.
#include <algorithm>

#include "lumplook_fixture.h"

namespace lumplooktest {
namespace {

const char* const FreedoomWad = "/usr/share/games/doom/freedoom1.wad";
const char* const Freedoom2Wad = "/usr/share/games/doom/freedoom2.wad";

struct DirectoryEntry {
    std::int32_t Offset, Size;
    std::string Name;
};

std::vector<DirectoryEntry> ReadDirectory(const std::string& bytes) {
    std::vector<DirectoryEntry> entries;
    auto at = [&bytes](std::size_t i) { return leveldump::Signed32(reinterpret_cast<const std::uint8_t*>(&bytes[i])); };
    const std::size_t count = static_cast<std::size_t>(at(4)), directory = static_cast<std::size_t>(at(8));
    for (std::size_t e = 0; e < count; ++e) {
        const std::size_t p = directory + 16 * e;
        std::string name(&bytes[p + 8], 8);
        name = name.substr(0, name.find('\0'));
        entries.push_back({at(p), at(p + 4), name});
    }
    return entries;
}

std::size_t Lines(const std::string& text) { return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')); }

class FreedoomTest : public LumplookTest {
protected:
    // Runs every level of the WAD whose name the filter takes, with the WAD name the
    // found line shows, and checks each table and file against the lump sizes.
    // Returns the count of levels run.
    static int DumpEveryLevel(const char* wad, const std::string& shownName, bool (*isLevel)(const std::string&));
};

int FreedoomTest::DumpEveryLevel(const char* wad, const std::string& shownName, bool (*isLevel)(const std::string&)) {
    const std::vector<DirectoryEntry> directory = ReadDirectory(ReadWhole(wad));
    const std::size_t commentLines[] = {1, 3, 3, 0, 2, 0, 2, 2};
    const std::size_t linesPerRecord[] = {1, 1, 1, 1, 1, 1, 2, 1};
    int levels = 0;
    for (std::size_t e = 0; e + 10 < directory.size(); ++e) {
        const std::string& name = directory[e].Name;
        if (!isLevel(name)) continue;
        ++levels;
        const RunResult r = Run({name});
        EXPECT_EQ(r.Status, 0) << name;
        EXPECT_EQ(r.Out, OpeningLines() + leveldump::CreditLine + shownName + ":" + name +
                             "\nMaking Directory DUMP\nDump written!\n");
        EXPECT_EQ(r.Err, "") << name;
        for (int t = 0; t < leveldump::RecordLumpCount; ++t) {
            const DirectoryEntry& lump = directory[e + 1 + static_cast<std::size_t>(t)];
            const std::uint32_t records = static_cast<std::uint32_t>(lump.Size) / leveldump::RecordSizes[t];
            EXPECT_EQ(leveldump::Level.Tables[t].Count, records) << name << " " << lump.Name;
            EXPECT_EQ(Lines(ReadWhole("dump/" + DumpNames()[static_cast<std::size_t>(t)])),
                      commentLines[t] + linesPerRecord[t] * records)
                << name << " " << lump.Name;
        }
        const DirectoryEntry& blockmap = directory[e + 10];
        EXPECT_EQ(blockmap.Name, "BLOCKMAP");
        EXPECT_EQ(leveldump::BlockmapWords.Count, static_cast<std::uint32_t>(blockmap.Size + 1) / 2) << name;
        EXPECT_EQ(Lines(ReadWhole("dump/blockm.lev")), 3 + (leveldump::BlockmapWords.Words[4] - 4u)) << name;
        EXPECT_TRUE(fs::exists("dump/overview.png")) << name;
        if (::testing::Test::HasFailure()) break;  // one level's report is enough
    }
    return levels;
}

TEST_F(FreedoomTest, EveryFreedoomLevelDumpsWholly) {
    if (!fs::exists(FreedoomWad)) GTEST_SKIP() << "freedoom is not installed";
    fs::create_symlink(FreedoomWad, "DOOM1.WAD");
    const auto isLevel = [](const std::string& name) { return name.size() == 4 && name[0] == 'E' && name[2] == 'M'; };
    EXPECT_EQ(DumpEveryLevel(FreedoomWad, "DOOM1.WAD", isLevel), 36);
}

// Freedoom's DOOM II WAD through LUMPLOOK_WAD: MAP01 to MAP32.
TEST_F(FreedoomTest, EveryFreedoom2LevelDumpsWhollyThroughTheVariable) {
    if (!fs::exists(Freedoom2Wad)) GTEST_SKIP() << "freedoom is not installed";
    ASSERT_EQ(::setenv("LUMPLOOK_WAD", Freedoom2Wad, 1), 0);
    const auto isLevel = [](const std::string& name) { return name.size() == 5 && name.rfind("MAP", 0) == 0; };
    EXPECT_EQ(DumpEveryLevel(Freedoom2Wad, Freedoom2Wad, isLevel), 32);
    EXPECT_FALSE(fs::exists("DOOM1.WAD"));
}

}  // namespace
}  // namespace lumplooktest
