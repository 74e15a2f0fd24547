// SPDX-License-Identifier: GPL-2.0-or-later
// The port's command line for the chosen WAD: HANGAR_GAME's own words first, then
// the WAD and the IWAD it needs, unless HANGAR_GAME names an IWAD itself.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <string_view>
#include <vector>

#include "files/filefaults.h"
#include "../../tools/wadbuild.h"
#include "wadpicker_fixture.h"
#include "gamestart.h"
#include "keyboard.h"
#include "picker.h"

namespace {

using namespace wadpicker;

// The tests here change the process-wide environment, so each variable that steers the game
// command or the IWAD search has its SavedVariable. googletest builds a new fixture object for
// each test, so these members last for one test only.
class GameArgumentsTest : public WadDirectoryTest {
protected:
    hangartest::SavedVariable SavedGame{platform::GameVariable};
    hangartest::SavedVariable SavedDir{"DOOMWADDIR"};
    hangartest::SavedVariable SavedPath{"DOOMWADPATH"};
    // ReadGameCommand fills this from the variable, then AddWadArguments extends it in place. The
    // table test reuses it for all its cases, so each read must start over and leave no words of
    // the case before.
    platform::GameCommand Command;
};

TEST_F(GameArgumentsTest, TableOfWadsAndOwnArguments) {
    ::unsetenv("DOOMWADDIR");
    ::unsetenv("DOOMWADPATH");
    ASSERT_TRUE(wadbuild::WriteFile("ep.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1"})));
    ASSERT_TRUE(wadbuild::WriteFile("map.wad", wadbuild::EmptyLumpsWad("PWAD", {"MAP01"})));
    // With maps of both games in it, the WAD does not point to one IWAD, so the table expects no
    // -iwad for it.
    ASSERT_TRUE(wadbuild::WriteFile("both.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1", "MAP01"})));
    ASSERT_TRUE(wadbuild::WriteFile("Own.WAD", wadbuild::EmptyLumpsWad("IWAD", {"E1M1"})));
    // Two bytes are less than a WAD header. Such a file, like the missing gone.wad, is still
    // passed on with -file and without an IWAD.
    ASSERT_TRUE(wadbuild::WriteFile("broken.wad", wadbuild::Bytes{'P', 'W'}));
    MakeDirectory("sys");
    // The only IWAD in the folders searched. It has no lumps, yet map.wad must get it, while
    // ep.wad, which needs the other game's IWAD, must get none.
    ASSERT_TRUE(wadbuild::WriteFile("sys/freedoom2.wad", wadbuild::EmptyLumpsWad("IWAD", {})));
    const std::string system = Scratch + "/sys";
    // The view points into the string above, which therefore has to outlive every call that is
    // given the folders.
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
        // HANGAR_GAME's own -file list takes the WAD: the ports read only the first.
        {"./port -FILE a.wad b.wad -warp 1", "map.wad",
         {"./port", "-FILE", "a.wad", "b.wad", "map.wad", "-warp", "1", "-iwad", system + "/freedoom2.wad"}},
        {"./port -warp 1 -file a.wad", "ep.wad", {"./port", "-warp", "1", "-file", "a.wad", "ep.wad"}},
        {"./port -file -iwad x.wad", "map.wad", {"./port", "-file", "map.wad", "-iwad", "x.wad"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Game) + " " + c.Wad);
        ::setenv(platform::GameVariable, c.Game, 1);
        ASSERT_EQ(platform::ReadGameCommand(Command), 0);
        // For "./port -warp 1" and map.wad, the three words read become seven: -file, the WAD,
        // -iwad and the IWAD's path are added. With a -file list of its own, the WAD goes in at
        // the end of that list, before -warp.
        ASSERT_TRUE(AddWadArguments(Command, c.Wad, folders));
        std::vector<std::string> words;
        for (int i = 0; i < Command.ArgumentCount; ++i) words.push_back(Command.Arguments[i]);
        EXPECT_EQ(words, c.Expected);
    }
}

TEST_F(GameArgumentsTest, NoRoomForTheWadIsSaid) {
    std::string many = "./port";
    // Counting from 2 adds GameMaxArguments - 2 words to "./port", one short of the limit. The
    // read still succeeds, but "-file" and the WAD need two places.
    for (int i = 2; i < platform::GameMaxArguments; ++i) many += " a";  // room for one argument more
    ::setenv(platform::GameVariable, many.c_str(), 1);
    ASSERT_EQ(platform::ReadGameCommand(Command), 0);
    EXPECT_FALSE(AddWadArguments(Command, "ep.wad", {}));
}

// The whole run: the port starts after a choice whose line was written, and only then.
TEST_F(GameArgumentsTest, OnlyAWrittenChoiceStartsThePort) {
    ::setenv(platform::GameVariable, "./port -x", 1);
    std::ofstream("port") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > started\n";
    ASSERT_EQ(::chmod("port", 0755), 0);
    ASSERT_TRUE(wadbuild::WriteFile("snd.wad", wadbuild::EmptyLumpsWad("PWAD", {"DSPISTOL"})));  // no IWAD to look for
    const struct {
        const char* Label;
        const char* Keys;
        // Run is not a fault in this table: the loop skips the fault call for it.
        platform::FileOperation Fault;  // Run: none
        int Status;
        bool Started;
    } cases[] = {
        {"a choice", "1\r", platform::FileOperation::Run, platform::NoExitStatus, true},
        {"no choice", "\r", platform::FileOperation::Run, platform::NoExitStatus, false},
        {"the end of the keys", "", platform::FileOperation::Run, 255, false},
        {"runsel.bat not opened to append", "1\r", platform::FileOperation::Append, platform::NoExitStatus, false},
        {"the I/O error stop", "1\r", platform::FileOperation::Write, 5, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Label);
        // The first case starts the port and leaves this file, which would make every later case
        // look started.
        std::filesystem::remove("started");
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        if (c.Fault != platform::FileOperation::Run) platform::FailNextFileOperation(c.Fault, 5);
        platform::ScriptKeys(c.Keys);
        // Without an end of input, the case with no keys would have nothing to end its wait; with
        // it, the run ends with 255.
        platform::ScriptEndOfInput();
        EXPECT_EQ(platform::RunCatchingExit([] { RunWadPicker(); }), c.Status);
        std::ifstream started("started");
        std::string arguments((std::istreambuf_iterator<char>(started)), std::istreambuf_iterator<char>());
        EXPECT_EQ(arguments, c.Started ? "-x\n-file\nsnd.wad\n" : "");
        // A missing file also reads as empty text, so the comparison above cannot show by itself
        // that the port never ran.
        EXPECT_EQ(std::filesystem::exists("started"), c.Started);
        if (c.Started) {
            EXPECT_TRUE(platform::TerminalRestored());
        }
    }
}

// A header that counts 2^31-1 entries in front of a large sparse file: the walk over
// its directory takes long, and a Ctrl-C during it ends the program and starts nothing.
TEST_F(GameArgumentsTest, ACtrlCDuringALongDirectoryWalkStartsNothing) {
    ::setenv(platform::GameVariable, "./port", 1);
    std::ofstream("port") << "#!/bin/sh\nprintf '%s\\n' \"$@\" > started\n";
    ASSERT_EQ(::chmod("port", 0755), 0);
    wadbuild::Wad wad;
    wad.Lumps = {wadbuild::MakeLump("E1M1")};
    // The header then carries LumpCount in place of the true count, which is 1.
    wad.OverrideLumpCount = true;
    wad.LumpCount = 0x7fffffff;
    ASSERT_TRUE(wadbuild::WriteFile("huge.wad", wadbuild::Build(wad)));
    // At 16 bytes an entry, 1 GiB holds far fewer entries than the header claims, but enough for a
    // long walk. The added part reads as zeros and needs no disk space on a file system with
    // sparse files.
    std::filesystem::resize_file("huge.wad", std::uintmax_t{1} << 30);  // 64 Mi entries of zeros
    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    // The break comes at the second check and is not pending from the start, so the run gets under
    // way first.
    platform::RaiseBreakAtCheckForTests(2);
    platform::ScriptKeys("1\r");
    platform::ScriptEndOfInput();
    EXPECT_EQ(platform::RunCatchingExit([] { RunWadPicker(); }), 255);
    EXPECT_FALSE(std::filesystem::exists("started"));
}

}  // namespace
