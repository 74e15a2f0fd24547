// SPDX-License-Identifier: GPL-2.0-or-later
// The overview of every freedoom level keeps the whole level in view: the scale of
// each level against a table (the levels whose DOS scale let the map run off the
// picture, with the scale that brings it in), every vertex inside, and each picture
// against a drawing the test makes itself from the WAD's lumps. That drawing is
// checked against the pictures the DOS-scale build drew (their pixel checksums, taken
// from its dump/overview.png of each level), so the levels whose scale stays are
// shown to be pixel for pixel the DOS drawing, and the others that drawing at the
// new scale.
#include <cstring>

#include "levelreference.h"
#include "lumplook_fixture.h"

namespace lumplooktest {
namespace {

const char* const Freedoom1 = "/usr/share/games/doom/freedoom1.wad";
const char* const Freedoom2 = "/usr/share/games/doom/freedoom2.wad";

// One level of freedoom 0.12.1: FNV-1a 64 of its THINGS, LINEDEFS and VERTEXES bytes
// (one after the other), the DOS scale, the scale that keeps every vertex inside, and
// FNV-1a 64 of the 640 x 480 colour indices of the picture the DOS-scale build wrote.
struct LevelRow {
    const char* Name;
    std::uint64_t Data;
    int DosScale, Scale;
    std::uint64_t DosPicture;
};
const LevelRow Levels[] = {
    {"E1M1", 0x651a0a5225430e8e, 7, 7, 0x70d0cf1f51604fd1},
    {"E1M2", 0x7610ea7ee5248d5f, 8, 9, 0xf9f833ada6fe600c},
    {"E1M3", 0x8b72e3aed98cae1d, 8, 8, 0x67a8e41ea8290616},
    {"E1M4", 0x112a6c3d310f38db, 12, 12, 0x6c62a187ac9fe2f9},
    {"E1M5", 0x45d2018371790b0a, 14, 14, 0x6600be85a7be732d},
    {"E1M6", 0xde6faa9b733081a0, 10, 10, 0xeb6b60861d0661a0},
    {"E1M7", 0x36bbe9f5a060d0a9, 11, 11, 0x60b442a78f03d5ea},
    {"E1M8", 0x376d47b20090a23c, 8, 8, 0x9b51de76e0cfccef},
    {"E1M9", 0x55ffe7dbd355cff6, 13, 13, 0xced884d24e4c4c53},
    {"E2M1", 0x4a6824d40b76c726, 8, 8, 0x2bb0b2ba57df6c66},
    {"E2M2", 0xe0899fe303276ac4, 9, 9, 0x4d2e2b40b3afb953},
    {"E2M3", 0x2ea5bf0fe329358c, 9, 11, 0x4626312e5b566337},
    {"E2M4", 0xe2d6e3466d68a1b1, 10, 10, 0x1ad2c0cea134460a},
    {"E2M5", 0xb148f6917fbbf5c7, 11, 12, 0xa574810aba06f27a},
    {"E2M6", 0xc02d8abb3da6d80a, 13, 13, 0x8b67309d8a442e78},
    {"E2M7", 0x4b6b0718a8bfc19d, 17, 17, 0xc87eacb2a7a334f9},
    {"E2M8", 0x8e5774627e3bffe4, 6, 6, 0xa238cb3bb176275f},
    {"E2M9", 0xf8481ef27db5d53b, 16, 16, 0xb4d7032e25b6ba86},
    {"E3M1", 0xea40ac3c02fae559, 9, 9, 0xf5c120e31a704818},
    {"E3M2", 0xc5915123e7f17f34, 9, 10, 0xbfc3b8756d56bf93},
    {"E3M3", 0x9c2ad0eed7176fa6, 7, 7, 0xab2447869a9ffffb},
    {"E3M4", 0xd22ec575ff5f4a4f, 20, 20, 0x9091a72e418eaea8},
    {"E3M5", 0x6c587f97f0260aa7, 31, 31, 0x1551e86894a1ed19},
    {"E3M6", 0x6967d9996dbfdfb3, 12, 12, 0x4af642f71bb54222},
    {"E3M7", 0x30afe4b13f45e733, 14, 15, 0xb157c1d20de0daa8},
    {"E3M8", 0x10277179064aebf6, 6, 6, 0x3f7373205516bb9d},
    {"E3M9", 0xad452c00321f2cba, 17, 17, 0x028c895e3fb8d9b9},
    {"E4M1", 0x00e359a920f03dcf, 11, 11, 0x0a87e515a59f3b15},
    {"E4M2", 0xc0fac3adb7844174, 15, 15, 0xf782ac5afe62fb2c},
    {"E4M3", 0x3382123c8268e2f6, 14, 16, 0xe0c40eed0474f2e9},
    {"E4M4", 0x6417563ca26cb773, 13, 14, 0x802bddcb3858e900},
    {"E4M5", 0xb40ec3395c884ec8, 9, 10, 0x2beade11ffe1412d},
    {"E4M6", 0x787ca7f6efc6dd17, 11, 12, 0x3cacf8b80f1063e0},
    {"E4M7", 0x71e0bbc5e4341f22, 18, 20, 0xc5b7584157f5b2d5},
    {"E4M8", 0x73409364fd5cf7db, 22, 22, 0xe84c7a06ea432795},
    {"E4M9", 0xfae0f3826167c1e9, 16, 16, 0xfc57f4fcf499e06c},
    {"MAP01", 0xe49a42d33508f215, 6, 8, 0x70609206ea534f0e},
    {"MAP02", 0xbe689edac8900392, 5, 6, 0x034f0e515fd3a18c},
    {"MAP03", 0x0f45d8a13ccd9e56, 12, 12, 0xcc51e3faa3fc4f64},
    {"MAP04", 0xbab25732e3149150, 8, 8, 0x281a8f2ef1e6d9b7},
    {"MAP05", 0x3a370863b089aaf9, 8, 8, 0xa9729e25b4656f08},
    {"MAP06", 0x2a6ddf19a3299741, 7, 7, 0x9f9a9d8afcad3f43},
    {"MAP07", 0x6536c7acc4b20da9, 3, 4, 0xa5b1a063d7ecaf40},
    {"MAP08", 0xeae0a70073bcf638, 10, 12, 0x235475cc2723e282},
    {"MAP09", 0x14901b362c4d2001, 7, 7, 0x70d176f00eb2790d},
    {"MAP10", 0x57c99130f27d2b10, 12, 12, 0x423cbc9e4cb7b874},
    {"MAP11", 0x1f30f36f4b18291b, 17, 17, 0xda75a36481f1d717},
    {"MAP12", 0x6de26511ecaac959, 15, 15, 0x9ed99581ea2037aa},
    {"MAP13", 0xdfa3ba254ece5862, 9, 9, 0x57ffbcf37c7fbca4},
    {"MAP14", 0x03dc68afbc535b1a, 9, 10, 0x7f6aee9f86ebbe49},
    {"MAP15", 0x6eec118d43bdcc88, 12, 12, 0x452221ca830b9b8f},
    {"MAP16", 0x0eb3654c060c6972, 12, 13, 0xae686e9e0cae9d45},
    {"MAP17", 0x8f414262b9703bee, 10, 12, 0xf1901d37bf647874},
    {"MAP18", 0xe6d417dbd81b1861, 8, 9, 0x3ce56f9e6e1e63e8},
    {"MAP19", 0x622c675abaac6bdc, 11, 12, 0x387049c10edcb704},
    {"MAP20", 0x673bfffe9e36c5cf, 21, 21, 0xf76c62625a59ab65},
    {"MAP21", 0xb3cf6c71df07d086, 8, 9, 0x88adc8d4947f5b6f},
    {"MAP22", 0x4284c3bf04ccf33f, 9, 10, 0xbed71777f87dd0cf},
    {"MAP23", 0x8982598f6697bc93, 18, 20, 0x493ae7b5844daf2f},
    {"MAP24", 0x9f00a40a08a96e54, 7, 7, 0xa05311511b29c0ca},
    {"MAP25", 0x0db91192c9c35bb9, 12, 13, 0x594e2813343a3afc},
    {"MAP26", 0xf50eff9acaa26148, 17, 17, 0x63f9bfb1bff2ce56},
    {"MAP27", 0xcd65a519e271e99e, 20, 20, 0xf7010a0f538607ba},
    {"MAP28", 0x3edc4b1d8512cd78, 20, 20, 0xa30423d2716d2007},
    {"MAP29", 0x79142819e2a233f3, 10, 10, 0x2590bb831d96c0db},
    {"MAP30", 0x1b67a2d6d303657b, 10, 10, 0xd07e7e270d6e6621},
    {"MAP31", 0x3eaf14a3c89936a5, 3, 4, 0x7ed64bfa5a66faa6},
    {"MAP32", 0x564c3cf7754b9b8f, 10, 10, 0xe7f1609f0b0ecc8d},
};

class OverviewFreedoomTest : public LumplookTest {};

TEST_F(OverviewFreedoomTest, EveryLevelIsWhollyInViewAndTheUnchangedOnesAreTheDosPictures) {
    if (!fs::exists(Freedoom1) || !fs::exists(Freedoom2)) GTEST_SKIP() << "freedoom is not installed";
    fs::create_symlink(Freedoom1, "DOOM1.WAD");
    static Picture shown, saved, own;
    int levels = 0, changed = 0, sameData = 0;
    for (bool doom2 : {false, true}) {
        if (doom2) {
            ASSERT_EQ(::setenv("LUMPLOOK_WAD", Freedoom2, 1), 0);
        }
        for (const auto& [name, lumps] : ReadLevels(doom2 ? Freedoom2 : Freedoom1, doom2)) {
            ++levels;
            const LevelRow* row = nullptr;
            for (const LevelRow& r : Levels)
                if (name == r.Name) row = &r;
            ASSERT_NE(row, nullptr) << name << " is not in the table";

            // The scale: from the DOS scale (1 where it is 0) up to the first that
            // brings every vertex inside.
            int dosScale = 0;
            const Transform dos = DosTransform(lumps, dosScale);
            Transform fit = dos;
            fit.Scale = std::max(dosScale, 1);
            while (!EveryVertexInside(lumps, fit)) ++fit.Scale;
            if (fit.Scale != std::max(dosScale, 1)) ++changed;

            // The run: its picture in memory and as saved.
            fs::remove_all("dump");
            const RunResult r = Run({name});
            ASSERT_EQ(r.Status, 0) << name;
            platform::CopyPicture(shown);
            ASSERT_EQ(platform::ReadPicturePng("dump/overview.png", saved), 0) << name;
            EXPECT_EQ(std::memcmp(shown, saved, sizeof(Picture)), 0) << name << ": overview.png is not the picture";

            // The picture is the level drawn at that scale, every vertex inside.
            DrawOwn(lumps, fit, own);
            EXPECT_EQ(std::memcmp(shown, own, sizeof(Picture)), 0) << name << " at scale " << fit.Scale;

            // Against the table and the DOS-scale build, for the data the table was made from.
            if (lumps.Data != row->Data) continue;
            ++sameData;
            EXPECT_EQ(dosScale, row->DosScale) << name;
            EXPECT_EQ(fit.Scale, row->Scale) << name;
            Transform dosDrawn = dos;
            dosDrawn.Scale = std::max(dosScale, 1);
            DrawOwn(lumps, dosDrawn, own);
            EXPECT_EQ(PictureHash(own), row->DosPicture) << name << ": the test's DOS drawing is not the DOS-scale build's";
            if (fit.Scale == dosDrawn.Scale) {
                EXPECT_EQ(PictureHash(shown), row->DosPicture) << name << ": the scale stayed, the picture changed";
            } else {
                EXPECT_FALSE(EveryVertexInside(lumps, dosDrawn)) << name;
                EXPECT_NE(PictureHash(shown), row->DosPicture) << name;
            }
        }
    }
    EXPECT_EQ(levels, 68);
    if (sameData == levels) {
        EXPECT_EQ(changed, 24);
    } else {
        GTEST_SKIP() << levels - sameData << " levels differ from freedoom 0.12.1's: their pictures were checked "
                     << "against the test's own drawing only, not against the DOS-scale build's";
    }
}

}  // namespace
}  // namespace lumplooktest
