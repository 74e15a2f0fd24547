// The port's command line for the chosen WAD: HANGAR_GAME's own words first, then
// the WAD and the IWAD it needs, unless HANGAR_GAME names an IWAD itself.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "../../tools/wadbuild.h"
#include "fixture.h"
#include "gamestart.h"

namespace {

using namespace wadpicker;

wadbuild::Bytes WadOf(std::string_view identification, std::vector<std::string_view> names) {
    wadbuild::Wad wad;
    wad.Identification = std::string(identification);
    for (std::string_view name : names) wad.Lumps.push_back(wadbuild::MakeLump(name));
    return wadbuild::Build(wad);
}

class GameArgumentsTest : public WadDirectoryTest {
protected:
    hangartest::SavedVariable SavedGame{platform::GameVariable};
    hangartest::SavedVariable SavedDir{"DOOMWADDIR"};
    hangartest::SavedVariable SavedPath{"DOOMWADPATH"};
    platform::GameCommand Command;
};

TEST_F(GameArgumentsTest, TableOfWadsAndOwnArguments) {
    ::unsetenv("DOOMWADDIR");
    ::unsetenv("DOOMWADPATH");
    ASSERT_TRUE(wadbuild::WriteFile("ep.wad", WadOf("PWAD", {"E1M1"})));
    ASSERT_TRUE(wadbuild::WriteFile("map.wad", WadOf("PWAD", {"MAP01"})));
    ASSERT_TRUE(wadbuild::WriteFile("both.wad", WadOf("PWAD", {"E1M1", "MAP01"})));
    ASSERT_TRUE(wadbuild::WriteFile("Own.WAD", WadOf("IWAD", {"E1M1"})));
    ASSERT_TRUE(wadbuild::WriteFile("broken.wad", wadbuild::Bytes{'P', 'W'}));
    MakeDirectory("sys");
    ASSERT_TRUE(wadbuild::WriteFile("sys/freedoom2.wad", WadOf("IWAD", {})));
    const std::string system = Scratch + "/sys";
    const std::string_view folders[] = {system};
    const struct {
        const char* Game;
        const char* Wad;
        std::vector<std::string> Expected;
    } cases[] = {
        {"./port", "ep.wad", {"./port", "-file", "ep.wad"}},  // no DOOM IWAD anywhere
        {"./port", "map.wad", {"./port", "-file", "map.wad", "-iwad", system + "/freedoom2.wad"}},
        {"./port", "both.wad", {"./port", "-file", "both.wad"}},
        {"./port", "Own.WAD", {"./port", "-iwad", "Own.WAD"}},
        {"./port", "broken.wad", {"./port", "-file", "broken.wad"}},
        {"./port", "gone.wad", {"./port", "-file", "gone.wad"}},
        {"./port -iwad doom2.wad", "map.wad", {"./port", "-iwad", "doom2.wad", "-file", "map.wad"}},
        {"./port -IWad x.wad", "Own.WAD", {"./port", "-IWad", "x.wad", "-file", "Own.WAD"}},
        {"./port -warp 1", "map.wad", {"./port", "-warp", "1", "-file", "map.wad", "-iwad", system + "/freedoom2.wad"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Game) + " " + c.Wad);
        ::setenv(platform::GameVariable, c.Game, 1);
        ASSERT_EQ(platform::ReadGameCommand(Command), 0);
        ASSERT_TRUE(AddWadArguments(Command, c.Wad, folders));
        std::vector<std::string> words;
        for (int i = 0; i < Command.ArgumentCount; ++i) words.push_back(Command.Arguments[i]);
        EXPECT_EQ(words, c.Expected);
    }
}

TEST_F(GameArgumentsTest, NoRoomForTheWadIsSaid) {
    std::string many = "./port";
    for (int i = 2; i < platform::GameMaxArguments; ++i) many += " a";  // room for one argument more
    ::setenv(platform::GameVariable, many.c_str(), 1);
    ASSERT_EQ(platform::ReadGameCommand(Command), 0);
    EXPECT_FALSE(AddWadArguments(Command, "ep.wad", {}));
}

}  // namespace
