// QUOMEL and wadpicker running a port that no one tested them with: a stand-in
// script named by HANGAR_GAME that misbehaves as ports and their wrappers do (leaves
// the terminal in its screen modes, or starts with SIGCHLD ignored by the caller).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "../../tools/wadbuild.h"
#include "harness.h"
#include "setupmgr/quomel_fixture.h"

namespace {

// The stand-in port: prints a line to its output, then as STANDIN_MODE says:
//   screen  puts the terminal (/dev/tty) on the alternate screen with mouse reports
//           on and the cursor hidden, and ends with status 0, leaving them so;
//   fail    ends with status 3 after a failure line;
//   connect prints a long line with a control byte and waits until bin/go exists.
constexpr const char* StandIn =
    "#!/bin/sh\n"
    "echo 'standin: starting'\n"
    "case \"$STANDIN_MODE\" in\n"
    "screen) printf '\\033[?1049h\\033[?1000h\\033[?1006h\\033[?25l' > /dev/tty; : > \"$(dirname \"$0\")/ran\"; exit 0 ;;\n"
    "fail) echo 'standin: error: the game failed'; echo 'standin: shutting down'; exit 3 ;;\n"
    "connect) printf 'connecting\\001 to %0100d\\n' 0;\n"
    "  while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done; exit 0 ;;\n"
    "esac\n"
    "exit 0\n";

// Perl as the caller that ignores SIGCHLD and then starts the program (exec keeps
// the ignored disposition).
const std::vector<std::string> IgnoringChildSignal = {"-e", "$SIG{CHLD} = 'IGNORE'; exec { $ARGV[0] } @ARGV or die",
                                                        "--"};

// One program in a scratch directory: the stand-in in bin/, TMPDIR in tmp/, for
// QUOMEL a store, for wadpicker one WAD to choose.
struct PortRun {
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;

    PortRun(const char* program, const char* mode, bool ignoreChildSignal) {
        Options.Directory = Dir.Path + "/play";
        ::mkdir(Options.Directory.c_str(), 0755);
        ::mkdir((Dir.Path + "/bin").c_str(), 0755);
        ::mkdir((Dir.Path + "/tmp").c_str(), 0700);
        e2e::WriteFile(Dir.Path + "/bin/standin", StandIn);
        ::chmod((Dir.Path + "/bin/standin").c_str(), 0755);
        if (std::string(program) == "QUOMEL")
            e2e::WriteFile(Options.Directory + "/QUOMEL.CFG", quomeltest::DefaultStoreBytes());
        else
            wadbuild::WriteFile(Options.Directory + "/ep.wad", wadbuild::EmptyLumpsWad("PWAD", {"DSPISTOL"}));
        Options.Program = e2e::ProgramPath(program);
        if (ignoreChildSignal) {
            Options.Args = IgnoringChildSignal;
            Options.Args.push_back(Options.Program);
            Options.Program = "/usr/bin/perl";
        }
        Options.Columns = 160;  // the report's rows hold the scratch directory's name
        Options.Environment = {{"HANGAR_GAME", Dir.Path + "/bin/standin"},
                               {"STANDIN_MODE", mode},
                               {"TMPDIR", Dir.Path + "/tmp"},
                               {"HOME", Dir.Path}};
    }
    // QUOMEL: starts it and presses R at the main menu.
    ::testing::AssertionResult RunFromMenu() {
        if (auto started = e2e::StartSession(Session, Options); !started) return started;
        if (auto menu = e2e::WaitForText(Session, "Choose: 1"); !menu) return menu;
        return e2e::SendText(Session, "r");
    }
    // wadpicker: starts it, chooses number 1 and waits for its end.
    ::testing::AssertionResult ChooseFirst(int& status) {
        if (auto started = e2e::StartSession(Session, Options); !started) return started;
        if (auto shown = e2e::WaitForText(Session, "<ENDE>"); !shown) return shown;
        if (auto typed = e2e::SendText(Session, "1\r"); !typed) return typed;
        return e2e::WaitForExit(Session, status);
    }
    // QUOMEL: the pause after the report, then the menu, then Q and its end.
    void QuitFromReport() {
        ASSERT_TRUE(e2e::WaitForText(Session, "Press any key to return to menu ..."));
        ASSERT_TRUE(e2e::SendText(Session, " "));
        QuitFromMenu();
    }
    void QuitFromMenu() {
        ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1"));
        ASSERT_TRUE(e2e::SendText(Session, "q"));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(Session, status));
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(e2e::SttyUnchanged(Session));
    }
};

// The pane's alternate screen and mouse report modes.
std::string ScreenModes(e2e::Session& session) {
    return e2e::Display(session, "alternate #{alternate_on} mouse #{mouse_any_flag} #{mouse_sgr_flag}");
}

// Waits until the stand-in has run and the pane's modes read modes.
::testing::AssertionResult WaitForModes(PortRun& run, const std::string& modes) {
    std::string ran;
    for (int waited = 0; waited < e2e::ScaledMs(3000); waited += 25) {
        if (e2e::ReadFile(run.Dir.Path + "/bin/ran", ran) && ScreenModes(run.Session) == modes)
            return ::testing::AssertionSuccess();
        ::usleep(25000);
    }
    return ::testing::AssertionFailure() << "the pane's modes after the run: " << ScreenModes(run.Session);
}

// A port that leaves the alternate screen and mouse reports on: the run undoes them,
// so QUOMEL's menu and the shell after wadpicker are on the normal screen with no
// mouse reports, and after wadpicker the cursor shows.
TEST(GameRunE2e, APortsScreenModesAreUndoneAfterTheRun) {
    PortRun quomel("QUOMEL", "screen", false);
    ASSERT_TRUE(quomel.RunFromMenu());
    EXPECT_TRUE(WaitForModes(quomel, "alternate 0 mouse 0 0"));
    quomel.QuitFromMenu();

    PortRun wadpicker("wadpicker", "screen", false);
    int status = -1;
    ASSERT_TRUE(wadpicker.ChooseFirst(status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ScreenModes(wadpicker.Session), "alternate 0 mouse 0 0");
    EXPECT_EQ(e2e::Display(wadpicker.Session, "#{cursor_flag}"), "1");
    EXPECT_TRUE(e2e::SttyUnchanged(wadpicker.Session));
}

// While a native game runs, its latest line shows on row 4, cut to the width, its
// control bytes as "?"; the run screen is otherwise as it was.
TEST(GameRunE2e, TheGamesLatestLineShowsWhileItRuns) {
    PortRun quomel("QUOMEL", "connect", false);
    quomel.Options.Columns = 80;
    ASSERT_TRUE(quomel.RunFromMenu());
    const std::string line = "connecting? to " + std::string(65, '0');  // 80 of its 115 characters
    EXPECT_TRUE(e2e::WaitForRow(quomel.Session, 4, line));
    EXPECT_TRUE(e2e::WaitForRow(quomel.Session, 2, "Running Serial DOOM...."));
    e2e::WriteFile(quomel.Dir.Path + "/bin/go", "");
    ASSERT_TRUE(e2e::WaitForNoText(quomel.Session, "connecting"));
    quomel.QuitFromMenu();
}

// Started with SIGCHLD ignored, each still learns how the port ended: QUOMEL shows
// the cause and keeps the log, wadpicker names the status and ends with it.
TEST(GameRunE2e, AnIgnoredChildSignalFromTheCallerIsReset) {
    PortRun quomel("QUOMEL", "fail", true);
    ASSERT_TRUE(quomel.RunFromMenu());
    ASSERT_TRUE(e2e::WaitForText(quomel.Session, "standin's log: " + quomel.Dir.Path + "/tmp/hangar-game-"));
    quomel.QuitFromReport();

    PortRun wadpicker("wadpicker", "fail", true);
    int status = -1;
    ASSERT_TRUE(wadpicker.ChooseFirst(status));
    EXPECT_EQ(status, 3);
    EXPECT_TRUE(e2e::WaitForText(wadpicker.Session, "wadpicker: " + wadpicker.Dir.Path + "/bin/standin ended with status 3"));
}

}  // namespace
