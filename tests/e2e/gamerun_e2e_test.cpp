// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL and wadpicker running a port that no one tested them with: a stand-in
// script named by HANGAR_GAME that misbehaves as ports and their wrappers do (leaves
// the terminal in its screen modes, or starts with SIGCHLD ignored by the caller).
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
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
//   tty     turns the terminal's echo off (/dev/tty, as a wrapper's stty does), then
//           ends with status 3 after a failure line;
//   connect prints a long line with a control byte and waits until bin/go exists;
//   tree    starts a helper in the background (one that ignores SIGTERM with
//           STANDIN_STUBBORN), writes both pids to bin/pids and waits for the helper,
//           or with STANDIN_QUITS ends at once, leaving the helper running.
constexpr const char* StandIn =
    "#!/bin/sh\n"
    "echo 'standin: starting'\n"
    "case \"$STANDIN_MODE\" in\n"
    "screen) printf '\\033[?1049h\\033[?1000h\\033[?1006h\\033[?25l' > /dev/tty; : > \"$(dirname \"$0\")/ran\"; exit 0 ;;\n"
    "fail) echo 'standin: error: the game failed'; echo 'standin: shutting down'; exit 3 ;;\n"
    "tty) stty -echo < /dev/tty; echo 'standin: error: after the terminal'; exit 3 ;;\n"
    "connect) printf 'connecting\\001 to %0100d\\n' 0;\n"
    "  while [ ! -e \"$(dirname \"$0\")/go\" ]; do sleep 0.05; done; exit 0 ;;\n"
    "tree) here=$(dirname \"$0\"); echo $$ >> \"$here/pids\"\n"
    "  if [ -n \"$STANDIN_STUBBORN\" ]; then (trap '' TERM; while :; do sleep 1; done) & else sleep 300 & fi\n"
    "  echo $! >> \"$here/pids\"\n"
    "  if [ -n \"$STANDIN_QUITS\" ]; then exit 0; fi\n"
    "  echo waiting; wait; exit 0 ;;\n"
    "esac\n"
    "exit 0\n";

// A wrapper that runs the stand-in as its child, without exec.
constexpr const char* Wrapper =
    "#!/bin/sh\n"
    "echo $$ >> \"$(dirname \"$0\")/pids\"\n"
    "\"$(dirname \"$0\")/standin\" \"$@\"\n"
    "echo the wrapper ends\n";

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
        e2e::WriteFile(Dir.Path + "/bin/wrapper", Wrapper);
        ::chmod((Dir.Path + "/bin/wrapper").c_str(), 0755);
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

// A game that reaches for the terminal during a logged run (stty on /dev/tty) is not
// left stopped as a background job, with QUOMEL waiting for it: it gets the
// terminal, ends, and its cause is shown; QUOMEL's terminal is as it found it.
TEST(GameRunE2e, AGameThatReachesForTheTerminalGoesOn) {
    PortRun quomel("QUOMEL", "tty", false);
    ASSERT_TRUE(quomel.RunFromMenu());
    EXPECT_TRUE(e2e::WaitForText(quomel.Session, "standin: error: after the terminal"));
    quomel.QuitFromReport();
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

// The pids the stand-in and the wrapper wrote, once there are count of them.
std::vector<int> WrittenPids(PortRun& run, std::size_t count) {
    std::vector<int> pids;
    for (int waited = 0; waited < e2e::ScaledMs(5000); waited += 25) {
        std::string text;
        pids.clear();
        if (e2e::ReadFile(run.Dir.Path + "/bin/pids", text)) {
            for (std::size_t at = 0; at < text.size();) {
                const std::size_t end = text.find('\n', at);
                if (end == std::string::npos) break;
                pids.push_back(std::stoi(text.substr(at, end - at)));
                at = end + 1;
            }
        }
        if (pids.size() >= count) return pids;
        ::usleep(25000);
    }
    return pids;
}

// Waits until none of the pids runs; gives those still running then (killed).
std::vector<int> Survivors(const std::vector<int>& pids, int timeoutMs) {
    std::vector<int> alive;
    for (int waited = 0;; waited += 25) {
        alive.clear();
        for (int pid : pids)
            if (e2e::ProcessAlive(pid)) alive.push_back(pid);
        if (alive.empty() || waited >= timeoutMs) break;
        ::usleep(25000);
    }
    for (int pid : alive) ::kill(pid, SIGKILL);
    return alive;
}

// Whatever the game starts ends with the run: a wrapper's game (HANGAR_GAME a script
// that does not exec) and a helper the port starts in the background, whether the
// run ends by the game's own end (then Q) or QUOMEL or wadpicker is ended by
// SIGTERM, SIGHUP or SIGKILL while the game runs. All runs at once, each on its own
// tmux server.
TEST(GameRunE2e, NoProcessOfTheGameOutlivesTheRun) {
    struct Case {
        const char* Program;
        bool Wrapped;
        int Signal;  // 0: the game ends by itself, leaving its helper, and Q follows
    };
    std::vector<Case> cases;
    for (const char* program : {"QUOMEL", "wadpicker"})
        for (bool wrapped : {false, true})
            for (int signal : {0, SIGTERM, SIGHUP, SIGKILL}) cases.push_back({program, wrapped, signal});
    std::vector<std::unique_ptr<PortRun>> runs;
    for (const Case& c : cases) {
        runs.push_back(std::make_unique<PortRun>(c.Program, "tree", false));
        PortRun& run = *runs.back();
        if (c.Wrapped) run.Options.Environment[0].second = run.Dir.Path + "/bin/wrapper";
        if (c.Signal == 0) run.Options.Environment.push_back({"STANDIN_QUITS", "1"});
        ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        PortRun& run = *runs[i];
        if (std::string(cases[i].Program) == "QUOMEL") {
            ASSERT_TRUE(e2e::WaitForText(run.Session, "Choose: 1"));
            ASSERT_TRUE(e2e::SendText(run.Session, "r"));
        } else {
            ASSERT_TRUE(e2e::WaitForText(run.Session, "<ENDE>"));
            ASSERT_TRUE(e2e::SendText(run.Session, "1\r"));
        }
    }
    std::vector<std::vector<int>> pids;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.Program << (c.Wrapped ? " wrapped" : "") << " signal " << c.Signal);
        PortRun& run = *runs[i];
        pids.push_back(WrittenPids(run, c.Wrapped ? 3 : 2));
        ASSERT_EQ(pids.back().size(), c.Wrapped ? 3u : 2u);
        if (c.Signal != 0) {
            ASSERT_TRUE(e2e::WaitForText(run.Session, std::string(c.Program) == "QUOMEL" ? "Running" : "waiting"));
            ASSERT_TRUE(e2e::SendSignal(run.Session, c.Signal));
        } else if (std::string(c.Program) == "QUOMEL") {
            for (int waited = 0; waited < e2e::ScaledMs(5000) && !e2e::GameProcesses(e2e::ProgramPid(run.Session)).empty();
                 waited += 25)
                ::usleep(25000);
            ASSERT_TRUE(e2e::SendText(run.Session, "q"));
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(testing::Message() << c.Program << (c.Wrapped ? " wrapped" : "") << " signal " << c.Signal);
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(runs[i]->Session, status));
        EXPECT_EQ(status, c.Signal == 0 ? 0 : 128 + c.Signal);
        EXPECT_EQ(Survivors(pids[i], e2e::ScaledMs(5000)), std::vector<int>{}) << "outlived the run";
    }
}

// A helper that ignores SIGTERM is killed 3 seconds after the run's end, and the
// run ends only then.
TEST(GameRunE2e, AHelperThatIgnoresTerminationIsKilledThreeSecondsLater) {
    PortRun quomel("QUOMEL", "tree", false);
    quomel.Options.Environment.push_back({"STANDIN_QUITS", "1"});
    quomel.Options.Environment.push_back({"STANDIN_STUBBORN", "1"});
    ASSERT_TRUE(e2e::StartSession(quomel.Session, quomel.Options));
    ASSERT_TRUE(e2e::WaitForText(quomel.Session, "Choose: 1"));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(e2e::SendText(quomel.Session, "r"));
    const std::vector<int> pids = WrittenPids(quomel, 2);
    ASSERT_EQ(pids.size(), 2u);
    EXPECT_EQ(Survivors(pids, e2e::ScaledMs(6000)), std::vector<int>{});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("the helper that ignores SIGTERM ended %.2f s after R\n", seconds);
    EXPECT_GE(seconds, 2.9);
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
