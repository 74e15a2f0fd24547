// The driver's command line built from a setup, and real runs of a driver: a small
// script in the scratch directory that records the arguments it was given.
#include <sys/stat.h>

#include <filesystem>
#include <sstream>
#include <vector>

#include "launch.h"
#include "quomel_fixture.h"
#include "store.h"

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

// Extra blanks in HANGAR_GAME are dropped and its own arguments come before the built ones.
// Answering a call turns into hosting, with the port taken from QUOMEL_PORT. With "-WARP 7" given,
// the expected list has no second warp, unlike the "-warp 1 1" of the dialling test below.
TEST_F(NativeRunTest, RunsTheGameWithItsOwnArgumentsFirst) {
    ::setenv("HANGAR_GAME", "  ./game.sh  -iwad DOOM2.WAD -WARP 7 ", 1);
    ::setenv("QUOMEL_PORT", "2400", 1);
    SetupRecord setup = Defaults();  // AnswerCall: the game is hosted here
    setup.GameType = Deathmatch;
    setup.SerialDriver.Assign("RECORD.EXE");
    platform::ScriptKeys("abc");  // typed while the game runs

    RunSerialGame(setup);

    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"-iwad", "DOOM2.WAD", "-WARP", "7", "-privateserver", "-nodes",
                                                        "2", "-port", "2400", "-skill", "3", "-config",
                                                        "DEFAULT.CFG", "-deathmatch"}));
    EXPECT_EQ(RowText(2), "Running Serial DOOM....");
    for (int row = 4; row <= 25; ++row) EXPECT_EQ(RowText(row), "") << row;  // the game's lines are in its log
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    EXPECT_TRUE(std::filesystem::is_empty("tmp"));  // a good run leaves nothing
}

// The script still records its arguments but ends with 255, which counts as a failed run. The
// number to dial becomes the host for "-connect", and since it names no port, ":2323" is added.
TEST_F(NativeRunTest, FailedGameSaysWhyAndWhereItsLogIs) {
    ::setenv("HANGAR_GAME", "./game.sh", 1);
    ::setenv("GAME_STATUS", "255", 1);
    SetupRecord setup = Defaults();
    setup.Connection = DialOut;
    setup.DialNumber.Assign("10.0.0.5");
    platform::ScriptKeys("x");  // the pause

    RunSerialGame(setup);

    EXPECT_EQ(RecordedArgs(), (std::vector<std::string>{"-connect", "10.0.0.5:2323", "-skill", "3", "-config",
                                                        "DEFAULT.CFG", "-warp", "1", "1"}));
    EXPECT_EQ(RowText(4), "");
    // The game's own output is not on the screen during the run, so the report has to quote the
    // reason from it.
    EXPECT_NE(RowText(5).find("No response from server"), std::string::npos) << RowText(5);
    const std::string logLine = RowText(6);
    // rfind with position 0 tests for a prefix. It is an ASSERT because the next step cuts the
    // log's path out of this row.
    ASSERT_EQ(logLine.rfind("game.sh's log: " + Scratch + "/tmp/", 0), 0u) << logLine;
    // The path starts two characters after the first ": ". Opening it proves that the row names a
    // real file and that a failed run, unlike a good one, keeps its log.
    const std::string log = ReadWholeFile(logLine.substr(logLine.find(": ") + 2));
    EXPECT_NE(log.find("No response from server"), std::string::npos) << log;
    EXPECT_EQ(RowText(7), "");
    EXPECT_EQ(RowText(8), "Press any key to return to menu ...");
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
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
    // PATH is pointed at a directory that does not exist, so a game installed on the machine
    // running the tests cannot be found and started by accident.
    const RefusedRunCase& c = GetParam();
    ::setenv("HANGAR_GAME", c.Game, 1);
    ::setenv("PATH", "/nonexistent", 1);
    SetupRecord setup = Defaults();
    setup.Connection = DialOut;
    setup.DialNumber.Assign(c.Number);
    platform::ScriptKeys("x");

    RunSerialGame(setup);
    ::setenv("PATH", SavedPath.Value.c_str(), 1);

    // In the bad-number case game.sh is there and could run, so a missing ARGS.TXT shows that the
    // number was refused before any start.
    EXPECT_FALSE(PathExists("ARGS.TXT"));
    EXPECT_EQ(RowText(4), "");
    // Element i belongs to screen row 5 + i, so a list of five covers rows 5 to 9.
    for (std::size_t i = 0; i < c.Rows.size(); ++i) EXPECT_EQ(RowText(5 + static_cast<int>(i)), c.Rows[i]) << i;
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
}

// The blank makes "555 1234" no host. A game name without a slash is searched for on PATH, while
// "./nogame.sh" names its file directly; both report error 2, but the third row tells them apart.
INSTANTIATE_TEST_SUITE_P(
    Launch, RefusedNativeRunTest,
    ::testing::Values(
        RefusedRunCase{"NumberIsNoHost", "./game.sh", "555 1234",
                       {"Not run: the number to dial is not host[:port]: \"555 1234\"", "",
                        "Press any key to return to menu ..."}},
        RefusedRunCase{"GameNotOnPath", "chocolate-doom -iwad X", "10.0.0.5",
                       {"DOS Error #2", "QUOMEL Could not load DOOM with this configuration.",
                        "HANGAR_GAME names a program on none of PATH's absolute directories.", "",
                        "Press any key to return to menu ..."}},
        RefusedRunCase{"GameNotThere", "./nogame.sh", "10.0.0.5",
                       {"DOS Error #2", "QUOMEL Could not load DOOM with this configuration.",
                        "The program HANGAR_GAME names could not be started.", "",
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
