// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL and wadpicker in a real terminal, ended from outside: every ending signal
// (SIGTERM, SIGHUP, SIGQUIT, SIGSEGV and SIGABRT sent as if the program had crashed,
// and every other signal whose default action ends a program) and the end of the key input must leave the terminal in the modes it had
// before the program started (stty -g before and after, taken by the pane's own
// non-interactive shell, which repairs nothing), with the cursor visible. The exit
// status is 128 + the signal, or 255 at the end of the input.
#include <signal.h>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"
#include "setupmgr/quomel_fixture.h"

namespace {

struct Program {
    const char* Name;
    const char* WaitText;  // shown while the program waits for a key
};

// QUOMEL with a store, so that it starts at its main menu; wadpicker with two pages of WADs.
constexpr Program Programs[] = {{"QUOMEL", "Choose:"}, {"wadpicker", "Weiter mit Return"}};
constexpr int Signals[] = {SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGABRT};

// One program in its own scratch directory and tmux server.
struct ProgramRun {
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;
    const Program* Which = nullptr;

    explicit ProgramRun(const Program& program) : Which(&program) {
        Options.Directory = Dir.Path;
        Options.Program = e2e::ProgramPath(program.Name);
        Options.Prompt = "PROMPT> ";
        if (std::string(program.Name) == "QUOMEL") {
            e2e::WriteFile(Dir.Path + "/QUOMEL.CFG", quomeltest::DefaultStoreBytes());
        } else {
            for (int i = 1; i <= 17; ++i) e2e::WriteFile(Dir.Path + "/MAP" + std::to_string(i) + ".wad", "PWAD");
            e2e::WriteFile(Dir.Path + "/runsel.bat", "doom -file OLD.wad\r\n");
        }
    }
    std::string File(const char* name) {
        std::string bytes;
        if (!e2e::ReadFile(Dir.Path + "/" + name, bytes)) return "<missing>";
        return bytes;
    }
    // Nothing the program keeps was changed by its end: the store and the old batch file.
    void ExpectFilesKept() {
        if (std::string(Which->Name) == "QUOMEL")
            EXPECT_EQ(File("QUOMEL.CFG"), quomeltest::DefaultStoreBytes());
        else
            EXPECT_EQ(File("runsel.bat"), "doom -file OLD.wad\r\n");
    }
};

// The terminal after the end: start modes, cursor visible.
void ExpectTerminalRestored(ProgramRun& run) {
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "PROMPT>"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(run.Session, screen));
    EXPECT_TRUE(screen.CursorVisible) << e2e::ScreenText(screen);
}

// Sends each signal to each program at its key wait, all runs at once, each on its
// own tmux server, so that the table costs one run's time.
void ExpectEachSignalRestoresTheTerminal(const std::vector<int>& table) {
    std::vector<std::unique_ptr<ProgramRun>> runs;
    std::vector<int> signals;
    for (const Program& program : Programs) {
        for (int signal : table) {
            runs.push_back(std::make_unique<ProgramRun>(program));
            signals.push_back(signal);
            ASSERT_TRUE(e2e::StartSession(runs.back()->Session, runs.back()->Options));
        }
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ProgramRun& run = *runs[i];
        SCOPED_TRACE(testing::Message() << run.Which->Name << " signal " << signals[i]);
        ASSERT_TRUE(e2e::WaitForText(run.Session, run.Which->WaitText));
        ASSERT_TRUE(e2e::SendSignal(run.Session, signals[i]));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ProgramRun& run = *runs[i];
        SCOPED_TRACE(testing::Message() << run.Which->Name << " signal " << signals[i]);
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
        EXPECT_EQ(status, 128 + signals[i]);
        ExpectTerminalRestored(run);
        run.ExpectFilesKept();
    }
}

TEST(TerminalSafety, EndingSignalsRestoreTheTerminalAndGive128PlusTheSignal) {
    ExpectEachSignalRestoresTheTerminal(std::vector<int>(std::begin(Signals), std::end(Signals)));
}

// Every other signal whose default action ends a program (the timers, the user
// signals, the resource limits, the real-time signals ...) ends it the same way.
TEST(TerminalSafety, EverySignalThatEndsTheProgramRestoresTheTerminalFirst) {
    ExpectEachSignalRestoresTheTerminal({SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU, SIGPROF, SIGVTALRM, SIGPWR, SIGSYS,
                                         SIGTRAP, SIGSTKFLT, SIGIO, SIGRTMIN, SIGRTMAX});
}

TEST(TerminalSafety, EndOfInputRestoresTheTerminalAndGives255) {
    struct Case {
        const Program& Which;
        const char* Keys;  // nullptr: standard input is /dev/null
    };
    const Case cases[] = {
        {Programs[0], nullptr},
        {Programs[0], "1"},   // into the game menu, then the input ends
        {Programs[0], "s"},   // at the slot picker of the save
        {Programs[1], nullptr},
        {Programs[1], "\r"},  // past the first page prompt, then the input ends at the end marker
    };
    std::vector<std::unique_ptr<ProgramRun>> runs;
    for (const Case& c : cases) {
        runs.push_back(std::make_unique<ProgramRun>(c.Which));
        ProgramRun& run = *runs.back();
        if (c.Keys == nullptr) {
            run.Options.StdinFile = "/dev/null";
        } else {
            ASSERT_TRUE(e2e::WriteFile(run.Dir.Path + "/keys", c.Keys));
            run.Options.StdinFile = run.Dir.Path + "/keys";
        }
        ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    }
    for (std::size_t i = 0; i < runs.size(); ++i) {
        ProgramRun& run = *runs[i];
        SCOPED_TRACE(testing::Message() << run.Which->Name << " keys "
                                        << testing::PrintToString(std::string(cases[i].Keys ? cases[i].Keys : "<none>")));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
        EXPECT_EQ(status, 255);
        ExpectTerminalRestored(run);
        run.ExpectFilesKept();
    }
}

}  // namespace
