// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK_WAD: the WAD file named by the environment, the DOOM II level names it
// lets through, its open failures; and that runs without it stay the DOS program's.
#include <cctype>
#include <cerrno>

#include <sys/stat.h>

#include "files/filefaults.h"
#include "lumplook_fixture.h"

namespace lumplooktest {
namespace {

using leveldump::LevelLump;

// The console lines of a complete run that read the WAD file named wad.
std::string FoundIn(const std::string& wad, const std::string& level) {
    return OpeningLines() + leveldump::CreditLine + wad + ":" + level + "\nMaking Directory DUMP\nDump written!\n";
}

// One WAD holding an ExMy level and a MAPnn level, with different thing counts so
// that a dump shows which level it read.
wadbuild::Bytes TwoGameWad() {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
    wadbuild::Level map = wadbuild::SampleLevel();
    map.Things.erase(map.Things.end() - 10, map.Things.end());  // one thing fewer
    wadbuild::AddLevel(wad, "MAP01", map);
    return wadbuild::Build(wad);
}

TEST_F(LumplookTest, TheNameTestWithAndWithoutTheVariable) {
    // Without the variable the WAD is DOOM1.WAD; with it, a file in another directory
    // named in another case (found with case ignored, shown as given), while the
    // current directory holds no WAD at all.
    fs::create_directory("levels");
    ASSERT_TRUE(wadbuild::WriteFile("levels/Both.Wad", TwoGameWad()));
    const std::string named = "levels/both.wad";
    struct Case {
        std::vector<std::string> Arguments;
        std::string Without;  // what follows the opening lines, DOOM1.WAD
        std::string With;     // the same with LUMPLOOK_WAD
        std::uint32_t Things; // things dumped by a complete run with the variable
    };
    const std::string notFound = "Cant Find Level";
    const std::string found = "found";  // stands for the found lines of the level
    const Case cases[] = {
        {{"E1M1"}, found, found, 6},
        {{"e1m1"}, found, found, 6},
        {{"MAP01"}, FormatLines, found, 5},
        {{"map01"}, FormatLines, found, 5},
        {{"MAP1"}, FormatLines, FormatLines, 0},
        {{"MAP001"}, FormatLines, FormatLines, 0},
        {{"MAPX1"}, FormatLines, FormatLines, 0},
        {{"MAP02"}, FormatLines, notFound, 0},  // passes, but the WAD has no MAP02
        {{"MAP99"}, FormatLines, notFound, 0},
        {{"MAP00"}, FormatLines, FormatLines, 0},  // MAP01 to MAP99 only
        {{"X1M1"}, notFound, notFound, 0},
        {{"MAP01", "E1M1"}, FormatLines, found, 5},  // the second argument changes nothing
        {{"E1M1", "MAP01"}, found, found, 6},
    };
    for (const bool withVariable : {false, true}) {
        if (withVariable) {
            fs::remove("DOOM1.WAD");
            ASSERT_EQ(::setenv("LUMPLOOK_WAD", named.c_str(), 1), 0);
        } else {
            ::unsetenv("LUMPLOOK_WAD");
            ASSERT_TRUE(wadbuild::WriteFile("DOOM1.WAD", TwoGameWad()));
        }
        const std::string wad = withVariable ? named : "DOOM1.WAD";
        for (const Case& c : cases) {
            fs::remove_all("dump");
            const std::string& after = withVariable ? c.With : c.Without;
            std::string level = c.Arguments[0];
            for (char& ch : level) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            const std::string what = (withVariable ? "with LUMPLOOK_WAD: " : "without: ") + c.Arguments[0] +
                                     (c.Arguments.size() > 1 ? " " + c.Arguments[1] : "");
            const RunResult r = Run(c.Arguments);
            EXPECT_EQ(r.Status, after == found ? 0 : 2) << what;
            EXPECT_EQ(r.Err, after == found ? "" : LevelHelp(wad, "E1M1 MAP01", withVariable ? "" : "MAP01")) << what;
            if (after == found) {
                EXPECT_EQ(r.Out, FoundIn(wad, level)) << what;
                EXPECT_EQ(r.KeysLeft, 0u) << what;
                if (withVariable) {
                    EXPECT_EQ(CountOf(LevelLump::Things), c.Things) << what;
                }
                for (const std::string& name : DumpNames()) EXPECT_TRUE(DumpExists(name)) << what << " " << name;
                EXPECT_TRUE(DumpExists("overview.png")) << what;
            } else {
                EXPECT_EQ(r.Out, OpeningLines() + after) << what;
                EXPECT_EQ(r.KeysLeft, 1u) << what;
                EXPECT_FALSE(fs::exists("dump")) << what;
            }
        }
    }
    EXPECT_FALSE(fs::exists("levels/dump")) << "the dump goes into the current directory";
}

TEST_F(LumplookTest, AWadTheVariableNamesThatCannotBeOpenedIsNamedInTheReport) {
    fs::create_directory("adirectory.wad");
    // A FIFO without a writer: opened to read in the ordinary way, the open would wait for ever.
    ASSERT_EQ(::mkfifo("afifo.wad", 0600), 0);
    // DOOM1.WAD is there, and is not what the run turns to.
    PutWad(wadbuild::Build(wadbuild::Wad{}));
    struct Case {
        std::string Name;
        std::string Reason;
        bool Fault;  // the open fails by the fault switch (root passes every permission test)
    };
    const Case cases[] = {
        {"../nowhere/freedoom2.wad", "No such file or directory", false},
        {"adirectory.wad", "Is a directory", false},
        {"/dev/null", "not a regular file", false},
        {"afifo.wad", "not a regular file", false},
        {"DOOM1.WAD", "Permission denied", true},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(::setenv("LUMPLOOK_WAD", c.Name.c_str(), 1), 0);
        if (c.Fault) platform::FailNextFileOperation(platform::FileOperation::Open, EACCES);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"MAP01"}, std::vector<std::string>{}}) {
            const RunResult r = Run(args);
            EXPECT_EQ(r.Status, 1) << c.Name;
            EXPECT_EQ(r.Err, c.Name + ": " + c.Reason + "\n") << c.Name;
            EXPECT_EQ(r.Out, "LUMPLOOK cannot open " + c.Name + ", the WAD file that LUMPLOOK_WAD names\n")
                << c.Name;
            EXPECT_EQ(r.KeysLeft, 1u) << c.Name;
            if (c.Fault) break;  // the fault switch fails one open
        }
    }
    EXPECT_FALSE(fs::exists("dump"));
}

TEST_F(LumplookTest, AnEmptyVariableNamesNoFileAndTheDosMessagesStay) {
    ASSERT_EQ(::setenv("LUMPLOOK_WAD", "", 1), 0);
    const RunResult missing = Run({"MAP01"});
    EXPECT_EQ(missing.Status, 1);
    EXPECT_EQ(missing.Err, "DOOM1.WAD: No such file or directory\n" + OtherWadHint);
    EXPECT_EQ(missing.Out, "LUMPLOOK must be in the same directory as a WAD file\nnamed DOOM.WAD\n");
    PutWad(TwoGameWad());
    EXPECT_EQ(Run({"MAP01"}).Out, OpeningLines() + FormatLines);
    EXPECT_EQ(Run({"E1M1"}).Out, FoundLines("E1M1"));
}

}  // namespace
}  // namespace lumplooktest
