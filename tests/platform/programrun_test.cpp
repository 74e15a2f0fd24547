// SPDX-License-Identifier: GPL-2.0-or-later
// Program run: the arguments a child gets, the 126-character cut, failed starts,
// no shell and no PATH search; the logged run; HANGAR_GAME and the run at the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include "console.h"
#include "files.h"
#include "files/filefaults.h"
#include "run/childrun.h"
#include "run/dosrun.h"
#include "programrun.h"
#include "scratch_fixture.h"
#include "terminal/presenter.h"

namespace {

namespace fs = std::filesystem;

// Writes each of its arguments on a line of args.out.
constexpr const char* RecordingScript =
    "#!/bin/sh\n"
    ": > args.out\n"
    "for a in \"$@\"; do printf '%s\\n' \"$a\" >> args.out; done\n";

// Writes a file of the text with the mode.
void Write(const std::string& name, const std::string& text, mode_t mode = 0755) {
    std::ofstream(name, std::ios::binary) << text;
    ASSERT_EQ(::chmod(name.c_str(), mode), 0);
}

class ProgramRunTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Write("sersetup.exe", RecordingScript, 0755);
    }
    static std::vector<std::string> Lines(const std::string& name) {
        std::ifstream in(name);
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    // The arguments as split at blanks, for comparison.
    static std::vector<std::string> Words(const std::string& text) {
        std::istringstream in(text);
        std::vector<std::string> words;
        for (std::string word; in >> word;) words.push_back(word);
        return words;
    }
};

TEST_F(ProgramRunTest, ChildGetsTheTailSplitAtBlanks) {
    struct Case {
        const char* tail;
        std::vector<std::string> args;
    };
    const Case cases[] = {
        {" -com2 -skill 3 -config DEFAULT.CFG -answer -episode 1 ",
         {"-com2", "-skill", "3", "-config", "DEFAULT.CFG", "-answer", "-episode", "1"}},
        {" -dial  -episode 1", {"-dial", "-episode", "1"}},  // a run of blanks: no empty argument
        {"", {}},
        {"      ", {}},
        // Shell metacharacters arrive as they are and do nothing.
        {" $(touch canary1) `touch canary2`;touch canary3 | > out.txt * 'q' \"d\" \\n $HOME &",
         {"$(touch", "canary1)", "`touch", "canary2`;touch", "canary3", "|", ">", "out.txt", "*", "'q'",
          "\"d\"", "\\n", "$HOME", "&"}},
    };
    for (const Case& c : cases) {
        fs::remove("args.out");
        EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", c.tail), 0) << c.tail;
        EXPECT_EQ(Lines("args.out"), c.args) << c.tail;
    }
    for (const char* canary : {"canary1", "canary2", "canary3", "out.txt"}) {
        EXPECT_FALSE(fs::exists(canary)) << canary;
    }
}

TEST_F(ProgramRunTest, TailIsCutTo126Characters) {
    std::string tail = " -file " + std::string(100, 'a') + " -net " + std::string(30, 'b') + " -last";
    ASSERT_GT(tail.size(), 126u);
    ASSERT_EQ(platform::RunProgram("sersetup.exe", tail), 0);
    std::vector<std::string> args = Lines("args.out");
    EXPECT_EQ(args, Words(tail.substr(0, 126)));
    ASSERT_EQ(args.size(), 4u);
    EXPECT_EQ(args[3], std::string(126 - 113, 'b'));
}

TEST(SplitCommandTailTest, ViewsIntoTheTailUpToTheLimit) {
    std::string_view args[3];
    EXPECT_EQ(platform::SplitCommandTail("  a  bb ccc dddd", args, 3), 3);
    EXPECT_EQ(args[0], "a");
    EXPECT_EQ(args[1], "bb");
    EXPECT_EQ(args[2], "ccc");
    EXPECT_EQ(platform::SplitCommandTail("   ", args, 3), 0);
    EXPECT_EQ(platform::SplitCommandTail("x\ty \t\tz", args, 3), 3);  // tabs separate as blanks do
    EXPECT_EQ(args[1], "y");
    EXPECT_EQ(args[2], "z");
}

TEST_F(ProgramRunTest, FailedStartsGiveTheSystemCode) {
    fs::create_directory("driver.dir");
    Write("plain.exe", RecordingScript, 0644);
    Write("text.exe", "touch ran_by_shell\n", 0755);
    Write("empty.exe", "", 0755);
    Write("nointerp.exe", "#!/nonexistent/sh\ntouch ran_by_shell\n", 0755);
    Write("blankbang.exe", "#!   \ntouch ran_by_shell\n", 0755);
    struct Case {
        const char* name;
        int code;
    };
    const Case cases[] = {
        {"MISSING.EXE", ENOENT},
        {"SERSETUP", ENOENT},  // no extension is added
        {"", ENOENT},
        {"driver.dir", EACCES},
        {"plain.exe", EACCES},  // not executable
        {"text.exe", ENOEXEC},  // text without "#!": never handed to a shell
        {"empty.exe", ENOEXEC},
        {"blankbang.exe", ENOEXEC},
        {"nointerp.exe", ENOENT},
        {"nodir/sersetup.exe", ENOENT},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::RunProgram(c.name, " -com2"), c.code) << c.name;
    }
    EXPECT_FALSE(fs::exists("ran_by_shell"));
    EXPECT_FALSE(fs::exists("args.out"));
}

TEST_F(ProgramRunTest, NeverSearchesPath) {
    fs::create_directory("bin");
    Write("bin/DRIVER.EXE", "#!/bin/sh\ntouch ../decoy_ran\ntouch decoy_ran\n", 0755);
    const char* oldPath = std::getenv("PATH");
    std::string saved = oldPath ? oldPath : "";
    std::string path = Scratch + "/bin" + ":" + saved;
    ::setenv("PATH", path.c_str(), 1);
    int result = platform::RunProgram("DRIVER.EXE", "");
    ::setenv("PATH", saved.c_str(), 1);
    EXPECT_EQ(result, ENOENT);
    EXPECT_FALSE(fs::exists("decoy_ran"));
    // With a directory part the name is a path.
    EXPECT_EQ(platform::RunProgram("bin/driver.exe", ""), 0);
    EXPECT_TRUE(fs::exists("decoy_ran"));
}

// The search a game named without "/" gets: only PATH's absolute directories, the
// first executable file of the name; never the current directory.
TEST_F(ProgramRunTest, FindOnPathTakesOnlyAbsoluteDirectories) {
    fs::create_directories("bin");
    fs::create_directories("plain");
    Write("game", "#!/bin/sh\n", 0755);       // in the current directory: never taken
    Write("bin/game", "#!/bin/sh\n", 0755);
    Write("plain/game", "#!/bin/sh\n", 0644);  // not executable: skipped
    const std::string saved = std::getenv("PATH") ? std::getenv("PATH") : "";
    char path[1280];
    struct Case {
        std::string Path;
        std::string Name;
        std::string Found;  // empty: none
    };
    for (const Case& c : {Case{"/nonexistent:" + Scratch + "/plain:" + Scratch + "/bin", "game", Scratch + "/bin/game"},
                          Case{"::.:bin:./bin:plain", "game", ""},
                          Case{Scratch + "/bin", "bin/game", ""},  // a name with "/" is no search
                          Case{Scratch + "/bin", "", ""},
                          Case{Scratch + "/bin", "other", ""}}) {
        ::setenv("PATH", c.Path.c_str(), 1);
        const bool found = platform::FindOnPath(c.Name, path, sizeof(path));
        EXPECT_EQ(found ? std::string(path) : std::string(), c.Found) << c.Path << " " << c.Name;
    }
    ::setenv("PATH", (Scratch + "/bin").c_str(), 1);
    EXPECT_FALSE(platform::FindOnPath("game", path, Scratch.size() + 5)) << "the path does not fit";
    ::setenv("PATH", saved.c_str(), 1);
}

TEST_F(ProgramRunTest, ChildExitStatusIsNotLookedAtAndEnvironmentIsInherited) {
    Write("fails.exe", "#!/bin/sh\nprintf '%s\\n' \"$HANGAR_PROBE\" > env.out\nexit 3\n", 0755);
    ::setenv("HANGAR_PROBE", "inherited value", 1);
    EXPECT_EQ(platform::RunProgram("FAILS.EXE", ""), 0);
    ::unsetenv("HANGAR_PROBE");
    EXPECT_EQ(Lines("env.out"), std::vector<std::string>{"inherited value"});
    EXPECT_EQ(platform::RunProgram("/bin/false", ""), 0);  // a real executable image
}

#if defined(__linux__)
TEST_F(ProgramRunTest, ChildStartsWithDefaultSignalsAndNothingBlocked) {
    // The shell hands its own process over to grep, which reads its own status: the
    // shell itself blocks every signal for a moment while it forks a command.
    Write("signals.exe", "#!/bin/sh\nexec grep -E '^Sig(Blk|Ign):' /proc/self/status > sig.out\n", 0755);
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    ASSERT_EQ(::sigaction(SIGUSR1, &ignore, &previous), 0);
    sigset_t block, oldMask;
    sigemptyset(&block);
    sigaddset(&block, SIGUSR2);
    ASSERT_EQ(::sigprocmask(SIG_BLOCK, &block, &oldMask), 0);

    EXPECT_EQ(platform::RunProgram("signals.exe", ""), 0);

    ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
    ::sigaction(SIGUSR1, &previous, nullptr);
    std::vector<std::string> lines = Lines("sig.out");
    ASSERT_EQ(lines.size(), 2u);
    ASSERT_EQ(lines[0].rfind("SigBlk:\t", 0), 0u);
    ASSERT_EQ(lines[1].rfind("SigIgn:\t", 0), 0u);
    unsigned long long blocked = std::stoull(lines[0].substr(8), nullptr, 16);
    unsigned long long ignored = std::stoull(lines[1].substr(8), nullptr, 16);
    EXPECT_EQ(blocked, 0u);
    // Signals 1 to 31 (SIGINT, SIGQUIT, SIGUSR1 among them) are at their defaults.
    // glibc leaves its two internal signals (32 and 33) ignored in a spawned child;
    // no program can set or use them.
    EXPECT_EQ(ignored & 0x7fffffffull, 0u) << lines[1];
}
#endif

TEST_F(ProgramRunTest, FaultSwitchFailsTheStart) {
    platform::FailNextFileOperation(platform::FileOperation::Run, ENOMEM);
    EXPECT_EQ(platform::RunProgram("sersetup.exe", " -com1"), ENOMEM);
    EXPECT_FALSE(fs::exists("args.out"));
    EXPECT_EQ(platform::RunProgram("sersetup.exe", " -com1"), 0);
    EXPECT_EQ(Lines("args.out"), std::vector<std::string>{"-com1"});
}

// A logged run (a native game): its output lands in the log in the order written
// (standard output and error alike, line by line, through the pseudo-terminal), a
// good end leaves nothing, a failed end keeps the log and names its last meaningful
// line, its status or its signal as the cause.
TEST_F(ProgramRunTest, LoggedRunsKeepTheLogOfAFailedEndAndSayWhy) {
    hangartest::SavedVariable tmp{"TMPDIR"};
    ::setenv("TMPDIR", Scratch.c_str(), 1);
    struct Case {
        const char* Name;
        const char* Body;
        const char* First;  // "": a good end
    };
    const Case cases[] = {
        {"Good", "echo 'player 1 of 2 (2 nodes)'\nexit 0\n", ""},
        {"LastLine",
         "echo 'NET_Init: Init network subsystem.'\necho 'Failed to connect to 127.0.0.1:2399:' >&2\n"
         "echo 'No response from server' >&2\necho 'ALSA lib: no card' >&2\nexit 1\n",
         "Failed to connect to 127.0.0.1:2399: No response from server"},
        {"LastLineAlone", "echo 'Loading level'\necho 'R_Init: out of memory' >&2\nexit 1\n", "R_Init: out of memory"},
        {"StatusOnly", "exit 4\n", "The game ended with status 4."},
        {"Signal", "echo 'about to crash'\nkill -SEGV $$\n", "The game was ended by a signal (SIGSEGV)."},
        {"ControlCharacters", "printf 'bad\\033[31mline\\n'\nexit 2\n", "bad?[31mline"},
        // The last line that names a failure, not the shutdown lines after it.
        {"PortTaken",
         "echo 'NET_SDL_InitServer: Unable to bind to port 2323'\necho 'SV: Shutting down server...'\nexit 1\n",
         "NET_SDL_InitServer: Unable to bind to port 2323"},
        {"ConsistencyFailure",
         "echo 'player 1 of 2 (2 nodes)'\necho 'Consistency failure (4 should be 3)'\n"
         "echo 'Disconnected from server.'\nexit 1\n",
         "Consistency failure (4 should be 3)"},
        {"ErrorInAnyCase", "echo 'W_Init: ERROR in the WAD'\necho 'Bye.'\nexit 1\n", "W_Init: ERROR in the WAD"},
        {"CouldNot", "echo 'could not open the window'\necho 'Shutting down.'\nexit 1\n", "could not open the window"},
    };
    for (const Case& c : cases) {
        Write("game", std::string("#!/bin/sh\n") + c.Body, 0755);
        char* argv[] = {const_cast<char*>("game"), nullptr};
        EXPECT_EQ(platform::RunLoggedProgram((Scratch + "/game").c_str(), argv, "game.log", "The game"), 0) << c.Name;
        const platform::RunReport& report = platform::LastRunReport();
        std::vector<std::string> dirs;
        for (const auto& entry : fs::directory_iterator(Scratch)) {
            if (entry.path().filename().string().rfind("hangar-game-", 0) == 0) dirs.push_back(entry.path().string());
        }
        if (*c.First == '\0') {
            EXPECT_EQ(report.LineCount, 0) << c.Name;
            EXPECT_TRUE(dirs.empty()) << c.Name;
            continue;
        }
        ASSERT_EQ(dirs.size(), 1u) << c.Name;
        ASSERT_EQ(report.LineCount, 2) << c.Name;
        EXPECT_FALSE(report.Refused);
        EXPECT_EQ(std::string(report.Lines[0]), c.First);
        EXPECT_EQ(std::string(report.Lines[1]), "The game's log: " + dirs[0] + "/game.log");
        if (std::string(c.Name) == "LastLine") {
            std::ifstream in(dirs[0] + "/game.log", std::ios::binary);
            std::string log((std::istreambuf_iterator<char>(in)), {});
            EXPECT_EQ(log, "NET_Init: Init network subsystem.\nFailed to connect to 127.0.0.1:2399:\n"
                           "No response from server\nALSA lib: no card\n");
        }
        fs::remove_all(dirs[0]);
    }
    // The log of a failed run stays for a while: the next logged run removes it once
    // it is ten minutes old, and leaves a fresh one and one that holds more.
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    for (const char* name : {"hangar-game-Stale1", "hangar-game-Fresh1", "hangar-game-Extra1"}) {
        const std::string dir = Scratch + "/" + name;
        fs::create_directories(dir);
        Write(dir + "/game.log", "Failed\n", 0600);
        if (std::string(name) == "hangar-game-Extra1") Write(dir + "/notes.txt", "mine\n", 0600);
        ::chmod(dir.c_str(), 0700);
        if (std::string(name) != "hangar-game-Fresh1") fs::last_write_time(dir, old);
    }
    Write("game", "#!/bin/sh\nexit 0\n", 0755);
    char* good[] = {const_cast<char*>("game"), nullptr};
    EXPECT_EQ(platform::RunLoggedProgram((Scratch + "/game").c_str(), good, "game.log", "The game"), 0);
    EXPECT_FALSE(fs::exists(Scratch + "/hangar-game-Stale1"));
    EXPECT_TRUE(fs::exists(Scratch + "/hangar-game-Fresh1/game.log"));
    EXPECT_TRUE(fs::exists(Scratch + "/hangar-game-Extra1/notes.txt"));
    for (const char* name : {"hangar-game-Fresh1", "hangar-game-Extra1"}) fs::remove_all(Scratch + "/" + name);

    // A failed run's ten minutes count from its end: its directory's time is the
    // run's end, not its start, so a long game's log is not taken at the next run.
    Write("game", "#!/bin/sh\nsleep 1.2\nexit 3\n", 0755);
    const auto started = fs::file_time_type::clock::now();
    EXPECT_EQ(platform::RunLoggedProgram((Scratch + "/game").c_str(), good, "game.log", "The game"), 0);
    std::string left;
    for (const auto& entry : fs::directory_iterator(Scratch))
        if (entry.path().filename().string().rfind("hangar-game-", 0) == 0) left = entry.path().string();
    ASSERT_FALSE(left.empty());
    EXPECT_GE(fs::last_write_time(left) - started, std::chrono::milliseconds(1100));
    fs::remove_all(left);

    // The program is taken as given: a failed start gives its code and leaves nothing.
    char* argv[] = {const_cast<char*>("none"), nullptr};
    EXPECT_EQ(platform::RunLoggedProgram((Scratch + "/none").c_str(), argv, "game.log", "The game"), ENOENT);
    for (const auto& entry : fs::directory_iterator(Scratch)) {
        EXPECT_NE(entry.path().filename().string().rfind("hangar-game-", 0), 0u) << entry.path();
    }
}

}  // namespace

// ---- HANGAR_GAME: the split of its words, the program found on PATH's absolute
// directories or taken as given, the arguments added behind, and the run at the end.
namespace {

class GameCommandTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::Off);
        ASSERT_TRUE(std::filesystem::create_directory("bin"));
    }
    static std::vector<std::string> Arguments(const platform::GameCommand& command) {
        std::vector<std::string> words;
        for (int i = 0; i < command.ArgumentCount; ++i) words.push_back(command.Arguments[i]);
        EXPECT_EQ(command.Arguments[command.ArgumentCount], nullptr);
        return words;
    }
    hangartest::SavedVariable SavedGame{platform::GameVariable};
    hangartest::SavedVariable SavedPath{"PATH"};
    platform::GameCommand Command;
};

TEST_F(GameCommandTest, WordsAndTheProgramFound) {
    Write("bin/port", "#!/bin/sh\n");
    ::setenv("PATH", ("bin:.::" + Scratch + "/none:" + Scratch + "/bin").c_str(), 1);
    const struct {
        const char* Value;  // nullptr: unset
        int Result;
        bool Set;
        std::string Path;
        std::vector<std::string> Words;
    } cases[] = {
        {nullptr, 0, false, "", {}},
        {"", 0, false, "", {}},
        {"    ", 0, false, "", {}},
        {"port", 0, true, Scratch + "/bin/port", {"port"}},  // the relative entries "bin" and "." are passed over
        {"  port  -iwad   x.wad ", 0, true, Scratch + "/bin/port", {"port", "-iwad", "x.wad"}},
        {"./bin/port -a", 0, true, "./bin/port", {"./bin/port", "-a"}},  // with "/": as given
        {"bin/nothere", 0, true, "bin/nothere", {"bin/nothere"}},        // checked only at the start
        {"nothere -a", ENOENT, true, "", {"nothere", "-a"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Value ? c.Value : "(unset)");
        if (c.Value) ::setenv(platform::GameVariable, c.Value, 1);
        else ::unsetenv(platform::GameVariable);
        EXPECT_EQ(platform::ReadGameCommand(Command), c.Result);
        EXPECT_EQ(Command.Set, c.Set);
        if (c.Result == 0) {
            EXPECT_EQ(std::string(Command.Path), c.Path);
        }
        EXPECT_EQ(Arguments(Command), c.Words);
        EXPECT_EQ(Command.OwnCount, static_cast<int>(c.Words.size()));
    }
}

TEST_F(GameCommandTest, TooManyWordsOrTooLongAreRefused) {
    std::string many = "./port";
    for (int i = 1; i < platform::GameMaxArguments; ++i) many += " a";
    ::setenv(platform::GameVariable, many.c_str(), 1);
    EXPECT_EQ(platform::ReadGameCommand(Command), 0);
    EXPECT_EQ(Command.ArgumentCount, platform::GameMaxArguments);
    EXPECT_FALSE(platform::AddGameArgument(Command, "-file"));  // no room behind them
    ::setenv(platform::GameVariable, (many + " a").c_str(), 1);
    EXPECT_EQ(platform::ReadGameCommand(Command), E2BIG);
    ::setenv(platform::GameVariable, ("./port " + std::string(5000, 'x')).c_str(), 1);
    EXPECT_EQ(platform::ReadGameCommand(Command), E2BIG);
}

TEST_F(GameCommandTest, OwnArgumentsAreLookedUpWithCaseIgnored) {
    ::setenv(platform::GameVariable, "./-iwad -IWAD2 -Warp", 1);
    ASSERT_EQ(platform::ReadGameCommand(Command), 0);
    ASSERT_TRUE(platform::AddGameArgument(Command, "-file"));
    EXPECT_TRUE(platform::HasGameArgument(Command, "-warp"));
    EXPECT_TRUE(platform::HasGameArgument(Command, "-iwad2"));
    EXPECT_FALSE(platform::HasGameArgument(Command, "-iwad"));  // the program's name is no argument
    EXPECT_FALSE(platform::HasGameArgument(Command, "-file"));  // nor is what was added behind
    EXPECT_EQ(Arguments(Command), (std::vector<std::string>{"./-iwad", "-IWAD2", "-Warp", "-file"}));
}

TEST_F(GameCommandTest, RunAtTheEndGivesTheTerminalBackAndTellsHowTheChildEnded) {
    Write("bin/port",
          "#!/bin/sh\n"
          ": > args.out\n"
          "for a in \"$@\"; do printf '%s\\n' \"$a\" >> args.out; done\n"
          "case \"$1\" in fail) exit 3;; kill) kill -TERM $$;; esac\n"
          "exit 0\n");
    Write("bin/text", "not a program\n");
    char path[] = "bin/port";
    char first[] = "fail", second[] = "-file", third[] = "two words";
    char* argv[] = {path, first, second, third, nullptr};
    platform::ChildEnd end{-1, -1};
    EXPECT_EQ(platform::RunProgramAtEnd(path, argv, end), 0);
    EXPECT_TRUE(platform::TerminalRestored());
    EXPECT_EQ(end.ExitStatus, 3);
    EXPECT_EQ(end.Signal, 0);
    std::ifstream in("args.out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"fail", "-file", "two words"}));

    char kill[] = "kill";
    char* killArgv[] = {path, kill, nullptr};
    EXPECT_EQ(platform::RunProgramAtEnd(path, killArgv, end), 0);
    EXPECT_EQ(end.Signal, SIGTERM);
    EXPECT_STREQ(platform::SignalText(SIGTERM), "Terminated");

    // The terminal was given back for good: the later runs write nothing to it.
    platform::ClearPresenterOutputForTests();
    char* plainArgv[] = {path, nullptr};
    EXPECT_EQ(platform::RunProgramAtEnd(path, plainArgv, end), 0);
    EXPECT_EQ(end.ExitStatus, 0);
    EXPECT_EQ(end.Signal, 0);
    EXPECT_EQ(platform::PresenterOutputForTests(), "");

    char text[] = "bin/text", missing[] = "bin/missing", folder[] = "bin";
    EXPECT_EQ(platform::RunProgramAtEnd(text, plainArgv, end), ENOEXEC);
    EXPECT_EQ(platform::RunProgramAtEnd(missing, plainArgv, end), ENOENT);
    EXPECT_EQ(platform::RunProgramAtEnd(folder, plainArgv, end), EACCES);
    platform::FailNextFileOperation(platform::FileOperation::Run, EIO);
    EXPECT_EQ(platform::RunProgramAtEnd(path, plainArgv, end), EIO);
}

TEST_F(GameCommandTest, NothingIsDrawnAfterTheEndScreen) {
    platform::ClearScreen();
    platform::WriteText("shown");
    platform::EndScreen();
    platform::ClearPresenterOutputForTests();
    platform::WriteText(" later");
    platform::PresentScreen();
    EXPECT_EQ(platform::PresenterOutputForTests(), "");
    EXPECT_EQ(platform::RunCatchingExit([] { platform::ExitProgram(0); }), 0);
    EXPECT_EQ(platform::PresenterOutputForTests(), "");
}

// A flood of output fills no disk: the log keeps the start and the end, with one line
// that says how much was left out between them; the cause comes from the end.
TEST_F(ProgramRunTest, AFloodingProgramsLogKeepsItsStartAndItsEnd) {
    hangartest::SavedVariable tmp{"TMPDIR"};
    ::setenv("TMPDIR", Scratch.c_str(), 1);
    // 3,000,008 bytes of "0123456789\n" (11 each), then the cause.
    Write("game", "#!/bin/sh\nyes 0123456789 | head -c 3000008\necho 'game: fatal error at the end'\nexit 1\n", 0755);
    char* argv[] = {const_cast<char*>("game"), nullptr};
    ASSERT_EQ(platform::RunLoggedProgram((Scratch + "/game").c_str(), argv, "game.log", "The game"), 0);
    const platform::RunReport& report = platform::LastRunReport();
    ASSERT_EQ(report.LineCount, 2);
    EXPECT_EQ(std::string(report.Lines[0]), "game: fatal error at the end");
    const std::string logLine = report.Lines[1];
    std::ifstream in(logLine.substr(logLine.find(": ") + 2), std::ios::binary);
    const std::string log((std::istreambuf_iterator<char>(in)), {});
    const std::size_t total = 3000008 + 29;
    const std::size_t head = 64 * 1024;
    const std::size_t tail = 1024 * 1024;
    const std::string note = "\n--- " + std::to_string(total - head - tail) + " bytes of output left out here ---\n";
    ASSERT_EQ(log.size(), head + note.size() + tail);
    std::string flood;
    while (flood.size() < head) flood += "0123456789\n";
    EXPECT_EQ(log.substr(0, head), flood.substr(0, head));
    EXPECT_EQ(log.substr(head, note.size()), note);
    const std::string end = log.substr(head + note.size());
    EXPECT_EQ(end.substr(end.size() - 29), "game: fatal error at the end\n");
    // The kept end is the output's last bytes, in order: the flood's lines before the cause.
    const std::string before = end.substr(0, end.size() - 29);
    const std::size_t firstLine = before.find('\n') + 1;
    for (std::size_t at = firstLine; at < before.size(); at += 11) ASSERT_EQ(before.substr(at, 11), "0123456789\n") << at;
    fs::remove_all(logLine.substr(logLine.find(": ") + 2, logLine.rfind('/') - logLine.find(": ") - 2));
}

// A log that cannot be written (here the file size limit) is named as the cause, and
// the last line the game printed is still shown; the reason whole also behind the
// longest name a report gives the program (40 characters).
TEST_F(ProgramRunTest, ALogThatCouldNotBeWrittenIsNamed) {
    hangartest::SavedVariable tmp{"TMPDIR"};
    ::setenv("TMPDIR", Scratch.c_str(), 1);
    Write("game", "#!/bin/sh\nyes 0123456789 | head -c 20009\necho 'game: fatal error at the end'\nexit 1\n", 0755);
    char* argv[] = {const_cast<char*>("game"), nullptr};
    for (const std::string& who : {std::string("The game"), std::string(40, 'g')}) {
        SCOPED_TRACE(who);
        rlimit before{};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
        const rlimit limit{10000, before.rlim_max};
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
        const int started = platform::RunLoggedProgram((Scratch + "/game").c_str(), argv, "game.log", who);
        ::setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, oldHandler);
        ASSERT_EQ(started, 0);
        const platform::RunReport& report = platform::LastRunReport();
        ASSERT_EQ(report.LineCount, 3);
        EXPECT_EQ(std::string(report.Lines[0]), "game: fatal error at the end");
        EXPECT_EQ(std::string(report.Lines[1]), who + ": the log could not be written: File too large");
        EXPECT_EQ(std::string(report.Lines[2]).rfind(who + "'s log: " + Scratch + "/hangar-game-", 0), 0u);
    }
}

}  // namespace
