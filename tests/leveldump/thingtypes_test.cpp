// SPDX-License-Identifier: GPL-2.0-or-later
// The thing type table against Freedoom's data (when the Debian package freedoom is
// installed): every type its levels place on some skill is in the table, and every row's sprite
// frame is a sprite lump of freedoom2.wad, which holds DOOM II's whole sprite set,
// the frame without rotations (a lump ending in 0) where the thing never turns.
#include <set>
#include <string>

#include "levelreference.h"
#include "thingtypes.h"

namespace lumplooktest {
namespace {

const char* const Freedoom1 = "/usr/share/games/doom/freedoom1.wad";
const char* const Freedoom2 = "/usr/share/games/doom/freedoom2.wad";

// The names of the WAD's directory entries.
std::set<std::string> LumpNames(const char* wad) {
    const std::string b = ReadWhole(wad);
    const std::size_t count = static_cast<std::size_t>(S32(b, 4)), directory = static_cast<std::size_t>(S32(b, 8));
    std::set<std::string> names;
    for (std::size_t e = 0; e < count; ++e) {
        std::string name(&b[directory + 16 * e + 8], 8);
        names.insert(name.substr(0, name.find('\0')));
    }
    return names;
}

TEST(ThingTypes, EveryTypeFreedoomPlacesIsKnown) {
    if (!fs::exists(Freedoom1) || !fs::exists(Freedoom2)) GTEST_SKIP() << "freedoom is not installed";
    int things = 0;
    for (const auto& [wad, maps] : {std::pair{Freedoom1, false}, std::pair{Freedoom2, true}}) {
        for (const auto& [level, lumps] : ReadLevels(wad, maps)) {
            for (const Lumps::Thing& thing : lumps.Things) {
                if ((thing.Options & 7) == 0) continue;  // on no skill: the game never looks at its type
                ++things;
                EXPECT_NE(leveldump::FindThingKind(thing.Type), nullptr) << level << " type " << thing.Type;
            }
        }
    }
    EXPECT_GT(things, 10000);
}

TEST(ThingTypes, EverySpriteFrameIsASpriteLump) {
    if (!fs::exists(Freedoom2)) GTEST_SKIP() << "freedoom is not installed";
    const std::set<std::string> names = LumpNames(Freedoom2);
    for (const leveldump::ThingKind& kind : leveldump::ThingKinds) {
        if (kind.Sprite.empty()) continue;
        const std::string frame = std::string(kind.Sprite) + kind.Frame;
        // A frame with rotations has a lump per rotation, 1 to 8, or one lump for two
        // ("TROOA2A8", "VILEA1D1"); the frame's rotation 1 begins a lump's name.
        const bool still = names.count(frame + "0") != 0;
        const auto next = names.lower_bound(frame + "1");
        const bool turning = next != names.end() && next->rfind(frame + "1", 0) == 0;
        EXPECT_TRUE(still || turning) << kind.Type << " " << frame;
        const bool turns = kind.Class == leveldump::ThingClass::Monster || kind.Class == leveldump::ThingClass::Start;
        if (!turns) {
            EXPECT_TRUE(still) << kind.Type << " " << frame << " has rotations";
        }
    }
}

}  // namespace
}  // namespace lumplooktest
