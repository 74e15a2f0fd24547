// A DOS driver's run in DOSBox: the serial port and the DOSBox session each setup
// gives (checked without running DOSBox), and the run screen when DOSBox is missing
// or the run is refused.
#include <sys/stat.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "launch.h"
#include "quomel_fixture.h"
#include "run/dosrun.h"
#include "store.h"

namespace {

using namespace quomeltest;

// Checks a run at two stages. The session tests turn a setup into a serial line with
// DosSerialLineFor and a command tail with BuildGameArgs, hand both to PlanDosRun and compare the
// configuration, arguments and batch text it plans. The DosLaunchTest cases call RunSerialGame
// with a shell script in DOSBox's place, then read the screen rows and the files left behind. Both
// start from the defaults of NewSetup; With replaces only the port, connection and dial number, so
// the other fields stay the same from case to case.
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
    // An empty port text gives 2323. An answering modem ignores the peer and a dialling one
    // ignores the port text, even a bad one, and gets listenport 0. A cable with a peer is the
    // connecting end: the peer's own port (2400) is used, and without one the port text (2500).
    // Connection 7 is treated as a cable. In the last case the line break must come out as ?, so
    // that the peer's text cannot start a second line.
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
    };
    for (const SessionCase& c : cases) {
        const platform::DosSerialLine serial = DosSerialLineFor(c.Setup, c.Port, c.Peer);
        const LineText tail = BuildGameArgs(c.Setup);
        platform::DosRunRequest request{"/usr/bin/dosbox", "/tmp/hangar-dosbox-AbC123", "", "SERSETUP.EXE",
                                        tail.View(), &serial};
        // One plan serves all the cases, so PlanDosRun must rewrite its texts rather than append
        // to them; the exact comparison below would show a remainder of the case before.
        static platform::DosRunPlan plan;
        platform::PlanDosRun(request, plan);
        const std::string result = plan.Refusal != 0 ? plan.Report : plan.Layer;
        EXPECT_EQ(result, c.Layer) << c.Name;
        // rfind with position 0 matches only at the start, so this reads "a refusal exactly when
        // the expected text is not a [serial] layer".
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
    // The second pass fills the same plan again, so its arguments must replace those of the first
    // and not follow them.
    for (const char* userConfig : {"", "dosbox.conf"}) {
        platform::PlanDosRun({"/usr/bin/dosbox", dir, userConfig, "SERSETUP.EXE", tail.View(), &serial}, plan);
        ASSERT_EQ(plan.Refusal, 0);
        std::vector<std::string> args(plan.Arguments, plan.Arguments + plan.ArgumentCount);
        // The list ends with a null pointer that ArgumentCount leaves out, the form the exec
        // functions take.
        EXPECT_EQ(plan.Arguments[plan.ArgumentCount], nullptr);
        std::vector<std::string> expected{"/usr/bin/dosbox"};
        // The user's configuration first where there is one (DOSBox is never asked to make one).
        if (*userConfig != '\0') expected.insert(expected.end(), {"-conf", userConfig});
        // The order matters: serial.conf comes after the user's file because a later -conf
        // overrides an earlier one in DOSBox, the drives are mounted before the batch on D: is
        // called, and EXIT is last so that DOSBox ends with the batch.
        expected.insert(expected.end(), {"-conf", "/tmp/hangar-dosbox-AbC123/serial.conf", "-noautoexec", "-c",
                                         "MOUNT C /tmp/hangar-dosbox-AbC123/C", "-c",
                                         "MOUNT D /tmp/hangar-dosbox-AbC123/D", "-c", "CALL D:\\RUN.BAT", "-c",
                                         "EXIT"});
        EXPECT_EQ(args, expected) << userConfig;
        // The STARTED mark is written before the driver's line, so it shows that the session came
        // up even if the driver then fails. The tail brings its own leading space and directly
        // follows the program's name.
        EXPECT_EQ(std::string(plan.Batch),
                  "@ECHO OFF\r\nECHO STARTED>D:\\STARTED\r\nC:\r\n"
                  "C:\\SERSETUP.EXE -com2 -skill 3 -config DEFAULT.CFG -answer -episode 1 \r\n");
    }
    // A driver named with a directory part runs from E:, that directory; a file name
    // that is no DOS name (8.3) cannot be named in DOSBox and is not found.
    platform::PlanDosRun({"/usr/bin/dosbox", dir, "", "../drv/SER.EXE", " -com2", &serial}, plan);
    ASSERT_EQ(plan.Refusal, 0);
    std::vector<std::string> args(plan.Arguments, plan.Arguments + plan.ArgumentCount);
    // The last six arguments are three -c pairs, which puts the mount of E: behind the others and
    // still ahead of the call.
    EXPECT_EQ(std::vector<std::string>(args.end() - 6, args.end()),
              (std::vector<std::string>{"-c", "MOUNT E /tmp/hangar-dosbox-AbC123/E", "-c", "CALL D:\\RUN.BAT", "-c",
                                        "EXIT"}));
    // The current drive stays C: and the driver is named through E:, with "../drv/" gone from the
    // line.
    EXPECT_NE(std::string(plan.Batch).find("\r\nC:\r\nE:\\SER.EXE -com2\r\n"), std::string::npos);
    // Each name breaks one rule: a base of 14 characters, an extension of four, a second dot, a
    // space, a percent sign, a quote, and a base that is empty once "dir/" is taken off.
    for (const char* name : {"LONGDRIVERNAME.EXE", "SERSETUP.EXEC", "A.B.EXE", "MY DRV.EXE", "A%B.EXE", "X\"Y.EXE",
                             "dir/.EXE"}) {
        platform::PlanDosRun({"/usr/bin/dosbox", dir, "", name, " -com2", &serial}, plan);
        EXPECT_EQ(plan.Refusal, ENOENT) << name;
    }
}

class DosLaunchTest : public QuomelTest {
protected:
    // The base set-up runs first because the files below have relative names and belong in the
    // directory it prepares.
    void SetUp() override {
        QuomelTest::SetUp();
        // An MZ file is a DOS driver; a stand-in DOSBox writes RAN.TXT when run and
        // sets the mark of a session that came up.
        WriteWholeFile("SERSETUP.EXE", hangartest::SmallDosProgram());
        // The script goes through its arguments for the one ending in /serial.conf and cuts that
        // ending off to find the session's directory: /tmp/hangar-dosbox-AbC123/serial.conf leads
        // to /tmp/hangar-dosbox-AbC123/D/STARTED.
        WriteWholeFile("dosbox",
                       "#!/bin/sh\n"
                       ": > RAN.TXT\n"
                       "for a; do case $a in */serial.conf) : > \"${a%/serial.conf}/D/STARTED\";; esac; done\n");
        ASSERT_EQ(chmod("dosbox", 0755), 0);
        ::setenv("HANGAR_DOSBOX", (std::filesystem::current_path() / "dosbox").c_str(), 1);
    }
    // Members are built before SetUp runs and destroyed after TearDown, so these records hold the
    // values from before the test and put them back even when an assertion ends it early.
    hangartest::SavedVariable Emulator{"HANGAR_DOSBOX"};
    hangartest::SavedVariable Path{"PATH"};
};

// Both ways to a DOSBox are closed here, the variable and the search path, so the one installed on
// the machine cannot be found either.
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
    // The single scripted key must be gone: the screen waited for it once.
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
    // The extra arguments become part of the command line, which is how the > gets there.
    redirected.ExtraArgs.Assign(">OUT.TXT");
    const Case cases[] = {
        {"Redirection", redirected, "Not run: the command line holds <, > or |, which DOSBox takes as redirection."},
        {"PortSix", With(6, DialOut, "127.0.0.1:2323"),
         "COM6 is not a serial port in DOSBox: the COM port must be 1 to 4."},
    };
    // A refusal fills only row 5, where the missing DOSBox takes rows 5 to 7, so the prompt moves
    // up from row 9 to row 7.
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
    // Saved before it is unset, so that the session's directory is made under /tmp, as the check
    // of row 6 expects, and the variable returns at the end of the test.
    hangartest::SavedVariable tmp{"TMPDIR"};
    ::unsetenv("TMPDIR");
    SetupRecord setup{};
    NewSetup(setup);  // Answer Call on COM2
    platform::ScriptKeys("x");

    RunSerialGame(setup);

    EXPECT_EQ(RowText(2), "Running Serial DOOM....");
    EXPECT_EQ(RowText(4), "");
    // The "Serial2" of DOSBox's line is shown as COM2; the words behind it are unchanged.
    EXPECT_EQ(RowText(5), "DOSBox's COM2: Modem could not open TCP port 2323.");
    const std::string where = RowText(6);
    // Only the start is compared, because the rest of the directory's name differs from run to
    // run.
    EXPECT_EQ(where.rfind("DOSBox's log: /tmp/hangar-dosbox-", 0), 0u) << where;
    EXPECT_EQ(RowText(7), "");
    EXPECT_EQ(RowText(8), "Press any key to return to menu ...");
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    const std::string log = where.substr(std::string("DOSBox's log: ").size());
    EXPECT_TRUE(PathExists(log)) << log;
    // The log's directory outlives the run and lies outside the scratch directory, so the test
    // removes it itself; cutting at the last slash leaves the directory's path.
    std::filesystem::remove_all(log.substr(0, log.rfind('/')));
}

}  // namespace
