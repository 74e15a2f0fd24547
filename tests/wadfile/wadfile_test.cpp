// SPDX-License-Identifier: GPL-2.0-or-later
// The WAD format as the library reads it: the level names of the two games, a
// directory walked entry by entry with its lumps read back, the broken headers whose
// directory holds nothing to read, and the walk's bounds and its look at the break.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "../../tools/wadbuild.h"
#include "console.h"
#include "scratch_fixture.h"
#include "wadfile.h"

namespace {

using namespace wadfile;

TEST(WadLevelNames, EachGameHasItsOwnForm) {
    const struct {
        const char* Name;
        bool Episode;
        bool Map;
    } cases[] = {
        {"E1M1", true, false},  {"E9M9", true, false},   {"E0M1", false, false}, {"E1M0", false, false},
        {"E1M10", false, false}, {"e1m1", false, false}, {"EXMY", false, false}, {"MAP01", false, true},
        {"MAP99", false, true},  {"MAP00", false, false}, {"MAP1", false, false}, {"MAP100", false, false},
        {"MAPAB", false, false}, {"map01", false, false}, {"", false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsEpisodeLevelName(c.Name), c.Episode) << c.Name;
        EXPECT_EQ(IsMapLevelName(c.Name), c.Map) << c.Name;
    }
}

// The stream is 32 KB: one for the tests, as the programs keep one in module state.
WadStream Stream;

using WadFileTest = hangartest::ScratchDirTest;

// Every entry in order, with its offset, size and name (eight characters have no NUL),
// and each lump's bytes read back: a short one through the buffer, one larger than the
// buffer straight into place.
TEST_F(WadFileTest, TheDirectoryIsWalkedEntryByEntryAndItsLumpsReadBack) {
    wadbuild::Bytes large(40000);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::uint8_t>(i * 7);
    wadbuild::Wad wad;
    wad.Identification = "IWAD";
    wad.Lumps = {wadbuild::MakeLump("E1M1", {1, 2, 3}), wadbuild::MakeLump("ABCDEFGH", large),
                 wadbuild::MakeLump("THINGS")};
    ASSERT_TRUE(wadbuild::WriteFile("DOOM.WAD", wadbuild::Build(wad)));

    ASSERT_EQ(OpenWad(Stream, "DOOM.WAD"), 0);
    WadHeader header;
    ASSERT_TRUE(StartDirectory(Stream, header));
    EXPECT_TRUE(IsIwad(header));
    EXPECT_EQ(StartWalk(Stream, header.LumpCount).Left, 3);
    std::vector<LumpEntry> entries;
    for (LumpEntry entry; ReadLumpEntry(Stream, entry);) entries.push_back(entry);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(EntryName(entries[0]), "E1M1");
    EXPECT_TRUE(EntryNameIs(entries[0], "E1M1"));
    EXPECT_FALSE(EntryNameIs(entries[0], "E1M"));
    EXPECT_FALSE(EntryNameIs(entries[0], "E1M11"));
    EXPECT_EQ(EntryName(entries[1]), "ABCDEFGH");
    EXPECT_TRUE(EntryNameIs(entries[1], "ABCDEFGH"));
    EXPECT_EQ(EntryName(entries[2]), "THINGS");
    EXPECT_EQ(entries[0].LumpOffset, 12);
    EXPECT_EQ(entries[0].LumpSize, 3);
    EXPECT_EQ(entries[1].LumpOffset, 15);
    EXPECT_EQ(entries[1].LumpSize, 40000);
    EXPECT_EQ(entries[2].LumpSize, 0);

    std::uint8_t small[3] = {};
    ASSERT_EQ(SeekWad(Stream, entries[0].LumpOffset), 0);
    ASSERT_EQ(ReadWad(Stream, small, sizeof small), 3u);
    EXPECT_EQ(wadbuild::Bytes(small, small + 3), (wadbuild::Bytes{1, 2, 3}));
    static std::uint8_t back[40000];
    ASSERT_EQ(SeekWad(Stream, entries[1].LumpOffset), 0);
    ASSERT_EQ(ReadWad(Stream, back, sizeof back), sizeof back);
    EXPECT_EQ(wadbuild::Bytes(back, back + sizeof back), large);
    // A negative offset is refused and leaves nothing more to read.
    EXPECT_EQ(SeekWad(Stream, -1), EINVAL);
    EXPECT_EQ(ReadWad(Stream, small, sizeof small), 0u);
    EXPECT_EQ(CloseWad(Stream), 0);
}

// Headers that lie: the walk reads no entry where the directory is not in the file,
// and never more entries than the file holds behind the directory's offset.
TEST_F(WadFileTest, ABrokenHeaderGivesNoEntriesBeyondTheFile) {
    wadbuild::Wad two;
    two.Lumps = {wadbuild::MakeLump("E1M1"), wadbuild::MakeLump("THINGS")};
    wadbuild::Wad lying = two;
    lying.OverrideLumpCount = true;
    lying.LumpCount = 1000;
    wadbuild::Wad negativeCount = two;
    negativeCount.OverrideLumpCount = true;
    negativeCount.LumpCount = -5;
    wadbuild::Wad negativeOffset = two;
    negativeOffset.OverrideDirectoryOffset = true;
    negativeOffset.DirectoryOffset = -16;
    wadbuild::Wad pastEnd = two;
    pastEnd.OverrideDirectoryOffset = true;
    pastEnd.DirectoryOffset = 1 << 20;
    const struct {
        const char* Name;
        wadbuild::Bytes Bytes;
        bool Header;
        std::uint32_t Walked;  // entries the walk to the header's count gives
        std::size_t Read;      // entries ReadLumpEntry gives
    } cases[] = {
        {"lying", wadbuild::Build(lying), true, 2, 2},
        {"negativeCount", wadbuild::Build(negativeCount), true, 0, 2},
        {"negativeOffset", wadbuild::Build(negativeOffset), true, 0, 0},
        {"pastEnd", wadbuild::Build(pastEnd), true, 0, 0},
        {"short", wadbuild::Bytes{'P', 'W', 'A', 'D', 2, 0, 0}, false, 0, 0},
        {"empty", wadbuild::Bytes{}, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ASSERT_TRUE(wadbuild::WriteFile("BROKEN.WAD", c.Bytes));
        ASSERT_EQ(OpenWad(Stream, "BROKEN.WAD"), 0);
        WadHeader header{};
        EXPECT_EQ(StartDirectory(Stream, header), c.Header);
        if (c.Header) {
            EXPECT_FALSE(IsIwad(header));
        }
        const std::int64_t directory = Stream.Position;
        DirectoryWalk walk = StartWalk(Stream, header.LumpCount);
        for (LumpEntry entry; WalkEntry(walk, entry);) {
        }
        EXPECT_EQ(walk.Walked, c.Walked);
        EXPECT_FALSE(walk.Broken);
        ASSERT_EQ(SeekWad(Stream, directory), 0);
        std::size_t read = 0;
        for (LumpEntry entry; ReadLumpEntry(Stream, entry);) ++read;
        EXPECT_EQ(read, c.Read);
        EXPECT_EQ(CloseWad(Stream), 0);
    }
}

// The walk reads no more entries than the file holds behind the stream's position,
// and no more than its limit.
TEST_F(WadFileTest, TheWalkIsBoundedByTheFileSize) {
    const struct {
        std::int64_t Limit, Offset;
        std::uint32_t Expected;  // in a file of 12 + 3 * 16 + 8 bytes
    } cases[] = {
        {2, 12, 2}, {3, 12, 3}, {0x7fffffff, 12, 3}, {0x7fffffff, 20, 3}, {0x7fffffff, 60, 0},
        {0x7fffffff, 68, 0}, {0x7fffffff, 1 << 30, 0}, {-1, 12, 0}, {5, -16, 0}, {0, 12, 0},
        {INT64_MAX, 0, 4},
    };
    ASSERT_TRUE(wadbuild::WriteFile("size.wad", wadbuild::Bytes(12 + 3 * 16 + 8, 0)));
    ASSERT_EQ(OpenWad(Stream, "size.wad"), 0);
    for (const auto& c : cases) {
        SeekWad(Stream, c.Offset);
        DirectoryWalk walk = StartWalk(Stream, c.Limit);
        for (LumpEntry entry; WalkEntry(walk, entry);) {
        }
        EXPECT_EQ(walk.Walked, c.Expected) << c.Limit << " at " << c.Offset;
        EXPECT_FALSE(walk.Broken);
    }
    EXPECT_EQ(CloseWad(Stream), 0);
}

// A break request is looked at before every BreakCheckEntries-th entry: the walk ends
// there, Broken, with the entries before it read; with no break it reads them all.
TEST_F(WadFileTest, TheWalkLooksAtTheBreakEveryBreakCheckEntries) {
    constexpr std::uint32_t Entries = 2 * BreakCheckEntries + 100;
    ASSERT_TRUE(wadbuild::WriteFile("long.wad", wadbuild::Bytes(Entries * LumpEntryBytes, 0)));
    const struct {
        int Check;  // the BreakPending call the break comes at; 0: none
        std::uint32_t Walked;
        bool Broken;
    } cases[] = {
        {1, BreakCheckEntries - 1, true},
        {2, 2 * BreakCheckEntries - 1, true},
        {3, Entries, false},
        {0, Entries, false},
    };
    for (const auto& c : cases) {
        platform::StartConsoleForTests("wadfile", platform::BreakMode::On);
        platform::RaiseBreakAtCheckForTests(c.Check);
        ASSERT_EQ(OpenWad(Stream, "long.wad"), 0);
        DirectoryWalk walk = StartWalk(Stream, INT64_MAX);
        LumpEntry entry{};
        while (WalkEntry(walk, entry)) {
        }
        EXPECT_EQ(walk.Walked, c.Walked) << c.Check;
        EXPECT_EQ(walk.Broken, c.Broken) << c.Check;
        EXPECT_FALSE(WalkEntry(walk, entry)) << c.Check << ": an ended walk stays ended";
        EXPECT_EQ(CloseWad(Stream), 0);
    }
    platform::RaiseBreakAtCheckForTests(0);
}

}  // namespace
