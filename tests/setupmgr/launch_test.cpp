// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL's launch: the driver's command line built from a setup and real runs of a
// driver (a small script in the scratch directory that records the arguments it was
// given), hostile texts in the setup, a native port's arguments, and a DOS driver's
// session in DOSBox.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <vector>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <gtest/gtest.h>

#include "files/filefaults.h"
#include <cerrno>

#include "launch.h"
#include "quomel_fixture.h"
#include "store.h"
#include "menus.h"
#include "run/dosrun.h"

namespace {

using namespace quomeltest;

// The braces value-initialise the record before NewSetup fills it, so no expected line depends on
// leftover stack bytes. Cases state only how they differ from this base.
SetupRecord Defaults() {
    SetupRecord setup{};
    NewSetup(setup);
    return setup;
}

struct ArgsCase {
    const char* Name;
    SetupRecord Setup;
    // The whole expected text, blanks included. Null marks the overlong-length case, whose
    // expectation the Table test builds itself.
    const char* Line;
};

// Sets a value for each part of the line at once, so the table can pin their order. Save slot 3
// comes out as "-loadgame 2", because slots count from 1 here and from 0 on the command line.
SetupRecord WithExample() {
    SetupRecord s = Defaults();
    s.ComPort = 1;
    s.Skill = 4;
    s.GameConfig.Assign("DM.CFG");
    s.Connection = DialOut;
    s.DialNumber.Assign("123");
    s.GameType = Deathmatch;
    s.Monsters = RespawningMonsters;
    s.Episode = 2;
    s.StartLevel = 5;
    s.SaveSlot = 3;
    s.ExtraArgs.Assign("-file MAPS.WAD");
    return s;
}

// Applies the change to a fresh copy of the defaults, so no table row can affect another and any
// difference in its line comes from the fields it names.
template <typename Change>
SetupRecord DefaultsWith(Change change) {
    SetupRecord s = Defaults();
    change(s);
    return s;
}

// The rows pin the choices in the line. Start level 1 gives "-episode N", while another level
// gives "-devparm -wart N L", even 0 or 9. Numbers outside the known connections, game types and
// monster settings add no word at all. An empty dial number still leaves its two blanks, and with
// no extra parameters the line ends in a blank.
std::vector<ArgsCase> ArgsCases() {
    return {
        {"Defaults", Defaults(), " -com2 -skill 3 -config DEFAULT.CFG -answer -episode 1 "},
        {"FullExample", WithExample(),
         " -com1 -skill 4 -config DM.CFG -dial 123 -deathmatch -respawn -devparm -wart 2 5 -loadgame 2 -file MAPS.WAD"},
        {"EpisodeThreeLevelOne", DefaultsWith([](SetupRecord& s) { s.Episode = 3; }),
         " -com2 -skill 3 -config DEFAULT.CFG -answer -episode 3 "},
        {"EpisodeOneLevelNine", DefaultsWith([](SetupRecord& s) { s.StartLevel = 9; }),
         " -com2 -skill 3 -config DEFAULT.CFG -answer -devparm -wart 1 9 "},
        {"NullModem", DefaultsWith([](SetupRecord& s) { s.Connection = NullModem; }),
         " -com2 -skill 3 -config DEFAULT.CFG -episode 1 "},
        {"AlreadyConnected", DefaultsWith([](SetupRecord& s) { s.Connection = AlreadyConnected; }),
         " -com2 -skill 3 -config DEFAULT.CFG -episode 1 "},
        {"UnknownConnection", DefaultsWith([](SetupRecord& s) { s.Connection = 9; }),
         " -com2 -skill 3 -config DEFAULT.CFG -episode 1 "},
        {"AnswerIgnoresNumber", DefaultsWith([](SetupRecord& s) { s.DialNumber.Assign("5551234"); }),
         " -com2 -skill 3 -config DEFAULT.CFG -answer -episode 1 "},
        {"DialEmptyNumber", DefaultsWith([](SetupRecord& s) { s.Connection = DialOut; }),
         " -com2 -skill 3 -config DEFAULT.CFG -dial  -episode 1 "},
        {"NoMonsters", DefaultsWith([](SetupRecord& s) { s.Monsters = NoMonsters; }),
         " -com2 -skill 3 -config DEFAULT.CFG -answer -nomonsters -episode 1 "},
        {"OddGameTypeAndMonsters", DefaultsWith([](SetupRecord& s) { s.GameType = 7; s.Monsters = -1; }),
         " -com2 -skill 3 -config DEFAULT.CFG -answer -episode 1 "},
        {"FirstSaveSlot", DefaultsWith([](SetupRecord& s) { s.SaveSlot = 1; }),
         " -com2 -skill 3 -config DEFAULT.CFG -answer -episode 1 -loadgame 0 "},
        {"LastSaveSlot", DefaultsWith([](SetupRecord& s) { s.SaveSlot = 6; }),
         " -com2 -skill 3 -config DEFAULT.CFG -answer -episode 1 -loadgame 5 "},
        // A garbage record: bytes of 128 and up read as negative numbers.
        {"NegativeNumbers", DefaultsWith([](SetupRecord& s) { s.ComPort = -128; s.Skill = -1; s.StartLevel = 0; s.SaveSlot = -128; }),
         " -com-128 -skill -1 -config DEFAULT.CFG -answer -devparm -wart 1 0 -loadgame -129 "},
        // Length bytes above the capacity count as the capacity.
        {"OverlongLengthBytes",
         DefaultsWith([](SetupRecord& s) {
             // Assign writes the 12 letters first, and only then is the length byte overwritten.
             // The text is therefore known up to the capacity, and a length of 200 must still
             // yield exactly those 12.
             s.GameConfig.Assign("ABCDEFGHIJKL");
             s.GameConfig.Length = 200;
             // Same trick with 50 characters and a length of 255. Reading by the raw length would
             // run on into whatever follows the field.
             s.ExtraArgs.Assign(std::string(50, 'x'));
             s.ExtraArgs.Length = 255;
         }),
         nullptr},
    };
}

TEST(BuildGameArgsTest, Table) {
    for (const ArgsCase& c : ArgsCases()) {
        const LineText line = BuildGameArgs(c.Setup);
        if (c.Line != nullptr) {
            EXPECT_EQ(line.View(), c.Line) << c.Name;
        } else {
            // The defaults with both full fields in place. The blank after "-episode 1" separates
            // the extra parameters, and nothing follows them.
            EXPECT_EQ(line.View(), " -com2 -skill 3 -config ABCDEFGHIJKL -answer -episode 1 " + std::string(50, 'x'))
                << c.Name;
        }
    }
}

TEST(BuildGameArgsTest, SetupIsOnlyRead) {
    const SetupRecord before = WithExample();
    SetupRecord setup = before;
    BuildGameArgs(setup);
    // Compares raw bytes, not the texts' visible parts, so a change to a length byte or to
    // characters beyond a text's length would show up too.
    EXPECT_EQ(std::memcmp(&setup, &before, sizeof setup), 0);
}

// ---- Real runs ----------------------------------------------------------------

// A driver that writes each argument it gets on a line of ARGS.TXT.
constexpr const char* RecordingDriver =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n";

// Base for the tests that really start a program. The driver is a shell script, so what arrives in
// its argument list can be compared word by word with the line that was built.
class RunSerialGameTest : public QuomelTest {
protected:
    void SetUp() override {
        // Must come first: the base sets up the scratch directory, and the relative file names
        // used here and in the tests have to land in it.
        QuomelTest::SetUp();
        WriteWholeFile("RECORD.EXE", RecordingDriver);
        // Without the execute bit the script could not be started. A fatal failure in SetUp keeps
        // the test body from running.
        ASSERT_EQ(chmod("RECORD.EXE", 0755), 0);
    }

    // Returns one element per line, so an argument with blanks inside would show up as a single
    // element and differ from the expected words.
    static std::vector<std::string> RecordedArgs() {
        std::vector<std::string> args;
        std::istringstream in(ReadWholeFile("ARGS.TXT"));
        for (std::string line; std::getline(in, line);) args.push_back(line);
        return args;
    }
    // What a driver should receive: the first 126 characters, split at blanks.
    static std::vector<std::string> Expected(std::string_view line) {
        std::vector<std::string> args;
        // substr stops at the end of a shorter line, so such lines pass whole. A word lying across
        // the limit is kept as its first part, just as the driver should get it.
        std::istringstream in(std::string(line.substr(0, 126)));
        for (std::string word; in >> word;) args.push_back(word);
        return args;
    }
};

// The plain case: the arguments arrive in order without the line's outer blanks, the screen shows
// only the running message, and keys typed meanwhile are discarded.
TEST_F(RunSerialGameTest, RunsTheDriverWithTheLine) {
    SetupRecord setup = Defaults();
    setup.SerialDriver.Assign("RECORD.EXE");
    platform::ScriptKeys("abc" + KeyUp);  // typed while the game runs

    RunSerialGame(setup);

    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"-com2", "-skill", "3", "-config", "DEFAULT.CFG", "-answer",
                                                        "-episode", "1"}));
    EXPECT_EQ(RowText(1), "");
    EXPECT_EQ(RowText(2), "Running Serial DOOM....");
    EXPECT_EQ(RowText(3), "");
    EXPECT_EQ(RowText(5), "");  // no report
    EXPECT_EQ(platform::WhereY(), 4);
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);  // nothing of it reaches the menu
}

// Puts shell syntax into each free text field: a separator, a pipe, command substitution,
// redirection and a wildcard. They must arrive as ordinary words, still split at blanks, so
// "1;touch" and "HACK1" are two arguments.
TEST_F(RunSerialGameTest, NoCharacterStartsAnotherCommand) {
    SetupRecord setup = Defaults();
    setup.SerialDriver.Assign("RECORD.EXE");
    setup.Connection = DialOut;
    setup.DialNumber.Assign("1;touch HACK1");
    setup.GameConfig.Assign("A&B|C.CFG");
    setup.ExtraArgs.Assign("$(touch HACK2) `touch HACK3` >HACK4 *");

    RunSerialGame(setup);

    EXPECT_EQ(RecordedArgs(), Expected(BuildGameArgs(setup).View()));
    // A shell would have replaced the star with the names in the scratch directory, which holds at
    // least RECORD.EXE. The line has 102 characters, so the 126 limit does not cut the star off.
    EXPECT_EQ(RecordedArgs().back(), "*");
    for (const char* name : {"HACK1", "HACK2", "HACK3", "HACK4"}) EXPECT_FALSE(PathExists(name)) << name;
}

// Everything before the extra parameters takes 94 characters, including the blank that separates
// them. The remaining 32 hold "-file AAAAAAAA.WAD BBBBBBBB.WAD " exactly, so BBBBBBBB.WAD is the
// last argument to arrive.
TEST_F(RunSerialGameTest, DriverGetsOnlyTheFirst126Characters) {
    SetupRecord setup = Defaults();
    setup.SerialDriver.Assign("RECORD.EXE");
    setup.Connection = DialOut;
    setup.DialNumber.Assign("12345678901234567890");
    setup.GameType = Deathmatch;
    setup.StartLevel = 9;
    setup.ExtraArgs.Assign("-file AAAAAAAA.WAD BBBBBBBB.WAD CCCCCCCC.WAD DDDDDD");
    const LineText line = BuildGameArgs(setup);
    // Guards the test itself: with a line of 126 characters or fewer nothing would be cut and the
    // comparison would prove nothing.
    ASSERT_GT(line.Size(), 126u);

    RunSerialGame(setup);

    EXPECT_EQ(RecordedArgs(), Expected(line.View()));
    EXPECT_NE(RecordedArgs().back(), "DDDDDD");
}

struct FailedStartCase {
    const char* Name;
    const char* Driver;
    // The number expected after "DOS Error #" on the screen.
    int Error;
};
// Failure reports and the test list show the case's name, not its bytes.
void PrintTo(const FailedStartCase& c, std::ostream* os) { *os << c.Name; }

class FailedStartTest : public RunSerialGameTest, public ::testing::WithParamInterface<FailedStartCase> {};

TEST_P(FailedStartTest, ReportsTheErrorAndWaitsForAKey) {
    const FailedStartCase& c = GetParam();
    // Executable but with neither a program format nor a "#!" line, so the start fails on the
    // content and not on the permission.
    WriteWholeFile("TEXT.EXE", "this is no program\n");
    ASSERT_EQ(chmod("TEXT.EXE", 0755), 0);
    SetupRecord setup = Defaults();
    setup.SerialDriver.Assign(c.Driver);
    const SetupRecord before = setup;
    platform::ScriptKeys(KeyDown);  // the 0 answers the pause; its scan code is emptied

    RunSerialGame(setup);

    EXPECT_EQ(RowText(2), "Running Serial DOOM....");
    EXPECT_EQ(RowText(4), "");
    EXPECT_EQ(RowText(5), "DOS Error #" + std::to_string(c.Error));
    EXPECT_EQ(RowText(6), "QUOMEL Could not load DOOM with this configuration.");
    EXPECT_EQ(RowText(7), "");
    EXPECT_EQ(RowText(8), "Press any key to return to menu ...");
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    EXPECT_EQ(std::memcmp(&setup, &before, sizeof setup), 0);
    // RECORD.EXE exists in every case, so this also shows that the name "RECORD" is not completed
    // with an extension and started.
    EXPECT_FALSE(PathExists("ARGS.TXT"));
}

// A driver name that matches no file and an empty name both report 2; a file that is there but
// cannot be run as a program reports 8.
INSTANTIATE_TEST_SUITE_P(Launch, FailedStartTest,
                         ::testing::Values(FailedStartCase{"MissingDriver", "SERSETUP.EXE", 2},
                                           FailedStartCase{"NameWithoutExtension", "RECORD", 2},
                                           FailedStartCase{"NotAProgram", "TEXT.EXE", 8},
                                           FailedStartCase{"EmptyName", "", 2}),
                         [](const ::testing::TestParamInfo<FailedStartCase>& info) { return info.param.Name; });

// ---- Native game runs (HANGAR_GAME) ------------------------------------------------

// A game that writes each argument it gets on a line of ARGS.TXT, prints a line
// and ends with the status in GAME_STATUS (0 where not set).
constexpr const char* RecordingGame =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
    "echo 'D_InitNetGame: Failed to connect to 10.0.0.5:2323:'\n"
    "echo 'No response from server'\n"
    "exit ${GAME_STATUS:-0}\n";

// Adds a native game script beside the recording driver. Both write ARGS.TXT, so the arguments
// found there tell which of the two ran.
class NativeRunTest : public RunSerialGameTest {
public:
    // Members are built before SetUp and the test body run, so this takes PATH before a test
    // changes it. The refused-run test puts it back from Value.
    hangartest::SavedVariable SavedPath{"PATH"};

protected:
protected:
    void SetUp() override {
        RunSerialGameTest::SetUp();
        // A failed ASSERT in the base SetUp only returns from that function, so without this check
        // the set-up would carry on.
        if (HasFatalFailure()) return;
        WriteWholeFile("game.sh", RecordingGame);
        ASSERT_EQ(chmod("game.sh", 0755), 0);
        // A directory of its own for temporary files, empty at the start, lets a test see exactly
        // what a run left behind.
        ASSERT_EQ(::mkdir("tmp", 0700), 0);
        ::setenv("TMPDIR", (Scratch + "/tmp").c_str(), 1);
    }
    hangartest::SavedVariable SavedTemp{"TMPDIR"};
    hangartest::SavedVariable SavedStatus{"GAME_STATUS"};
};

TEST_F(NativeRunTest, RunsTheGameWithItsOwnArgumentsFirst) {
    ::setenv("HANGAR_GAME", "  ./game.sh  -iwad DOOM2.WAD -WARP 7 ", 1);
    ::setenv("QUOMEL_PORT", "2400", 1);
    SetupRecord setup = Defaults();  // AnswerCall: the game is hosted here
    setup.GameType = Deathmatch;
    setup.SerialDriver.Assign("RECORD.EXE");
    platform::ScriptKeys("abc");  // typed while the game runs

    RunSerialGame(setup);

    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"-iwad", "DOOM2.WAD", "-WARP", "7", "-privateserver", "-nodes",
                                                        "2", "-port", "2400", "-skill", "3", "-deathmatch"}));
    EXPECT_EQ(RowText(2), "Running Serial DOOM....");
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(RowText(row), "") << row;  // the game's lines are in its log
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty("tmp"));  // a good run leaves nothing
}

TEST_F(NativeRunTest, FailedGameSaysWhyAndWhereItsLogIs) {
    ::setenv("HANGAR_GAME", "./game.sh", 1);
    ::setenv("GAME_STATUS", "255", 1);
    SetupRecord setup = Defaults();
    setup.Connection = DialOut;
    setup.DialNumber.Assign("10.0.0.5");
    platform::ScriptKeys("x");  // the pause

    RunSerialGame(setup);

    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"-connect", "10.0.0.5:2323", "-skill", "3", "-warp", "1", "1"}));
    EXPECT_EQ(RowText(4), "");
    EXPECT_NE(RowText(5).find("No response from server"), std::string::npos) << RowText(5);
    const std::string logLine = RowText(6);
    ASSERT_EQ(logLine.rfind("game.sh's log: " + Scratch + "/tmp/", 0), 0u) << logLine;
    const std::string log = ReadWholeFile(logLine.substr(logLine.find(": ") + 2));
    EXPECT_NE(log.find("No response from server"), std::string::npos) << log;
    EXPECT_EQ(RowText(7), "");
    EXPECT_EQ(RowText(8), "Press any key to return to menu ...");
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

// The log's place is named whole: under a TMPDIR too long for one row with the rest
// of the line, the line goes on on the next row.
TEST_F(NativeRunTest, TheLogsPathIsShownWholeOnTheNextRows) {
    const std::string temp = Scratch + "/tmp/" + std::string(38 - (Scratch.size() + 5), 't');
    ASSERT_EQ(temp.size(), 38u);
    ASSERT_EQ(::mkdir(temp.c_str(), 0700), 0);
    ::setenv("TMPDIR", temp.c_str(), 1);
    ::setenv("HANGAR_GAME", "./game.sh", 1);
    ::setenv("GAME_STATUS", "3", 1);
    platform::ScriptKeys("x");  // the pause

    RunSerialGame(Defaults());

    const std::string shown = RowText(6) + RowText(7);
    ASSERT_EQ(shown.rfind("game.sh's log: " + temp + "/hangar-game-", 0), 0u) << shown;
    EXPECT_EQ(shown.size(), std::string("game.sh's log: ").size() + temp.size() + 19 + 9) << shown;
    EXPECT_TRUE(PathExists(shown.substr(15))) << shown;
    EXPECT_EQ(RowText(8), "");
    EXPECT_EQ(RowText(9), "Press any key to return to menu ...");
}

// A start that fails for a reason of the system's (too many open files) says which.
TEST_F(NativeRunTest, AFailedStartGivesTheSystemsReason) {
    ::setenv("HANGAR_GAME", "./game.sh", 1);
    platform::FailNextFileOperation(platform::FileOperation::Run, EMFILE);
    platform::ScriptKeys("x");

    RunSerialGame(Defaults());

    EXPECT_FALSE(PathExists("ARGS.TXT"));
    EXPECT_EQ(RowText(5), "DOS Error #24");
    EXPECT_EQ(RowText(6), "QUOMEL Could not load DOOM with this configuration.");
    EXPECT_EQ(RowText(7), "The program HANGAR_GAME names could not be started: Too many open files");
}

// A NUL among the stored extra parameters cannot reach a program's argument: the run
// is refused and says so, nothing about a length.
TEST_F(NativeRunTest, ANulInTheExtraParametersIsNamed) {
    ::setenv("HANGAR_GAME", "./game.sh", 1);
    SetupRecord setup = Defaults();
    setup.ExtraArgs.Assign(std::string_view("-file a\0b.wad", 14));
    platform::ScriptKeys("x");

    RunSerialGame(setup);

    EXPECT_FALSE(PathExists("ARGS.TXT"));
    EXPECT_EQ(RowText(5), "Not run: the extra parameters hold a NUL byte.");
    EXPECT_EQ(RowText(7), "Press any key to return to menu ...");
}

struct RefusedRunCase {
    const char* Name;
    const char* Game;     // HANGAR_GAME
    const char* Number;   // DialOut's number
    // Empty strings are checked as well: they stand for rows that must be blank.
    std::vector<std::string> Rows;  // from row 5 on
};
void PrintTo(const RefusedRunCase& c, std::ostream* os) { *os << c.Name; }

class RefusedNativeRunTest : public NativeRunTest, public ::testing::WithParamInterface<RefusedRunCase> {};

// Nothing runs: the reason in one line (a program not found also as a failed
// start with its number), then the pause.
TEST_P(RefusedNativeRunTest, SaysWhyInOneLine) {
    const RefusedRunCase& c = GetParam();
    const std::string game = c.Game == std::string("./LONG") ? "./" + std::string(1400, 'g') : c.Game;
    ::setenv("HANGAR_GAME", game.c_str(), 1);
    ::setenv("PATH", "/nonexistent", 1);
    SetupRecord setup = Defaults();
    setup.Connection = DialOut;
    setup.DialNumber.Assign(c.Number);
    platform::ScriptKeys("x");

    RunSerialGame(setup);
    ::setenv("PATH", SavedPath.Value.c_str(), 1);

    EXPECT_FALSE(PathExists("ARGS.TXT"));
    EXPECT_EQ(RowText(4), "");
    for (std::size_t i = 0; i < c.Rows.size(); ++i) EXPECT_EQ(RowText(5 + static_cast<int>(i)), c.Rows[i]) << i;
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Launch, RefusedNativeRunTest,
    ::testing::Values(
        RefusedRunCase{"NumberIsNoHost", "./game.sh", "555 1234",
                       {"Not run: the number to dial is not host[:port]: \"555 1234\"", "",
                        "Press any key to return to menu ..."}},
        RefusedRunCase{"GameNotOnPath", "chocolate-doom -iwad X", "10.0.0.5",
                       {"DOS Error #2", "QUOMEL Could not load DOOM with this configuration.",
                        // 81 characters: the run screen wraps the line
                        "HANGAR_GAME names chocolate-doom, which is in none of PATH's absolute directorie", "s", "",
                        "Press any key to return to menu ..."}},
        RefusedRunCase{"GameNotThere", "./nogame.sh", "10.0.0.5",
                       {"DOS Error #2", "QUOMEL Could not load DOOM with this configuration.",
                        "The program HANGAR_GAME names could not be started: No such file or directory", "",
                        "Press any key to return to menu ..."}},
        // One path too long for a file name is no matter of words.
        RefusedRunCase{"GamePathTooLong", "./LONG", "10.0.0.5",
                       {"DOS Error #36", "QUOMEL Could not load DOOM with this configuration.",
                        "The program HANGAR_GAME names could not be started: File name too long", "",
                        "Press any key to return to menu ..."}},
        // A tab separates HANGAR_GAME's words as a blank does.
        RefusedRunCase{"GameNameEndsAtATab", "woof-doom\t-iwad\tX", "10.0.0.5",
                       {"DOS Error #2", "QUOMEL Could not load DOOM with this configuration.",
                        "HANGAR_GAME names woof-doom, which is in none of PATH's absolute directories", "",
                        "Press any key to return to menu ..."}}),
    [](const ::testing::TestParamInfo<RefusedRunCase>& info) { return info.param.Name; });

// A blank HANGAR_GAME is none: the driver runs as before.
TEST_F(NativeRunTest, BlankVariableRunsTheDriver) {
    ::setenv("HANGAR_GAME", "   ", 1);
    SetupRecord setup = Defaults();
    setup.SerialDriver.Assign("RECORD.EXE");
    RunSerialGame(setup);
    // The "-com2" and "-answer" words belong to the serial driver's line; the native form would
    // have "-privateserver" or "-connect" instead.
    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"-com2", "-skill", "3", "-config", "DEFAULT.CFG", "-answer",
                                                        "-episode", "1"}));
}

}  // namespace

// ---- Hostile texts in the setup: shell syntax, quotes, line ends, leading dashes, full
// fields and bytes above 127 in SerialDriver, DialNumber, ExtraArgs and GameConfig.
// The main menu's R runs a recording driver, which writes each argument it gets
// NUL-separated, so an argument holding a line end reads back whole. The driver must
// get exactly the first 126 characters of the command line split at blanks, nothing
// may run but the driver named (no file appears beside it), and a driver of the same
// name elsewhere on PATH is never run.
namespace {

using namespace quomeltest;

// Writes its arguments NUL-separated into ARGS.BIN in the current directory.
constexpr const char* NulRecordingDriver = "#!/bin/sh\nprintf '%s\\0' \"$@\" > ARGS.BIN\n";
// Leaves a mark when run: it must never be.
constexpr const char* DecoyDriver = "#!/bin/sh\ntouch DECOY\n";

enum class Field { SerialDriver, DialNumber, ExtraArgs, GameConfig };

struct HostileCase {
    const char* Name;
    Field Where;
    std::string Value;
    std::string Arrives;  // one argument the driver must get whole ("" for driver names)
};

std::vector<HostileCase> HostileCases() {
    using F = Field;
    return {
        {"DialSemicolon", F::DialNumber, "1;touch CANARY", "1;touch"},
        {"DialCommandSubstitution", F::DialNumber, "$(touch CANARY)", "$(touch"},
        {"DialBackquotes", F::DialNumber, "`touch CANARY`", "`touch"},
        {"DialQuotes", F::DialNumber, "'\"5551234\"'", "'\"5551234\"'"},
        {"DialLineEnd", F::DialNumber, "12\ntouch CANARY", "12\ntouch"},
        {"DialLeadingDash", F::DialNumber, "-deathmatch", "-deathmatch"},
        {"DialFullLength", F::DialNumber, "12345678901234567890", "12345678901234567890"},
        {"DialHighBytes", F::DialNumber, "\x81\xe4\xff\x80", "\x81\xe4\xff\x80"},
        {"DialAndAnd", F::DialNumber, "1&&touch CANARY", "1&&touch"},
        {"DialPipe", F::DialNumber, "1|touch CANARY", "1|touch"},
        {"ExtraRedirect", F::ExtraArgs, ">CANARY <ARGS.BIN 2>&1", ">CANARY"},
        {"ExtraGlobs", F::ExtraArgs, "* ?.EXE [A-Z]* ~", "*"},
        {"ExtraVariables", F::ExtraArgs, "$HOME ${PATH} %PATH% $0", "${PATH}"},
        {"ExtraBackslashes", F::ExtraArgs, "a\\ b \\\\ \\n \\", "a\\"},
        {"ExtraControlBytes", F::ExtraArgs, "a\tb\rc\x1b[2J", "b\rc\x1b[2J"},  // a tab separates, as a blank
        {"ExtraEverythingAtOnce", F::ExtraArgs, ";touch CANARY & $(touch CANARY) | `touch CANARY`", "$(touch"},
        {"ExtraFullLengthRunsOfBlanks", F::ExtraArgs, "  -file   " + std::string(34, 'W') + "  .WAD", "-file"},
        {"ConfigSemicolon", F::GameConfig, ";touch CANAR", ";touch"},
        {"ConfigCommandSubstitution", F::GameConfig, "$(touch CAN)", "$(touch"},
        {"ConfigQuote", F::GameConfig, "\"A.CFG", "\"A.CFG"},
        {"ConfigLeadingDash", F::GameConfig, "-nomonsters", "-nomonsters"},
        {"ConfigHighBytes", F::GameConfig, "\xc4\x81\xff.CFG", "\xc4\x81\xff.CFG"},
        {"DriverSemicolon", F::SerialDriver, "R;touch CANA", ""},
        {"DriverCommandSubstitution", F::SerialDriver, "$(touch CAN)", ""},
        {"DriverBackquotes", F::SerialDriver, "`touch CAN`", ""},
        {"DriverLeadingDash", F::SerialDriver, "-R.EXE", ""},
        {"DriverLineEnd", F::SerialDriver, "R\ntouch C", ""},
        {"DriverBlank", F::SerialDriver, "R X.EXE", ""},
        {"DriverHighBytes", F::SerialDriver, "R\x81\xff.EXE", ""},
        {"DriverFullLength", F::SerialDriver, "ABCDEFGH.EXE", ""},
        {"DriverQuotes", F::SerialDriver, "'R'\".EXE\"", ""},
        {"DriverStar", F::SerialDriver, "R*.EXE", ""},
        {"DriverQuestionMark", F::SerialDriver, "R?.EXE", ""},
    };
}

// What the driver must get: the command line's first 126 characters split at
// blanks (byte 32 only), runs of blanks giving no empty arguments.
std::vector<std::string> ExpectedArguments(std::string_view line) {
    line = line.substr(0, 126);
    std::vector<std::string> args;
    std::string word;
    for (char c : line) {
        if (c != ' ' && c != '\t') {
            word += c;
        } else if (!word.empty()) {
            args.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) args.push_back(word);
    return args;
}

std::vector<std::string> RecordedArguments() {
    std::vector<std::string> args;
    const std::string bytes = ReadWholeFile("ARGS.BIN");
    std::size_t start = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\0') continue;
        args.push_back(bytes.substr(start, at - start));
        start = at + 1;
    }
    return args;
}

std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void PutProgram(const std::string& path, const char* script) {
    WriteWholeFile(path, script);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
}

class HostileSetup : public QuomelTest {
protected:
    void SetUp() override {
        QuomelTest::SetUp();
        // A directory on PATH, outside the current one, holding decoys.
        char pattern[] = "/tmp/quomel-path-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        PathDir = pattern;
        const char* path = std::getenv("PATH");
        OldPath = path != nullptr ? path : "";
        ASSERT_EQ(setenv("PATH", (PathDir + ":" + OldPath).c_str(), 1), 0);
    }
    void TearDown() override {
        setenv("PATH", OldPath.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(PathDir, ignored);
        QuomelTest::TearDown();
    }
    static void ClearDirectory() {
        for (const std::string& name : Entries()) std::filesystem::remove_all(name);
    }

    std::string PathDir;
    std::string OldPath;
};

TEST_F(HostileSetup, DriverGetsExactlyTheSplitLineAndNothingElseRuns) {
    const std::vector<HostileCase> cases = HostileCases();
    ASSERT_GE(cases.size(), 20u);
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearDirectory();
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        NewSetup(setupmgr::Setup.ActiveSetup);
        SetupRecord& setup = setupmgr::Setup.ActiveSetup;
        setup.SerialDriver.Assign("RECORD.EXE");
        switch (c.Where) {
            case Field::SerialDriver: setup.SerialDriver.Assign(c.Value); break;
            case Field::DialNumber:
                setup.Connection = DialOut;
                setup.DialNumber.Assign(c.Value);
                break;
            case Field::ExtraArgs: setup.ExtraArgs.Assign(c.Value); break;
            case Field::GameConfig: setup.GameConfig.Assign(c.Value); break;
        }
        ASSERT_EQ(std::string(setup.SerialDriver.View()), c.Where == Field::SerialDriver ? c.Value : "RECORD.EXE")
            << "the value does not fit its field";
        const std::string driver(setup.SerialDriver.View());
        PutProgram(driver, NulRecordingDriver);
        PutProgram(PathDir + "/" + driver, DecoyDriver);
        // Names a glob in the driver's name would match.
        if (c.Name == std::string("DriverStar") || c.Name == std::string("DriverQuestionMark"))
            PutProgram("RX.EXE", DecoyDriver);
        const SetupRecord before = setup;

        // The main menu's R; back at the menu the input ends (keys queued behind the R
        // would count as typed during the game and be dropped).
        platform::ScriptKeys("r");
        platform::ScriptEndOfInput();
        EXPECT_EQ(platform::RunCatchingExit(MainMenu), 255);

        const std::vector<std::string> got = RecordedArguments();
        EXPECT_EQ(got, ExpectedArguments(BuildGameArgs(setup).View()));
        if (!c.Arrives.empty()) {
            EXPECT_NE(std::find(got.begin(), got.end(), c.Arrives), got.end()) << "not whole";
        }
        std::vector<std::string> expectedEntries = {"ARGS.BIN", driver};
        if (c.Name == std::string("DriverStar") || c.Name == std::string("DriverQuestionMark"))
            expectedEntries.push_back("RX.EXE");
        std::sort(expectedEntries.begin(), expectedEntries.end());
        EXPECT_EQ(Entries(), expectedEntries) << "something beside the driver ran";
        EXPECT_FALSE(PathExists(PathDir + "/DECOY"));
        EXPECT_EQ(std::memcmp(&setup, &before, sizeof setup), 0);
    }
}

// The cut at 126 characters falls inside hostile text: the driver gets the head of it.
TEST_F(HostileSetup, CutAt126InsideHostileText) {
    SetupRecord& setup = setupmgr::Setup.ActiveSetup;
    NewSetup(setup);
    setup.SerialDriver.Assign("RECORD.EXE");
    setup.Connection = DialOut;
    setup.DialNumber.Assign("$(touch CANARY)`x`;|");
    setup.GameConfig.Assign("$(touch C);&");
    setup.GameType = Deathmatch;
    setup.StartLevel = 9;
    setup.ExtraArgs.Assign("-file;touch CANARY && $(rm -rf ARGS.BIN) `touch C`");
    const LineText line = BuildGameArgs(setup);
    ASSERT_GT(line.Size(), 126u);
    PutProgram("RECORD.EXE", NulRecordingDriver);
    RunSerialGame(setup);
    const std::vector<std::string> got = RecordedArguments();
    EXPECT_EQ(got, ExpectedArguments(line.View()));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "-com2");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ARGS.BIN", "RECORD.EXE"}));
}

// A driver that is not in the current directory is never looked for on PATH, not
// even when its name is that of a program there.
TEST_F(HostileSetup, DriverOnlyOnPathIsNeverRun) {
    for (const char* name : {"SERSETUP.EXE", "sh", "touch", "env"}) {
        SCOPED_TRACE(name);
        ClearDirectory();
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        PutProgram(PathDir + "/" + name, DecoyDriver);
        SetupRecord setup{};
        NewSetup(setup);
        setup.SerialDriver.Assign(name);
        setup.ExtraArgs.Assign("CANARY");  // "touch CANARY" if touch were found on PATH
        platform::ScriptKeys("x");         // the key at the report's pause
        RunSerialGame(setup);
        EXPECT_EQ(RowText(5), "DOS Error #2");
        EXPECT_EQ(RowText(6), "QUOMEL Could not load DOOM with this configuration.");
        EXPECT_EQ(Entries(), std::vector<std::string>{});
        EXPECT_FALSE(PathExists(PathDir + "/DECOY"));
    }
}

}  // namespace

// ---- A native port's command line built from setups: the network role of every
// connection, the game settings, the -warp that the extra parameters or the
// game's own arguments replace, and the numbers and peers that refuse the run.
namespace {

using namespace setupmgr;

struct NativeCase {
    const char* Name;
    SetupRecord Setup;
    std::string Port;  // QUOMEL_PORT
    std::string Peer;  // QUOMEL_PEER
    bool OwnWarp;      // HANGAR_GAME's own arguments hold a -warp
    std::string Line;  // the arguments joined by one blank, or the refusal line
};

template <typename Change>
SetupRecord With(Change change) {
    SetupRecord s{};
    NewSetup(s);  // AnswerCall, skill 3, DEFAULT.CFG, cooperative, normal monsters, E1L1
    change(s);
    return s;
}

std::string Joined(const NativeArgs& args) {
    std::string line;
    for (int i = 0; i < args.Count; ++i) {
        if (i != 0) line += ' ';
        line += args.Items[i];  // appends: GCC 12 warns (-Wrestrict, a false alarm) on "literal" + std::string at -O3
    }
    return line;
}

TEST(BuildNativeArgsTest, Table) {
    const std::string host = "-privateserver -nodes 2 -port ";
    // DEFAULT.CFG, the DOS game's own file, gets no -config: the port keeps its own.
    const std::string rest = " -skill 3 -warp 1 1";
    const NativeCase cases[] = {
        {"AnswerCallHosts", With([](SetupRecord&) {}), "", "", false, host + "2323" + rest},
        {"AnswerCallIgnoresPeer", With([](SetupRecord&) {}), "2400", "10.0.0.5", false, host + "2400" + rest},
        {"NullModemHostsWithoutPeer", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "", false,
         host + "2323" + rest},
        {"AlreadyConnectedJoinsPeer", With([](SetupRecord& s) { s.Connection = AlreadyConnected; }), "", "peer.lan:2400",
         false, "-connect peer.lan:2400" + rest},
        {"PeerAloneGetsThePort", With([](SetupRecord& s) { s.Connection = NullModem; }), "2500", "127.0.0.1", false,
         "-connect 127.0.0.1:2500" + rest},
        {"UnknownConnectionIsACable", With([](SetupRecord& s) { s.Connection = 9; }), "", "", false,
         host + "2323" + rest},
        {"DialOutJoinsTheNumber",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             s.DialNumber.Assign("10.0.0.5:2399");
         }),
         "", "", false, "-connect 10.0.0.5:2399" + rest},
        {"DialOutHostAloneGetsThePort",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             s.DialNumber.Assign("doom.example.org");
         }),
         "2401", "other:1", false, "-connect doom.example.org:2401" + rest},
        {"EverySetting",
         With([](SetupRecord& s) {
             s.Skill = 5;
             s.GameConfig.Assign("DM.CFG");
             s.GameType = Deathmatch;
             s.Monsters = NoMonsters;
             s.Episode = 2;
             s.StartLevel = 5;
             s.SaveSlot = 6;
             s.ExtraArgs.Assign("  -file  MAPS.WAD -timer 10 ");
         }),
         "", "", false,
         host + "2323 -skill 5 -config DM.CFG -deathmatch -nomonsters -warp 2 5 -loadgame 5 -file MAPS.WAD -timer 10"},
        {"Respawn", With([](SetupRecord& s) { s.Monsters = RespawningMonsters; }), "", "", false,
         host + "2323 -skill 3 -respawn -warp 1 1"},
        {"FirstSaveSlotIsZero", With([](SetupRecord& s) { s.SaveSlot = 1; }), "", "", false,
         host + "2323" + rest + " -loadgame 0"},
        {"WarpInExtraParametersReplacesTheSetups",
         With([](SetupRecord& s) {
             s.StartLevel = 7;
             s.ExtraArgs.Assign("-WARP 15 -file D2.WAD");
         }),
         "", "", false, host + "2323 -skill 3 -WARP 15 -file D2.WAD"},
        {"WarpInTheGamesOwnArguments", With([](SetupRecord& s) { s.StartLevel = 7; }), "", "", true,
         host + "2323 -skill 3"},
        {"WarpAsPartOfAWordIsNone", With([](SetupRecord& s) { s.ExtraArgs.Assign("-warpx"); }), "", "", false,
         host + "2323" + rest + " -warpx"},
        {"EmptyConfigLeftOut", With([](SetupRecord& s) { s.GameConfig.Assign(""); }), "", "", false,
         host + "2323 -skill 3 -warp 1 1"},
        {"DefaultConfigInAnyCaseLeftOut", With([](SetupRecord& s) { s.GameConfig.Assign("default.Cfg"); }), "", "",
         false, host + "2323 -skill 3 -warp 1 1"},
        {"OtherConfigPassed", With([](SetupRecord& s) { s.GameConfig.Assign("DEFAULT2.CFG"); }), "", "", false,
         host + "2323 -skill 3 -config DEFAULT2.CFG -warp 1 1"},
        {"TabsSeparateTheExtraParameters", With([](SetupRecord& s) { s.ExtraArgs.Assign("-file\tMAPS.WAD\t-fast"); }),
         "", "", false, host + "2323" + rest + " -file MAPS.WAD -fast"},
        // Refused: one line, no arguments.
        {"PhoneNumber",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             s.DialNumber.Assign("5551234");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"5551234\""},
        {"EmptyNumber", With([](SetupRecord& s) { s.Connection = DialOut; }), "", "", false,
         "Not run: the number to dial is not host[:port]: \"\""},
        {"NumberWithBadPort",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             s.DialNumber.Assign("host:65536");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"host:65536\""},
        {"NumberWithBlank",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             s.DialNumber.Assign("host -x:2");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"host -x:2\""},
        {"AddressPartTooLarge",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             s.DialNumber.Assign("10.0.0.256");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"10.0.0.256\""},
        // Parts with leading zeros, which the port reads as octal (010 is 8).
        {"AddressZeroPadded",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             s.DialNumber.Assign("127.000.000.010");
         }),
         "", "", false, "Not run: the number to dial is not host[:port]: \"127.000.000.010\""},
        {"PeerZeroPadded", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "10.0.0.01:2323", false,
         "Not run: QUOMEL_PEER is not host[:port]: \"10.0.0.01:2323\""},
        {"AddressWithZeroPartsJoins",
         With([](SetupRecord& s) {
             s.Connection = DialOut;
             s.DialNumber.Assign("10.0.0.1");
         }),
         "", "", false, "-connect 10.0.0.1:2323" + rest},
        {"PeerWithControlCharacter", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "a\x1b[2J:1", false,
         "Not run: QUOMEL_PEER is not host[:port]: \"a?[2J:1\""},
        {"PeerEmptyPort", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "host:", false,
         "Not run: QUOMEL_PEER is not host[:port]: \"host:\""},
        {"PeerHyphenAtLabelEnd", With([](SetupRecord& s) { s.Connection = NullModem; }), "", "-host", false,
         "Not run: QUOMEL_PEER is not host[:port]: \"-host\""},
        {"BadPortVariable", With([](SetupRecord&) {}), "0", "", false,
         "Not run: QUOMEL_PORT is not a port 1 to 65535: \"0\""},
        {"PortVariableNotANumber", With([](SetupRecord&) {}), "23x", "", false,
         "Not run: QUOMEL_PORT is not a port 1 to 65535: \"23x\""},
    };
    for (const NativeCase& c : cases) {
        NativeArgs args{};
        BuildNativeArgs(c.Setup, c.Port, c.Peer, c.OwnWarp, args);
        if (args.Refusal[0] != '\0') {
            EXPECT_EQ(std::string(args.Refusal), c.Line) << c.Name;
            EXPECT_EQ(args.Count, 0) << c.Name;
        } else {
            EXPECT_EQ(Joined(args), c.Line) << c.Name;
        }
    }
}

// A long peer fills the refusal line up to 79 characters with its closing quote;
// the longest host name a peer may hold is joined whole to the port.
TEST(BuildNativeArgsTest, LongPeers) {
    SetupRecord s{};
    NewSetup(s);
    s.Connection = NullModem;
    NativeArgs args{};
    const std::string longPeer(300, 'x');
    BuildNativeArgs(s, "", longPeer, false, args);
    const std::string refusal = args.Refusal;
    EXPECT_EQ(refusal.size(), 79u);
    EXPECT_EQ(refusal.substr(0, 42), "Not run: QUOMEL_PEER is not host[:port]: \"");
    EXPECT_EQ(refusal.back(), '"');

    std::string host;
    for (int i = 0; i < 4; ++i) host += std::string(62, 'a' + i) + ".";
    host += "e";  // 253 characters
    ASSERT_EQ(host.size(), HostLimit);
    BuildNativeArgs(s, "65535", host, false, args);
    ASSERT_EQ(args.Refusal[0], '\0') << args.Refusal;
    EXPECT_EQ(std::string(args.Items[1]), host + ":65535");
    BuildNativeArgs(s, "65535", host + "f", false, args);
    EXPECT_NE(args.Refusal[0], '\0');
}

}  // namespace

// ---- A DOS driver's run in DOSBox: the serial port and the DOSBox session each setup
// gives (checked without running DOSBox), and the run screen when DOSBox is missing
// or the run is refused.
namespace {

using namespace quomeltest;

SetupRecord With(int comPort, int connection, const char* dialNumber = "") {
    SetupRecord setup{};
    NewSetup(setup);
    setup.ComPort = static_cast<std::int8_t>(comPort);
    setup.Connection = static_cast<std::int8_t>(connection);
    setup.DialNumber.Assign(dialNumber);
    return setup;
}

struct SessionCase {
    const char* Name;
    SetupRecord Setup;
    const char* Port;  // QUOMEL_PORT ("" unset)
    const char* Peer;  // QUOMEL_PEER ("" unset)
    const char* Layer;  // the configuration layer, or the refusal's line
};

TEST(DosSessionTest, SetupsGiveTheSerialPortOfTheSession) {
    const SessionCase cases[] = {
        {"AnswerOnTheDefaultPort", With(2, AnswerCall), "", "", "[serial]\nserial2=modem listenport:2323\n"},
        {"AnswerOnQuomelPort", With(1, AnswerCall), "4000", "10.0.0.9:1", "[serial]\nserial1=modem listenport:4000\n"},
        {"DialTakesNoCalls", With(3, DialOut, "10.0.0.5:2323"), "4000", "", "[serial]\nserial3=modem listenport:0\n"},
        {"DialIgnoresABadPort", With(4, DialOut, "host"), "none", "", "[serial]\nserial4=modem listenport:0\n"},
        {"CableListens", With(4, NullModem), "5000", "", "[serial]\nserial4=nullmodem port:5000\n"},
        {"CableToThePeer", With(1, AlreadyConnected), "", "10.0.0.5:2400",
         "[serial]\nserial1=nullmodem server:10.0.0.5 port:2400\n"},
        {"PeerWithoutPort", With(2, NullModem), "2500", "peer.example", "[serial]\nserial2=nullmodem server:peer.example port:2500\n"},
        {"UnknownConnectionIsACable", With(3, 7), "", "", "[serial]\nserial3=nullmodem port:2323\n"},
        {"PortZero", With(0, AnswerCall), "", "", "COM0 is not a serial port in DOSBox: the COM port must be 1 to 4."},
        {"PortFive", With(5, NullModem), "", "", "COM5 is not a serial port in DOSBox: the COM port must be 1 to 4."},
        {"NegativePort", With(-3, DialOut), "", "", "COM-3 is not a serial port in DOSBox: the COM port must be 1 to 4."},
        {"PortNotANumber", With(2, AnswerCall), "23x", "", "The serial line's TCP port is not a number 1 to 65535: 23x"},
        {"PortTooLarge", With(2, NullModem), "65536", "", "The serial line's TCP port is not a number 1 to 65535: 65536"},
        {"PeerNotHostPort", With(2, NullModem), "", "a b:1", "The serial cable's other end is not host:port: a b:1"},
        {"PeerLineBreak", With(2, NullModem), "", "h\nserial1=directserial", "The serial cable's other end is not host:port: h?serial1=directserial"},
        // The host rule of a native port's -connect: no hyphen at a label's end, no
        // name of digits alone (a telephone number), no address part above 255.
        {"PeerHyphenAtLabelEnd", With(2, NullModem), "", "-host:2400", "The serial cable's other end is not host:port: -host:2400"},
        {"PeerTelephoneNumber", With(2, NullModem), "", "5551234", "The serial cable's other end is not host:port: 5551234"},
        {"PeerAddressPartTooLarge", With(2, NullModem), "", "10.0.0.256:2400",
         "The serial cable's other end is not host:port: 10.0.0.256:2400"},
    };
    for (const SessionCase& c : cases) {
        const platform::DosSerialLine serial = DosSerialLineFor(c.Setup, c.Port, c.Peer);
        const LineText tail = BuildGameArgs(c.Setup);
        platform::DosRunRequest request{"/usr/bin/dosbox", "/tmp/hangar-dosbox-AbC123", "", "SERSETUP.EXE",
                                        tail.View(), &serial};
        static platform::DosRunPlan plan;
        platform::PlanDosRun(request, plan);
        const std::string result = plan.Refusal != 0 ? plan.Report : plan.Layer;
        EXPECT_EQ(result, c.Layer) << c.Name;
        EXPECT_EQ(plan.Refusal != 0, std::string(c.Layer).rfind("[serial]", 0) != 0) << c.Name;
    }
}

TEST(DosSessionTest, TheDefaultSetupsWholeSession) {
    SetupRecord setup{};
    NewSetup(setup);
    const platform::DosSerialLine serial = DosSerialLineFor(setup, "", "");
    const LineText tail = BuildGameArgs(setup);
    static platform::DosRunPlan plan;
    const char* const dir = "/tmp/hangar-dosbox-AbC123";
    for (const char* userConfig : {"", "dosbox.conf"}) {
        platform::PlanDosRun({"/usr/bin/dosbox", dir, userConfig, "SERSETUP.EXE", tail.View(), &serial}, plan);
        ASSERT_EQ(plan.Refusal, 0);
        std::vector<std::string> args(plan.Arguments, plan.Arguments + plan.ArgumentCount);
        EXPECT_EQ(plan.Arguments[plan.ArgumentCount], nullptr);
        std::vector<std::string> expected{"/usr/bin/dosbox"};
        // The user's configuration first where there is one (DOSBox is never asked to make one).
        if (*userConfig != '\0') expected.insert(expected.end(), {"-conf", userConfig});
        expected.insert(expected.end(), {"-conf", "/tmp/hangar-dosbox-AbC123/serial.conf", "-noautoexec", "-c",
                                         "MOUNT C /tmp/hangar-dosbox-AbC123/C", "-c",
                                         "MOUNT D /tmp/hangar-dosbox-AbC123/D", "-c", "CALL D:\\RUN.BAT", "-c",
                                         "EXIT"});
        EXPECT_EQ(args, expected) << userConfig;
        EXPECT_EQ(std::string(plan.Batch),
                  "@ECHO OFF\r\nECHO STARTED>D:\\STARTED\r\nC:\r\n"
                  "C:\\SERSETUP.EXE -com2 -skill 3 -config DEFAULT.CFG -answer -episode 1 \r\n");
    }
    // A driver named with a directory part runs from E:, that directory; a file name
    // that is no DOS name (8.3) cannot be named in DOSBox and is not found.
    platform::PlanDosRun({"/usr/bin/dosbox", dir, "", "../drv/SER.EXE", " -com2", &serial}, plan);
    ASSERT_EQ(plan.Refusal, 0);
    std::vector<std::string> args(plan.Arguments, plan.Arguments + plan.ArgumentCount);
    EXPECT_EQ(std::vector<std::string>(args.end() - 6, args.end()),
              (std::vector<std::string>{"-c", "MOUNT E /tmp/hangar-dosbox-AbC123/E", "-c", "CALL D:\\RUN.BAT", "-c",
                                        "EXIT"}));
    EXPECT_NE(std::string(plan.Batch).find("\r\nC:\r\nE:\\SER.EXE -com2\r\n"), std::string::npos);
    for (const char* name : {"LONGDRIVERNAME.EXE", "SERSETUP.EXEC", "A.B.EXE", "MY DRV.EXE", "A%B.EXE", "X\"Y.EXE",
                             "dir/.EXE"}) {
        platform::PlanDosRun({"/usr/bin/dosbox", dir, "", name, " -com2", &serial}, plan);
        EXPECT_EQ(plan.Refusal, ENOENT) << name;
    }
}

class DosLaunchTest : public QuomelTest {
protected:
    void SetUp() override {
        QuomelTest::SetUp();
        // An MZ file is a DOS driver; a stand-in DOSBox writes RAN.TXT when run and
        // sets the mark of a session that came up.
        WriteWholeFile("SERSETUP.EXE", hangartest::SmallDosProgram());
        WriteWholeFile("dosbox",
                       "#!/bin/sh\n"
                       ": > RAN.TXT\n"
                       "for a; do case $a in */serial.conf) : > \"${a%/serial.conf}/D/STARTED\";; esac; done\n");
        ASSERT_EQ(chmod("dosbox", 0755), 0);
        ::setenv("HANGAR_DOSBOX", (std::filesystem::current_path() / "dosbox").c_str(), 1);
    }
    hangartest::SavedVariable Emulator{"HANGAR_DOSBOX"};
    hangartest::SavedVariable Path{"PATH"};
};

TEST_F(DosLaunchTest, NoDosboxIsDosErrorEightWithTheLineAboutDosbox) {
    ::unsetenv("HANGAR_DOSBOX");
    ::setenv("PATH", "/nonexistent", 1);
    SetupRecord setup{};
    NewSetup(setup);
    platform::ScriptKeys("x");

    RunSerialGame(setup);

    EXPECT_EQ(RowText(2), "Running Serial DOOM....");
    EXPECT_EQ(RowText(4), "");
    EXPECT_EQ(RowText(5), "DOS Error #8");
    EXPECT_EQ(RowText(6), "QUOMEL Could not load DOOM with this configuration.");
    EXPECT_EQ(RowText(7), "DOS programs need DOSBox: install dosbox or set HANGAR_DOSBOX.");
    EXPECT_EQ(RowText(8), "");
    EXPECT_EQ(RowText(9), "Press any key to return to menu ...");
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

TEST_F(DosLaunchTest, RefusedRunSaysWhyInOneLineAndRunsNothing) {
    struct Case {
        const char* Name;
        SetupRecord Setup;
        const char* Line;
    };
    SetupRecord redirected{};
    NewSetup(redirected);
    redirected.ExtraArgs.Assign(">OUT.TXT");
    const Case cases[] = {
        {"Redirection", redirected, "Not run: the command line holds <, > or |, which DOSBox takes as redirection."},
        {"PortSix", With(6, DialOut, "127.0.0.1:2323"),
         "COM6 is not a serial port in DOSBox: the COM port must be 1 to 4."},
    };
    for (const Case& c : cases) {
        platform::ScriptKeys("x");
        RunSerialGame(c.Setup);
        EXPECT_EQ(RowText(2), "Running Serial DOOM....") << c.Name;
        EXPECT_EQ(RowText(4), "");
        EXPECT_EQ(RowText(5), c.Line) << c.Name;
        EXPECT_EQ(RowText(6), "");
        EXPECT_EQ(RowText(7), "Press any key to return to menu ...");
        EXPECT_FALSE(PathExists("RAN.TXT")) << c.Name;
        EXPECT_FALSE(PathExists("OUT.TXT")) << c.Name;
    }
    // The same driver runs when nothing refuses it.
    RunSerialGame(With(2, AnswerCall));
    EXPECT_TRUE(PathExists("RAN.TXT"));
}

// A DOSBox whose serial line failed (the port taken, no connection) ran the driver,
// but the game never linked: the run screen says so before the menu, in DOSBox's own
// words, with where its log is kept, and waits for a key.
TEST_F(DosLaunchTest, AFailedSerialLineIsShownWithTheLogBeforeTheMenu) {
    WriteWholeFile("dosbox",
                   "#!/bin/sh\n"
                   "for a; do case $a in */serial.conf) : > \"${a%/serial.conf}/D/STARTED\";; esac; done\n"
                   "echo 'Serial2: Modem could not open TCP port 2323.'\n");
    ASSERT_EQ(chmod("dosbox", 0755), 0);
    hangartest::SavedVariable tmp{"TMPDIR"};
    ::unsetenv("TMPDIR");
    SetupRecord setup{};
    NewSetup(setup);  // Answer Call on COM2
    platform::ScriptKeys("x");

    RunSerialGame(setup);

    EXPECT_EQ(RowText(2), "Running Serial DOOM....");
    EXPECT_EQ(RowText(4), "");
    EXPECT_EQ(RowText(5), "DOSBox's COM2: Modem could not open TCP port 2323.");
    const std::string where = RowText(6);
    EXPECT_EQ(where.rfind("DOSBox's log: /tmp/hangar-dosbox-", 0), 0u) << where;
    EXPECT_EQ(RowText(7), "");
    EXPECT_EQ(RowText(8), "Press any key to return to menu ...");
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    const std::string log = where.substr(std::string("DOSBox's log: ").size());
    EXPECT_TRUE(PathExists(log)) << log;
    std::filesystem::remove_all(log.substr(0, log.rfind('/')));
}

}  // namespace
