// SPDX-License-Identifier: GPL-2.0-or-later
// wadpicker with HANGAR_GAME in a real terminal: after runsel.bat is written, the
// port named runs with the chosen WAD and the IWAD it needs, in the terminal as it
// was before wadpicker started; a stand-in records what it got, and Debian's
// chocolate-doom shows that a real port takes it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "../../tools/wadbuild.h"
#include "harness.h"

namespace {

// Records its arguments one to a line, its working directory and the terminal's
// modes, into the folder of the script; ends with the status in STANDIN_STATUS. With
// STANDIN_CRASH it breaks the terminal as a crashing port does (raw modes, the
// alternate screen, mouse reports, no cursor) and dies of SIGSEGV.
constexpr const char* StandIn =
    "#!/bin/sh\n"
    "here=$(dirname \"$0\")\n"
    ": > \"$here/args\"\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> \"$here/args\"; done\n"
    "pwd > \"$here/cwd\"\n"
    "stty -g > \"$here/stty\"\n"
    "if [ -n \"$STANDIN_WAIT\" ]; then echo waiting; exec sleep 30; fi\n"
    "if [ -n \"$STANDIN_CRASH\" ]; then\n"
    "  stty raw -echo; printf '\\033[?1049h\\033[?1000h\\033[?1006h\\033[?25l' > /dev/tty; kill -SEGV $$\n"
    "fi\n"
    "exit ${STANDIN_STATUS:-0}\n";

// The made-up level of the sample WAD as E1M1 of a PWAD.
wadbuild::Bytes SamplePwad() {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
    return wadbuild::Build(wad);
}

// A scratch directory holding one WAD to choose, the stand-in in bin/ and two IWADs
// in iwads/, which DOOMWADDIR names.
struct GameRun {
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;

    GameRun(const std::string& wadName, const wadbuild::Bytes& wad, const std::string& game) {
        Options.Directory = Dir.Path + "/play";
        Options.Program = e2e::ProgramPath("wadpicker");
        ::mkdir(Options.Directory.c_str(), 0755);
        ::mkdir((Dir.Path + "/bin").c_str(), 0755);
        ::mkdir((Dir.Path + "/iwads").c_str(), 0755);
        e2e::WriteFile(Dir.Path + "/bin/standin", StandIn);
        ::chmod((Dir.Path + "/bin/standin").c_str(), 0755);
        wadbuild::WriteFile(Dir.Path + "/iwads/DOOM1.WAD", wadbuild::EmptyLumpsWad("IWAD", {"E1M1"}));
        wadbuild::WriteFile(Dir.Path + "/iwads/freedoom2.wad", wadbuild::EmptyLumpsWad("IWAD", {"MAP01"}));
        wadbuild::WriteFile(Options.Directory + "/" + wadName, wad);
        const char* path = std::getenv("PATH");
        Options.Environment = {{"PATH", Dir.Path + "/bin:" + (path ? path : "/usr/bin:/bin")},
                               {"DOOMWADDIR", Dir.Path + "/iwads"},
                               {"DOOMWADPATH", ""},
                               {"HOME", Dir.Path}};
        if (!game.empty()) Options.Environment.push_back({"HANGAR_GAME", game});
    }
    // Starts wadpicker, chooses number 1 at the end of the list and waits for its end.
    ::testing::AssertionResult ChooseFirst(int& status) {
        if (auto started = e2e::StartSession(Session, Options); !started) return started;
        if (auto shown = e2e::WaitForText(Session, "<ENDE>"); !shown) return shown;
        if (auto typed = e2e::SendText(Session, "1"); !typed) return typed;
        if (auto entered = e2e::SendKeys(Session, {"Enter"}); !entered) return entered;
        return e2e::WaitForExit(Session, status);
    }
    std::string Read(const std::string& path) {
        std::string bytes;
        if (!e2e::ReadFile(path, bytes)) return "<missing>";
        return bytes;
    }
    std::string Batch() { return Read(Options.Directory + "/runsel.bat"); }
    std::string Recorded(const char* what) { return Read(Dir.Path + "/bin/" + what); }
};

TEST(WadpickerGameE2e, StandInGetsTheWadAndTheIwadInTheRestoredTerminal) {
    struct Case {
        const char* Label;
        std::string WadName;
        wadbuild::Bytes Wad;
        std::string Game;  // "@" stands for the scratch directory
        std::string Batch;
        std::string Arguments;  // one to a line, "@" for the scratch directory
    } cases[] = {
        {"PWAD with ExMy, found on PATH", "Ep.WAD", SamplePwad(), "standin",
         "doom -file Ep.WAD\r\n", "-file\nEp.WAD\n-iwad\n@/iwads/DOOM1.WAD\n"},
        {"PWAD with MAPxx, named by path, own arguments first", "maps.wad", wadbuild::EmptyLumpsWad("PWAD", {"MAP01", "THINGS"}),
         "@/bin/standin  -warp 1", "doom -file maps.wad\r\n",
         "-warp\n1\n-file\nmaps.wad\n-iwad\n@/iwads/freedoom2.wad\n"},
        {"an IWAD", "mine.wad", wadbuild::EmptyLumpsWad("IWAD", {"E1M1"}), "standin", "doom -file mine.wad\r\n",
         "-iwad\nmine.wad\n"},
        {"HANGAR_GAME's own -iwad", "ep.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1"}), "standin -IWAD other.wad",
         "doom -file ep.wad\r\n", "-IWAD\nother.wad\n-file\nep.wad\n"},
        {"no level markers", "sounds.wad", wadbuild::EmptyLumpsWad("PWAD", {"DSPISTOL"}), "standin", "doom -file sounds.wad\r\n",
         "-file\nsounds.wad\n"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Label);
        GameRun run(c.WadName, c.Wad, "");
        for (std::string* text : {&c.Game, &c.Arguments})
            for (std::size_t at; (at = text->find('@')) != std::string::npos;) text->replace(at, 1, run.Dir.Path);
        run.Options.Environment.push_back({"HANGAR_GAME", c.Game});

        int status = -1;
        ASSERT_TRUE(run.ChooseFirst(status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(run.Batch(), c.Batch);
        EXPECT_EQ(run.Recorded("args"), c.Arguments);
        EXPECT_EQ(run.Recorded("cwd"), run.Options.Directory + "\n");
        // The port ran in the terminal's modes from before wadpicker's start.
        EXPECT_EQ(run.Recorded("stty"), run.Read(run.Session.ControlDir + "/before.stty"));
        EXPECT_TRUE(e2e::SttyUnchanged(run.Session));

        // Without HANGAR_GAME the same choice writes the same runsel.bat and starts nothing.
        GameRun plain(c.WadName, c.Wad, "");
        ASSERT_TRUE(plain.ChooseFirst(status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(plain.Batch(), run.Batch());
        EXPECT_EQ(plain.Recorded("args"), "<missing>");
    }
}

// A port that fails, is missing or cannot start is named in one line (HANGAR_GAME's
// control characters shown as "?"), and wadpicker's status is the game's: 127 not
// found, 126 not started, 128 + N after signal N, else its own. The terminal is as
// it was before wadpicker, also after a port that left it raw, on the alternate
// screen, with mouse reports on and the cursor hidden.
TEST(WadpickerGameE2e, APortThatFailsOrIsMissingGivesOneLineAndTheGamesStatus) {
    struct Case {
        std::string Game;
        std::vector<std::pair<std::string, std::string>> Environment;
        std::string Line;  // "@" stands for the scratch directory
        int Status;
    } cases[] = {
        {"standin", {{"STANDIN_STATUS", "3"}}, "wadpicker: @/bin/standin ended with status 3", 3},
        {"nosuchport -x", {},
         "wadpicker: HANGAR_GAME names nosuchport, which is in none of PATH's absolute directories", 127},
        {"no\x01such\x1b[2Jport", {},
         "wadpicker: HANGAR_GAME names no?such?[2Jport, which is in none of PATH's absolute directories", 127},
        {"./nosuchport", {}, "wadpicker: cannot start ./nosuchport: No such file or directory", 127},
        {"./notaport", {}, "wadpicker: cannot start ./notaport: Exec format error", 126},
        {"standin", {{"STANDIN_CRASH", "1"}}, "wadpicker: @/bin/standin was ended by signal 11 (Segmentation fault)",
         128 + SIGSEGV},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.Game);
        GameRun run("ep.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1"}), c.Game);
        e2e::WriteFile(run.Options.Directory + "/notaport", "just text\n");
        ::chmod((run.Options.Directory + "/notaport").c_str(), 0755);
        for (auto& variable : c.Environment) run.Options.Environment.push_back(variable);
        run.Options.Columns = 200;  // the line holds the scratch directory's name
        for (std::size_t at; (at = c.Line.find('@')) != std::string::npos;) c.Line.replace(at, 1, run.Dir.Path);
        int status = -1;
        ASSERT_TRUE(run.ChooseFirst(status));
        EXPECT_EQ(status, c.Status);
        EXPECT_EQ(run.Batch(), "doom -file ep.wad\r\n");
        ASSERT_TRUE(e2e::WaitForText(run.Session, c.Line));
        e2e::TermScreen screen;
        ASSERT_TRUE(e2e::Capture(run.Session, screen));
        int lines = 0;
        for (int row = 1; row <= screen.Rows; ++row) lines += e2e::RowText(screen, row).rfind("wadpicker:", 0) == 0;
        EXPECT_EQ(lines, 1) << e2e::ScreenText(screen);
        EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
        EXPECT_EQ(e2e::Display(run.Session, "#{alternate_on} #{mouse_any_flag} #{mouse_sgr_flag} #{cursor_flag}"),
                  "0 0 0 1");
    }
}

// Ctrl-C typed at the game ends the game only: wadpicker says so and ends with the
// game's status.
TEST(WadpickerGameE2e, CtrlCAtTheGameEndsOnlyTheGame) {
    GameRun run("ep.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1"}), "standin");
    run.Options.Environment.push_back({"STANDIN_WAIT", "1"});
    run.Options.Columns = 200;  // the line holds the scratch directory's name
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "<ENDE>"));
    ASSERT_TRUE(e2e::SendText(run.Session, "1"));
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"Enter"}));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "waiting"));
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"C-c"}));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 128 + SIGINT);  // the game's end
    EXPECT_TRUE(e2e::WaitForText(run.Session, "wadpicker: " + run.Dir.Path + "/bin/standin was ended by signal 2"));
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
}

// The game's pid: the one game wadpicker runs.
int ChildOf(int pid) {
    const std::vector<int> games = e2e::GameProcesses(pid);
    return games.size() == 1 ? games[0] : 0;
}

// The game never outlives wadpicker: an ending signal that comes to wadpicker while
// the game runs is passed on to the game, and wadpicker then ends by it; a wadpicker
// killed outright takes the game with it.
TEST(WadpickerGameE2e, TheGameNeverOutlivesWadpicker) {
    for (int signal : {SIGTERM, SIGHUP, SIGKILL}) {
        SCOPED_TRACE(signal);
        GameRun run("ep.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1"}), "standin");
        run.Options.Environment.push_back({"STANDIN_WAIT", "1"});
        ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
        ASSERT_TRUE(e2e::WaitForText(run.Session, "<ENDE>"));
        ASSERT_TRUE(e2e::SendText(run.Session, "1"));
        ASSERT_TRUE(e2e::SendKeys(run.Session, {"Enter"}));
        ASSERT_TRUE(e2e::WaitForText(run.Session, "waiting"));
        const int game = ChildOf(e2e::ProgramPid(run.Session));
        ASSERT_NE(game, 0);
        ASSERT_TRUE(e2e::SendSignal(run.Session, signal));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
        EXPECT_EQ(status, 128 + signal);
        for (int i = 0; i < e2e::ScaledMs(3000) / 25 && e2e::ProcessAlive(game); ++i) ::usleep(25000);
        const bool outlived = e2e::ProcessAlive(game);
        if (outlived) ::kill(game, SIGKILL);
        EXPECT_FALSE(outlived) << "the game " << game << " outlived wadpicker";
        if (signal != SIGKILL) {
            EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
        }
    }
}

TEST(WadpickerGameE2e, NoChoiceAndTheBreakStartNothing) {
    {
        GameRun run("ep.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1"}), "standin");
        ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
        ASSERT_TRUE(e2e::WaitForText(run.Session, "<ENDE>"));
        ASSERT_TRUE(e2e::SendKeys(run.Session, {"Enter"}));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
        EXPECT_EQ(status, 0);
        EXPECT_EQ(run.Batch(), "");
        EXPECT_EQ(run.Recorded("args"), "<missing>");
    }
    {
        GameRun run("ep.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1"}), "standin");
        ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
        ASSERT_TRUE(e2e::WaitForText(run.Session, "<ENDE>"));
        ASSERT_TRUE(e2e::SendKeys(run.Session, {"C-c"}));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
        EXPECT_EQ(status, 255);
        EXPECT_EQ(run.Recorded("args"), "<missing>");
    }
}

TEST(WadpickerGameE2e, ChocolateDoomStartsThePwadWithTheIwadFound) {
    const char* port = "/usr/games/chocolate-doom";
    ASSERT_EQ(::access(port, X_OK), 0) << port << " is missing: tools/ensure-packages installs chocolate-doom";
    // The IWAD comes from the system's shared game-data directory, as Debian's
    // freedoom package puts it there.
    const std::string iwad = "/usr/share/games/doom/freedoom1.wad";
    ASSERT_EQ(::access(iwad.c_str(), R_OK), 0) << iwad << " is missing: tools/ensure-packages installs freedoom";
    // HANGAR_GAME's own -file list: the chosen WAD joins it, since the port reads
    // only the first -file.
    GameRun run("Sample.wad", SamplePwad(), "");
    const std::string other = run.Dir.Path + "/Other.wad";  // not in the list: outside the directory
    wadbuild::WriteFile(other, wadbuild::EmptyLumpsWad("PWAD", {"DSPISTOL"}));
    run.Options.Environment.push_back({"HANGAR_GAME", std::string(port) + " -nosound -nomusic -file " + other});
    for (auto& [name, value] : run.Options.Environment)
        if (name == "DOOMWADDIR") value.clear();
    run.Options.Environment.push_back({"SDL_VIDEODRIVER", "dummy"});
    run.Options.Environment.push_back({"SDL_AUDIODRIVER", "dummy"});
    run.Options.Rows = 60;
    run.Options.Columns = 100;
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "<ENDE>"));
    ASSERT_TRUE(e2e::SendText(run.Session, "1"));
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"Enter"}));
    // Its start lines: the IWAD and the PWAD it adds, then its own start.
    ASSERT_TRUE(e2e::WaitForText(run.Session, " adding " + iwad, e2e::ScaledMs(20000)));
    ASSERT_TRUE(e2e::WaitForText(run.Session, " adding " + other));
    ASSERT_TRUE(e2e::WaitForText(run.Session, " adding Sample.wad"));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "Freedoom: Phase 1"));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "HU_Init"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(run.Session, screen));
    std::printf("chocolate-doom's start lines:\n%s\n", e2e::ScreenText(screen).c_str());
    EXPECT_EQ(run.Batch(), "doom -file Sample.wad\r\n");

    // The test ends the game; wadpicker then says how it ended and ends with its status.
    const int wadpicker = e2e::ProgramPid(run.Session);
    ASSERT_NE(wadpicker, 0);
    const int game = ChildOf(wadpicker);
    ASSERT_NE(game, 0);
    ASSERT_EQ(::kill(game, SIGKILL), 0);
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 128 + SIGKILL);
    EXPECT_TRUE(e2e::WaitForText(run.Session, "wadpicker: " + std::string(port) + " was ended by signal 9 (Killed)"));
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
}

}  // namespace
