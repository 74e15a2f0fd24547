// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK --list: the WAD's levels in directory order with their formats and
// counts, on a WAD of every format and on freedoom1; nothing else printed or made.
#include "lumplook_fixture.h"

namespace lumplooktest {
namespace {

const char* const FreedoomWad = "/usr/share/games/doom/freedoom1.wad";

// count records of the given size, plus extra bytes that make no whole record.
wadbuild::Bytes Records(int count, int size, int extra = 0) {
    return wadbuild::Bytes(static_cast<std::size_t>(count * size + extra), 1);
}

TEST_F(LumplookTest, TheListGivesEachLevelItsFormatAndCountsInDirectoryOrder) {
    wadbuild::Wad wad;
    wad.Lumps.push_back(wadbuild::MakeLump("PLAYPAL", wadbuild::Bytes(48, 7)));
    wadbuild::Level doom;
    doom.Things = Records(3, 10, 9);  // a cut record does not count
    doom.Linedefs = Records(4, 14);
    doom.Sectors = Records(2, 26);
    wadbuild::AddLevel(wad, "E1M1", doom);
    wadbuild::Level hexen;
    hexen.Things = Records(5, 20);  // Hexen's records: things of 20 bytes, linedefs of 16
    hexen.Linedefs = Records(6, 16, 15);
    hexen.Sectors = Records(1, 26);
    wadbuild::AddHexenLevel(wad, "MAP07", hexen);
    // Sector blocks count with case ignored; comments and strings hold no block.
    wadbuild::AddTextmapLevel(wad, "E2M1",
                              "namespace = \"zdoom\";\n"
                              "// sector { }\n"
                              "thing { x = 1; y = 2; type = 1; comment = \"sector { }\"; }\n"
                              "vertex { x = 0; y = 0; } vertex { x = 64; y = 0; }\n"
                              "linedef { v1 = 0; v2 = 1; sidefront = 0; }\n"
                              "Sector { heightfloor = 0; } SECTOR { heightfloor = 8; } sidedef { sector = 0; }\n");
    // A marker right before another: its lumps are taken by their places, as the dump
    // takes them (E1M3's marker and lumps), and the walk still finds E1M3.
    wad.Lumps.push_back(wadbuild::MakeLump("E1M2"));
    wadbuild::Level third;
    third.Things = Records(7, 10);
    wadbuild::AddLevel(wad, "E1M3", third);
    wadbuild::AddLevel(wad, "E1M1", doom);  // listed once: LUMPLOOK E1M1 dumps the first
    wad.Lumps.push_back(wadbuild::MakeLump("E1M10"));  // no level name
    PutWad(wadbuild::Build(wad));

    const RunResult r = Run({"--list"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out,
              "E1M1\tDOOM\t3\t4\t2\n"
              "MAP07\tHexen\t5\t6\t1\n"
              "E2M1\tUDMF\t1\t1\t2\n"
              "E1M2\tDOOM\t0\t5\t0\n"
              "E1M3\tDOOM\t7\t0\t0\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.KeysLeft, 1u) << "no key wait";
    EXPECT_FALSE(fs::exists("dump"));

    // LUMPLOOK_WAD names the WAD listed; one that cannot be opened ends with status 1.
    fs::rename("DOOM1.WAD", "other.wad");
    ASSERT_EQ(::setenv("LUMPLOOK_WAD", "other.wad", 1), 0);
    EXPECT_EQ(Run({"--list"}).Out, r.Out);
    ASSERT_EQ(::setenv("LUMPLOOK_WAD", "gone.wad", 1), 0);
    const RunResult gone = Run({"--list"});
    EXPECT_EQ(gone.Status, 1);
    EXPECT_EQ(gone.Err, "gone.wad: No such file or directory\n");
    EXPECT_FALSE(fs::exists("dump"));
}

TEST_F(LumplookTest, FreedoomsThirtySixLevelsAreListedWithTheirLumpsRecordCounts) {
    ASSERT_EQ(::setenv("LUMPLOOK_WAD", FreedoomWad, 1), 0);
    const RunResult r = Run({"--list"});
    ASSERT_EQ(r.Status, 0) << r.Err;
    const std::string bytes = ReadWhole(FreedoomWad);
    const wadbuild::Bytes wad(bytes.begin(), bytes.end());
    std::string expected;
    for (char episode = '1'; episode <= '4'; ++episode)
        for (char map = '1'; map <= '9'; ++map) {
            const std::string name = std::string("E") + episode + "M" + map;
            wadbuild::Level level;
            ASSERT_TRUE(wadbuild::ReadLevel(wad, name, level)) << name;
            expected += name + "\tDOOM\t" + std::to_string(level.Things.size() / 10) + "\t" +
                        std::to_string(level.Linedefs.size() / 14) + "\t" + std::to_string(level.Sectors.size() / 26) +
                        "\n";
        }
    EXPECT_EQ(r.Out, expected);
    EXPECT_EQ(r.Err, "");
}

TEST_F(LumplookTest, ABreakDuringTheListsWalkEndsIt) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
    for (int k = 0; k < 9000; ++k) wad.Lumps.push_back(wadbuild::MakeLump("FILLER"));
    wadbuild::AddLevel(wad, "E1M2", wadbuild::SampleLevel());
    PutWad(wadbuild::Build(wad));
    platform::RaiseBreakAtCheckForTests(1);
    const RunResult r = Run({"--list"});
    platform::RaiseBreakAtCheckForTests(0);
    EXPECT_EQ(r.Status, 255);
    EXPECT_EQ(r.Out.find("E1M2"), std::string::npos) << r.Out;
    EXPECT_NE(Run({"--list"}).Out.find("E1M2"), std::string::npos) << "listed without the break";
}

}  // namespace
}  // namespace lumplooktest
