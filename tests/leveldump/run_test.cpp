// SPDX-License-Identifier: GPL-2.0-or-later
// The run: console lines, their order and the exit statuses; the level lookup; the
// fatal stop; broken WADs end in a known outcome.
#include <sys/stat.h>

#include "lumplook_fixture.h"

namespace lumplooktest {
namespace {

using leveldump::LevelLump;

wadbuild::Bytes SampleWadWith(const char* marker) {
    wadbuild::Wad wad;
    wad.Lumps.push_back(wadbuild::MakeLump("PLAYPAL", wadbuild::Bytes(48, 7)));
    wadbuild::AddLevel(wad, marker, wadbuild::SampleLevel());
    return wadbuild::Build(wad);
}

TEST_F(LumplookTest, WithoutTheWadItReportsAndEndsWithStatus1BeforeLookingAtTheArgument) {
    const std::string lines = "LUMPLOOK must be in the same directory as a WAD file\nnamed DOOM.WAD\n";
    for (const std::vector<std::string>& args : {std::vector<std::string>{"E1M1"}, std::vector<std::string>{}}) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.Status, 1);
        EXPECT_EQ(r.Err, "DOOM1.WAD: No such file or directory\n" + OtherWadHint);
        EXPECT_EQ(r.Out, lines);
        EXPECT_EQ(r.KeysLeft, 1u) << "no key is waited for";
    }
    EXPECT_FALSE(fs::exists("dump"));
}

TEST_F(LumplookTest, ADoom1WadThatIsNoRegularFileIsRefusedAsOneThatCannotBeOpened) {
    // A FIFO without a writer (its open would wait for ever), then a link to a device.
    ASSERT_EQ(::mkfifo("DOOM1.WAD", 0600), 0);
    for (int round = 0; round < 2; ++round) {
        if (round == 1) {
            fs::remove("DOOM1.WAD");
            fs::create_symlink("/dev/zero", "DOOM1.WAD");
        }
        const RunResult r = Run({"E1M1"});
        EXPECT_EQ(r.Status, 1) << round;
        EXPECT_EQ(r.Err, "DOOM1.WAD: not a regular file\n" + OtherWadHint) << round;
        EXPECT_EQ(r.Out, "LUMPLOOK must be in the same directory as a WAD file\nnamed DOOM.WAD\n") << round;
    }
    EXPECT_FALSE(fs::exists("dump"));
}

TEST_F(LumplookTest, WithoutAnArgumentItPrintsTheUsage) {
    PutWad(SampleWadWith("E1M1"));
    const RunResult r = Run({});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, OpeningLines() + "USAGE:LUMPLOOK <level_name>\n" + FormatLines);
    EXPECT_EQ(r.Err, LevelHelp("DOOM1.WAD", "E1M1"));
    EXPECT_FALSE(fs::exists("dump"));
}

TEST_F(LumplookTest, TheNameTestAndTheLookup) {
    PutWad(SampleWadWith("E1M1"));
    struct Case {
        std::string Argument;
        std::string After;  // what follows the opening lines
    };
    const std::string notFound = "Cant Find Level";
    const Case cases[] = {
        {"MAP01", FormatLines},                  // neither E first nor M third
        {"", FormatLines},
        {"AB", FormatLines},                     // no third character
        {"aXm1", notFound},                      // upper-cased: AXM1 passes by its M
        {"X1M1", notFound},                      // passes by its third character
        {"E9", notFound},                        // passes by its first
        {"E1M", notFound},                       // a prefix of E1M1 is not E1M1
        {"E1M11", notFound},
        {"E1M1" + std::string(40, 'X'), notFound},  // cut to 29 characters, never an entry name
        {"e1m1", FoundLines("E1M1").substr(OpeningLines().size())},
    };
    for (const Case& c : cases) {
        const RunResult r = Run({c.Argument});
        const bool dumped = c.After != FormatLines && c.After != notFound;
        EXPECT_EQ(r.Status, dumped ? 0 : 2) << c.Argument;
        EXPECT_EQ(r.Err, dumped ? "" : LevelHelp("DOOM1.WAD", "E1M1")) << c.Argument;
        EXPECT_EQ(r.Out, OpeningLines() + c.After) << c.Argument;
        EXPECT_EQ(r.KeysLeft, c.After == FormatLines || c.After == notFound ? 1u : 0u) << c.Argument;
    }
}

TEST_F(LumplookTest, AFoundLevelIsDumpedDrawnAndWaitsForOneKey) {
    PutWad(SampleWadWith("E1M1"));
    const RunResult r = Run({"E1M1", "ignored", "too"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, "");
    EXPECT_EQ(r.KeysLeft, 0u);
    for (const std::string& name : DumpNames()) EXPECT_TRUE(DumpExists(name)) << name;
    EXPECT_TRUE(DumpExists("overview.png"));
    EXPECT_EQ(CountOf(LevelLump::Things), 6u);
    EXPECT_EQ(CountOf(LevelLump::Vertexes), 20u);
    EXPECT_EQ(CountOf(LevelLump::Linedefs), 20u);
}

TEST_F(LumplookTest, TheMarkerNameMustMatchExactlyAndMayFillAllEightBytes) {
    wadbuild::Wad wad;
    // Looked at and passed over: another case, and a longer name.
    wad.Lumps.push_back(wadbuild::MakeLump("e1m1"));
    wad.Lumps.push_back(wadbuild::MakeLump("E1M1X"));
    wadbuild::AddLevel(wad, "E1M2ABCD", wadbuild::SampleLevel());  // 8 characters, no NUL
    PutWad(wadbuild::Build(wad));
    EXPECT_EQ(Run({"E1M1"}).Out, OpeningLines() + "Cant Find Level");
    EXPECT_EQ(Run({"E1M2ABC"}).Out, OpeningLines() + "Cant Find Level");
    const RunResult r = Run({"e1m2abcd"});
    EXPECT_EQ(r.Out, FoundLines("E1M2ABCD"));
    EXPECT_EQ(CountOf(LevelLump::Things), 6u);
}

TEST_F(LumplookTest, AnyEntryWithTheNameIsTakenAsTheMarkerAndTheNextTenByPosition) {
    wadbuild::Wad wad;
    wad.Lumps.push_back(wadbuild::MakeLump("ENDOOM"));
    wadbuild::Bytes ten(20, 1);  // two "things" of 10 bytes, whatever the lump's name
    wad.Lumps.push_back(wadbuild::MakeLump("COLORMAP", ten));
    for (int i = 0; i < 9; ++i) wad.Lumps.push_back(wadbuild::MakeLump("STUFF", wadbuild::Bytes(8, 2)));
    PutWad(wadbuild::Build(wad));
    const RunResult r = Run({"ENDOOM"});
    EXPECT_EQ(r.Out, FoundLines("ENDOOM"));
    EXPECT_EQ(CountOf(LevelLump::Things), 2u);
    EXPECT_EQ(CountOf(LevelLump::Vertexes), 2u);  // 8 bytes of 4-byte vertexes
}

TEST_F(LumplookTest, TheWalkGoesOnIntoDataBehindTheDirectory) {
    wadbuild::Wad wad;
    wadbuild::Level level = wadbuild::SampleLevel();
    wadbuild::AddLevel(wad, "E1M1", level);
    // Keep the level's lumps but drop its marker from the directory: a marker entry
    // for E2M1 in the bytes behind the directory finds the things lump that follows.
    wad.Lumps.erase(wad.Lumps.begin());
    wadbuild::Bytes bytes = wadbuild::Build(wad);
    wadbuild::Bytes trailer;
    wadbuild::Put32(trailer, 0);
    wadbuild::Put32(trailer, 0);
    wadbuild::PutName(trailer, "E2M1");
    // Behind the marker, ten entries copied from the directory.
    const std::size_t directory = bytes.size() - 16 * wad.Lumps.size();
    trailer.insert(trailer.end(), bytes.begin() + static_cast<long>(directory), bytes.end());
    bytes.insert(bytes.end(), trailer.begin(), trailer.end());
    PutWad(bytes);
    const RunResult r = Run({"E2M1"});
    EXPECT_EQ(r.Out, FoundLines("E2M1"));
    EXPECT_EQ(CountOf(LevelLump::Things), 6u);
}

TEST_F(LumplookTest, AnExistingDumpDirectoryIsUsedAndItsFilesReplaced) {
    PutWad(SampleWadWith("E1M1"));
    fs::create_directory("dump");
    {
        std::ofstream old("dump/things.lev", std::ios::binary);
        old << std::string(100000, 'x');
    }
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, "");
    const std::string things = Dump("things.lev");
    EXPECT_EQ(things.rfind("OPT=OPTION\r\n00000:", 0), 0u);
    EXPECT_EQ(things.find('x'), std::string::npos);
}

// "Out of Memory" at each of the nine tables (eight record tables, then the
// blockmap): the files before are complete, the current one exists and is empty.
TEST_F(LumplookTest, OutOfMemoryStopsWithTheFatalMessageAfterAKey) {
    PutWad(SampleWadWith("E1M1"));
    ASSERT_EQ(Run({"E1M1"}).Status, 0);
    std::vector<std::string> complete;
    for (const std::string& name : DumpNames()) complete.push_back(Dump(name));
    const int tableOf[] = {0, 1, 2, 3, 4, 5, 6, 7, 9};  // dump index of allocation k (reject takes none)
    for (int k = 0; k < 9; ++k) {
        fs::remove_all("dump");
        platform::FailNextAllocation(k);
        const RunResult r = Run({"E1M1"});
        const std::string found = FoundLines("E1M1");
        const std::string beforeDone = found.substr(0, found.size() - std::string("Dump written!\n").size());
        EXPECT_EQ(r.Status, 0) << k;
        EXPECT_EQ(r.Out, beforeDone + "Fatal Error:Out of Memory\nPress any key to exit\n") << k;
        EXPECT_EQ(r.KeysLeft, 0u) << k;
        for (int d = 0; d < 10; ++d) {
            const std::string& name = DumpNames()[static_cast<std::size_t>(d)];
            if (d < tableOf[k]) EXPECT_EQ(Dump(name), complete[static_cast<std::size_t>(d)]) << k << " " << name;
            else if (d == tableOf[k]) EXPECT_EQ(Dump(name), "") << k << " " << name;
            else EXPECT_FALSE(DumpExists(name)) << k << " " << name;
        }
        EXPECT_FALSE(DumpExists("overview.png")) << k;
    }
}

// Ctrl-C during the long work: a break that comes in at each look at the break of a
// run in turn, during the directory walk (9,000 entries before the marker) and during
// each dump (a vertex lump of several buffer writes). The run ends at once with
// status 255 and no key read; the dumps finished before are whole, the one cut short
// is removed, none after it is begun.
TEST_F(LumplookTest, ABreakDuringTheWalkOrTheDumpsEndsTheRunAndRemovesTheCutDump) {
    wadbuild::Wad wad;
    for (int k = 0; k < 9000; ++k) wad.Lumps.push_back(wadbuild::MakeLump("FILLER"));
    wadbuild::Level level;
    for (int v = 0; v < 40000; ++v) wadbuild::AddVertex(level.Vertexes, v % 3000, -v % 2000);
    wadbuild::AddThing(level.Things, 1, 2, 90, 1, 7);
    wadbuild::AddLevel(wad, "E1M1", level);
    PutWad(wadbuild::Build(wad));
    ASSERT_EQ(Run({"E1M1"}).Status, 0);
    std::vector<std::string> complete;
    for (const std::string& name : DumpNames()) complete.push_back(Dump(name));
    ASSERT_GT(complete[3].size(), 3 * leveldump::DumpChunk);

    const std::string found = FoundLines("E1M1");
    const std::string beforeDone = found.substr(0, found.size() - std::string("Dump written!\n").size());
    bool walkCut = false, dumpCut = false;
    int check = 1;
    for (;; ++check) {
        fs::remove_all("dump");
        platform::RaiseBreakAtCheckForTests(check);
        const RunResult r = Run({"E1M1"});
        if (r.Status == 0) break;  // past the last look at the break: the whole run
        ASSERT_EQ(r.Status, 255) << check;
        EXPECT_EQ(r.KeysLeft, 1u) << check;
        if (r.Out == OpeningLines()) {
            walkCut = true;  // in the walk: no "Cant Find Level", no dump directory
            EXPECT_FALSE(fs::exists("dump")) << check;
            continue;
        }
        if (r.Out == found) {
            // After the dumps (the pictures' files): the key wait takes the break.
            for (std::size_t d = 0; d < complete.size(); ++d)
                EXPECT_EQ(Dump(DumpNames()[d]), complete[d]) << check << " " << DumpNames()[d];
            continue;
        }
        EXPECT_EQ(r.Out, beforeDone) << check;
        std::size_t d = 0;
        while (d < complete.size() && DumpExists(DumpNames()[d])) {
            EXPECT_EQ(Dump(DumpNames()[d]), complete[d]) << check << " " << DumpNames()[d];
            ++d;
        }
        for (std::size_t rest = d; rest < complete.size(); ++rest)
            EXPECT_FALSE(DumpExists(DumpNames()[rest])) << check << " " << DumpNames()[rest];
        if (d == 3) dumpCut = true;  // cut inside vertexes.lev, after some of its writes
        EXPECT_FALSE(DumpExists("overview.png")) << check;
    }
    platform::RaiseBreakAtCheckForTests(0);
    EXPECT_TRUE(walkCut);
    EXPECT_TRUE(dumpCut);
    EXPECT_GT(check, 12) << "the walk and every dump look at the break";
    for (std::size_t d = 0; d < complete.size(); ++d) EXPECT_EQ(Dump(DumpNames()[d]), complete[d]);
}

// Broken WADs, each a complete run or one of the known early ends.
TEST_F(LumplookTest, BrokenWadsEndInAKnownOutcome) {
    const wadbuild::Bytes good = SampleWadWith("E1M1");
    const std::size_t directory = static_cast<std::size_t>(leveldump::Signed32(good.data() + 8));
    const std::size_t markerEntry = directory + 16;  // behind PLAYPAL's entry
    struct Case {
        const char* What;
        wadbuild::Bytes Bytes;
        bool Found;
    };
    std::vector<Case> cases;
    cases.push_back({"empty file", {}, false});
    cases.push_back({"header of 11 bytes", wadbuild::Bytes(good.begin(), good.begin() + 11), false});
    {
        wadbuild::Bytes b = good;
        wadbuild::Patch32(b, 8, 0x7FFFFFF0);
        cases.push_back({"directory offset past the end", b, false});
        wadbuild::Patch32(b, 8, -16);
        cases.push_back({"negative directory offset", b, false});
        wadbuild::Patch32(b, 8, static_cast<std::int64_t>(good.size()));
        cases.push_back({"directory offset at the end", b, false});
    }
    cases.push_back({"directory cut inside the marker entry",
                     wadbuild::Bytes(good.begin(), good.begin() + static_cast<long>(markerEntry + 10)), false});
    cases.push_back({"directory cut after the marker (no lumps behind it)",
                     wadbuild::Bytes(good.begin(), good.begin() + static_cast<long>(markerEntry + 16)), true});
    cases.push_back({"directory cut in the sidedefs entry",
                     wadbuild::Bytes(good.begin(), good.begin() + static_cast<long>(markerEntry + 16 * 3 + 5)), true});
    {
        wadbuild::Bytes b = good;
        for (int lump = 1; lump <= 10; ++lump) {
            const std::size_t at = markerEntry + 16 * static_cast<std::size_t>(lump);
            const std::int64_t values[][2] = {{0, 0x7FFFFFFF}, {-5, 40},       {0x7FFFFFFF, 10}, {4, -1},
                                              {static_cast<std::int64_t>(good.size()), 100000},
                                              {0, 0x40000000}, {-1, -1},  {1, 0x7FFFFFFF}, {0, 3}, {3, 0x7FFFFFFF}};
            wadbuild::Patch32(b, at, values[lump - 1][0]);
            wadbuild::Patch32(b, at + 4, values[lump - 1][1]);
        }
        cases.push_back({"lump offsets and sizes huge, negative and past the file", b, true});
    }
    {
        wadbuild::Bytes b = good;
        // Every lump of the level points into the directory itself.
        for (int lump = 1; lump <= 10; ++lump) {
            const std::size_t at = markerEntry + 16 * static_cast<std::size_t>(lump);
            wadbuild::Patch32(b, at, static_cast<std::int64_t>(directory));
            wadbuild::Patch32(b, at + 4, 1000);
        }
        cases.push_back({"lumps over the directory running past the end", b, true});
    }
    for (const Case& c : cases) {
        fs::remove_all("dump");
        PutWad(c.Bytes);
        const RunResult r = Run({"E1M1"});
        EXPECT_EQ(r.Status, c.Found ? 0 : 2) << c.What;
        EXPECT_EQ(r.Err, c.Found ? "" : LevelHelp("DOOM1.WAD", "none")) << c.What;
        if (c.Found) {
            EXPECT_EQ(r.Out, FoundLines("E1M1")) << c.What;
            for (const std::string& name : DumpNames()) EXPECT_TRUE(DumpExists(name)) << c.What << " " << name;
            EXPECT_TRUE(DumpExists("overview.png")) << c.What;
        } else {
            EXPECT_EQ(r.Out, OpeningLines() + "Cant Find Level") << c.What;
        }
    }
}

TEST_F(LumplookTest, EntriesMissingBehindTheMarkerAreEmptyLumps) {
    wadbuild::Wad wad;
    wadbuild::Level level = wadbuild::SampleLevel();
    wad.Lumps.push_back(wadbuild::MakeLump("E1M1"));
    wad.Lumps.push_back(wadbuild::MakeLump("THINGS", level.Things));
    wad.Lumps.push_back(wadbuild::MakeLump("LINEDEFS", level.Linedefs));
    PutWad(wadbuild::Build(wad));
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(CountOf(LevelLump::Things), 6u);
    EXPECT_EQ(CountOf(LevelLump::Linedefs), 20u);
    EXPECT_EQ(CountOf(LevelLump::Sidedefs), 0u);
    EXPECT_EQ(Dump("sidedefs.lev"),
              "TINT=color remaping\r\nNAME1-3=texture for bottom middle and top respectivly\r\n"
              "?\?=Beats the hell outa me. Do you know?\r\n");
    EXPECT_EQ(Dump("vertexes.lev"), "");
    EXPECT_EQ(Dump("blockm.lev"),
              "This puppy is really wierd. It has something to do with\r\n"
              "collision with walls but I dont know how it works\r\n"
              "   0,   0,   0,   0\r\n");
}

}  // namespace
}  // namespace lumplooktest

namespace lumplooktest {
namespace {

// Every way a run ends, in one table: the status a script reads, standard output as
// the DOS program printed it, and standard error with its reports and the help that
// names the WAD's levels (each once, in directory order; "none" for a WAD without).
// The break (255) is the terminal's: the end-to-end tests type it.
TEST_F(LumplookTest, EachOutcomeEndsWithItsStatusAndTheErrorStreamSaysWhatWouldWork) {
    wadbuild::Wad both;
    both.Lumps.push_back(wadbuild::MakeLump("MAP01"));  // a bare marker counts as a level name
    wadbuild::AddLevel(both, "E1M2", wadbuild::SampleLevel());
    both.Lumps.push_back(wadbuild::MakeLump("ENDOOM"));
    wadbuild::AddLevel(both, "E1M1", wadbuild::SampleLevel());
    both.Lumps.push_back(wadbuild::MakeLump("E1M2"));  // a second E1M2 is not listed again
    both.Lumps.push_back(wadbuild::MakeLump("E1M10"));
    both.Lumps.push_back(wadbuild::MakeLump("MAP00"));
    const wadbuild::Bytes bothBytes = wadbuild::Build(both);
    wadbuild::Wad noLevels;
    noLevels.Lumps.push_back(wadbuild::MakeLump("PLAYPAL", wadbuild::Bytes(48, 7)));
    const wadbuild::Bytes noLevelBytes = wadbuild::Build(noLevels);

    const std::string names = "MAP01 E1M2 E1M1";
    const std::string usage = "USAGE:LUMPLOOK <level_name>\n" + FormatLines;
    const std::string noWad = "LUMPLOOK must be in the same directory as a WAD file\nnamed DOOM.WAD\n";
    enum Start { NoWad, Both, NoLevels, Variable, DumpFileBlocked, PictureBlocked };
    struct Case {
        const char* What;
        Start Setup;
        std::vector<std::string> Arguments;
        std::string Keys;
        int Status;
        std::string Out;
        std::string Err;
    };
    const Case cases[] = {
        {"no WAD", NoWad, {"E1M1"}, "\r", 1, noWad, "DOOM1.WAD: No such file or directory\n" + OtherWadHint},
        {"no WAD, no argument", NoWad, {}, "\r", 1, noWad, "DOOM1.WAD: No such file or directory\n" + OtherWadHint},
        {"usage", Both, {}, "\r", 0, OpeningLines() + usage, LevelHelp("DOOM1.WAD", names, "MAP01")},
        {"no level name", Both, {"LEVEL1"}, "\r", 2, OpeningLines() + FormatLines, LevelHelp("DOOM1.WAD", names, "MAP01")},
        {"MAPxx without LUMPLOOK_WAD", Both, {"MAP01"}, "\r", 2, OpeningLines() + FormatLines,
         LevelHelp("DOOM1.WAD", names, "MAP01")},
        {"no such level", Both, {"E3M3"}, "\r", 2, OpeningLines() + "Cant Find Level",
         LevelHelp("DOOM1.WAD", names, "MAP01")},
        {"no such level in a WAD without levels", NoLevels, {"E1M1"}, "\r", 2, OpeningLines() + "Cant Find Level",
         LevelHelp("DOOM1.WAD", "none")},
        {"no such level, LUMPLOOK_WAD", Variable, {"MAP02"}, "\r", 2, OpeningLines() + "Cant Find Level",
         LevelHelp("other.wad", names)},
        {"dumped", Both, {"E1M1"}, "\r", 0, FoundLines("E1M1"), ""},
        {"dumped, LUMPLOOK_WAD", Variable, {"E1M2"}, "\r", 0,
         OpeningLines() + leveldump::CreditLine + "other.wad:E1M2\nMaking Directory DUMP\nDump written!\n", ""},
        {"a dump file not written", DumpFileBlocked, {"E1M1"}, "\r", 4, FoundLines("E1M1"),
         "dump/sidedefs.lev: Is a directory\n"},
        {"the picture not written", PictureBlocked, {"E1M1"}, "\r", 4, FoundLines("E1M1"),
         "dump/overview.png: Is a directory\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all("dump");
        fs::remove("DOOM1.WAD");
        fs::remove("other.wad");
        ::unsetenv("LUMPLOOK_WAD");
        if (c.Setup == NoLevels) PutWad(noLevelBytes);
        if (c.Setup == Both || c.Setup == DumpFileBlocked || c.Setup == PictureBlocked) PutWad(bothBytes);
        if (c.Setup == Variable) {
            ASSERT_TRUE(wadbuild::WriteFile("other.wad", bothBytes));
            ASSERT_EQ(::setenv("LUMPLOOK_WAD", "other.wad", 1), 0);
        }
        if (c.Setup == DumpFileBlocked) fs::create_directories("dump/sidedefs.lev");
        if (c.Setup == PictureBlocked) fs::create_directories("dump/overview.png");
        const RunResult r = Run(c.Arguments, c.Keys);
        EXPECT_EQ(r.Status, c.Status) << c.What;
        EXPECT_EQ(r.Out, c.Out) << c.What;
        EXPECT_EQ(r.Err, c.Err) << c.What;
    }
}

}  // namespace
}  // namespace lumplooktest

namespace lumplooktest {
namespace {

// A dump directory a DOS machine made (DUMP) is used as it is; no second one is made.
TEST_F(LumplookTest, AnExistingDumpDirectoryInAnotherCaseIsUsed) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
    PutWad(wadbuild::Build(wad));
    fs::create_directory("DUMP");
    std::ofstream("DUMP/things.lev", std::ios::binary) << "old";
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, "");
    EXPECT_FALSE(fs::exists("dump"));
    EXPECT_EQ(ReadWhole("DUMP/things.lev").rfind("OPT=OPTION\r\n", 0), 0u) << "the old file is replaced";
    for (const std::string& name : DumpNames()) EXPECT_TRUE(fs::exists("DUMP/" + name)) << name;
    EXPECT_TRUE(fs::exists("DUMP/overview.png"));
    EXPECT_TRUE(fs::exists("DUMP/overview.svg"));
    // A file named Dump is no dump directory: dump/ is made beside it.
    fs::remove_all("DUMP");
    std::ofstream("Dump", std::ios::binary) << "a file";
    const RunResult beside = Run({"E1M1"});
    EXPECT_EQ(beside.Status, 0) << beside.Err;
    EXPECT_TRUE(fs::exists("dump/things.lev"));
    EXPECT_EQ(ReadWhole("Dump"), "a file");
}

}  // namespace
}  // namespace lumplooktest

namespace lumplooktest {
namespace {

// Ctrl-C during each walk over the directory: the lookup's, and the level list's
// after a miss or after the usage lines. A break at each look at the break in turn
// (9,000 entries before the level) ends the run with 255 and says nothing more on the
// error stream; some breaks land in the list's walk.
TEST_F(LumplookTest, EveryWalkOverTheDirectoryLooksAtTheBreak) {
    wadbuild::Wad wad;
    for (int k = 0; k < 9000; ++k) wad.Lumps.push_back(wadbuild::MakeLump("FILLER"));
    wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
    PutWad(wadbuild::Build(wad));
    const std::string usage = OpeningLines() + "USAGE:LUMPLOOK <level_name>\n" + FormatLines;
    struct Case {
        std::vector<std::string> Arguments;
        int Status;           // the run's without a break
        std::string ListOut;  // standard output when the break lands in the list's walk
    };
    const Case cases[] = {{{"E3M3"}, 2, OpeningLines() + "Cant Find Level"}, {{}, 0, usage}};
    for (const Case& c : cases) {
        int inList = 0, check = 1;
        for (;; ++check) {
            platform::RaiseBreakAtCheckForTests(check);
            const RunResult r = Run(c.Arguments);
            if (r.Status != 255) {
                EXPECT_EQ(r.Status, c.Status) << check;
                EXPECT_EQ(r.Err, LevelHelp("DOOM1.WAD", "E1M1")) << check;
                break;
            }
            EXPECT_EQ(r.Err, "") << check << ": the help goes on after the break";
            if (r.Out == c.ListOut) ++inList;
        }
        platform::RaiseBreakAtCheckForTests(0);
        EXPECT_GE(inList, 2) << c.ListOut << ": the list's walk never looks at the break";
    }
}

}  // namespace
}  // namespace lumplooktest
