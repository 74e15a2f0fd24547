// HANGAR_GAME: the split of its words, the program found on PATH's absolute
// directories or taken as given, the arguments added behind, and the run at the end.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "files/filefaults.h"
#include "console.h"
#include "terminal/presenter.h"
#include "programrun.h"
#include "scratch_fixture.h"

namespace {

// Drives the game command from the environment text to the finished child process. The fixture
// starts a test console and makes a bin directory in the scratch directory, which is also the
// working directory: files written as bin/port are expected back as Scratch + "/bin/port".
// ReadGameCommand fills the shared Command from the variable, AddGameArgument appends to it, and
// Arguments turns the result into strings for comparison. RunProgramAtEnd is tested apart from
// that, with argument arrays built by hand. The last test checks that drawing after EndScreen puts
// nothing out.
class GameCommandTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override {
        // The base goes first because bin is made by a relative name. A fatal failure in the base
        // only returns from the base, so it has to be asked for here before going on.
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::Off);
        ASSERT_TRUE(std::filesystem::create_directory("bin"));
    }
    static void Write(const std::string& name, const std::string& text, mode_t mode = 0755) {
        // The temporary stream is closed at the end of this statement, so the text is on file
        // before the chmod and before anything runs it. The chmod is needed because a newly
        // created file gets no execute bits, and unlike creation it ignores the umask.
        std::ofstream(name, std::ios::binary) << text;
        ASSERT_EQ(::chmod(name.c_str(), mode), 0);
    }
    static std::vector<std::string> Arguments(const platform::GameCommand& command) {
        std::vector<std::string> words;
        for (int i = 0; i < command.ArgumentCount; ++i) words.push_back(command.Arguments[i]);
        // An exec-style argument array must end in a null pointer right behind the last counted
        // word.
        EXPECT_EQ(command.Arguments[command.ArgumentCount], nullptr);
        return words;
    }
    hangartest::SavedVariable SavedGame{platform::GameVariable};
    hangartest::SavedVariable SavedPath{"PATH"};
    // Used again for each case within a test, so every read has to replace what the read before it
    // left.
    platform::GameCommand Command;
};

TEST_F(GameCommandTest, WordsAndTheProgramFound) {
    // Of the PATH entries set next, two are relative, one is empty, one names a directory that
    // does not exist, and only the last, the absolute bin, can give the port.
    Write("bin/port", "#!/bin/sh\n");
    ::setenv("PATH", ("bin:.::" + Scratch + "/none:" + Scratch + "/bin").c_str(), 1);
    const struct {
        const char* Value;  // nullptr: unset
        int Result;
        // Stays true when the program is not found: ENOENT with Set means a command was given but
        // cannot be resolved, while 0 without Set means there is none.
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
        // After an error the path is not compared; the words are, since they are split even when
        // the lookup fails.
        if (c.Result == 0) {
            EXPECT_EQ(std::string(Command.Path), c.Path);
        }
        EXPECT_EQ(Arguments(Command), c.Words);
        // The program's name counts too: "port -iwad x.wad" gives 3.
        EXPECT_EQ(Command.OwnCount, static_cast<int>(c.Words.size()));
    }
}

TEST_F(GameCommandTest, TooManyWordsOrTooLongAreRefused) {
    std::string many = "./port";
    // Starts at 1 because "./port" is the first word, so the text has exactly GameMaxArguments
    // words. The slash keeps PATH out of it, and no such file has to exist.
    for (int i = 1; i < platform::GameMaxArguments; ++i) many += " a";
    ::setenv(platform::GameVariable, many.c_str(), 1);
    EXPECT_EQ(platform::ReadGameCommand(Command), 0);
    EXPECT_EQ(Command.ArgumentCount, platform::GameMaxArguments);
    EXPECT_FALSE(platform::AddGameArgument(Command, "-file"));  // no room behind them
    ::setenv(platform::GameVariable, (many + " a").c_str(), 1);
    EXPECT_EQ(platform::ReadGameCommand(Command), E2BIG);
    ::setenv(platform::GameVariable, ("./port " + std::string(5000, 'x')).c_str(), 1);
    // Only two words, so here it is the length that is refused and not the count.
    EXPECT_EQ(platform::ReadGameCommand(Command), E2BIG);
}

TEST_F(GameCommandTest, OwnArgumentsAreLookedUpWithCaseIgnored) {
    ::setenv(platform::GameVariable, "./-iwad -IWAD2 -Warp", 1);
    ASSERT_EQ(platform::ReadGameCommand(Command), 0);
    ASSERT_TRUE(platform::AddGameArgument(Command, "-file"));
    // Case is ignored but the whole word must match: -iwad2 finds -IWAD2, while -iwad below must
    // not find it as a prefix.
    EXPECT_TRUE(platform::HasGameArgument(Command, "-warp"));
    EXPECT_TRUE(platform::HasGameArgument(Command, "-iwad2"));
    EXPECT_FALSE(platform::HasGameArgument(Command, "-iwad"));  // the program's name is no argument
    EXPECT_FALSE(platform::HasGameArgument(Command, "-file"));  // nor is what was added behind
    EXPECT_EQ(Arguments(Command), (std::vector<std::string>{"./-iwad", "-IWAD2", "-Warp", "-file"}));
}

TEST_F(GameCommandTest, RunAtTheEndGivesTheTerminalBackAndTellsHowTheChildEnded) {
    // The script writes each argument on its own line, emptying args.out first, and then ends as
    // its first argument says: status 3, SIGTERM to itself, or status 0.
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
    // Filled with -1 so that a 0 found later was really written by the call.
    platform::ChildEnd end{-1, -1};
    // The result tells only whether the program could be started; the child's own status 3 arrives
    // in end.
    EXPECT_EQ(platform::RunProgramAtEnd(path, argv, end), 0);
    EXPECT_TRUE(platform::TerminalRestored());
    EXPECT_EQ(end.ExitStatus, 3);
    EXPECT_EQ(end.Signal, 0);
    std::ifstream in("args.out");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // "two words" is still one line, so the argument reached the child unsplit.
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
    // The file is executable but has neither a binary header nor a "#!" line. The kernel's ENOEXEC
    // must come through, with no shell tried in its place.
    EXPECT_EQ(platform::RunProgramAtEnd(text, plainArgv, end), ENOEXEC);
    EXPECT_EQ(platform::RunProgramAtEnd(missing, plainArgv, end), ENOENT);
    EXPECT_EQ(platform::RunProgramAtEnd(folder, plainArgv, end), EACCES);
    // The same path ran well above, so EIO can come only from this injected failure.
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
    // The exit is caught and its code returned, so the test can go on to check that leaving the
    // program writes nothing more either.
    EXPECT_EQ(platform::RunCatchingExit([] { platform::ExitProgram(0); }), 0);
    EXPECT_EQ(platform::PresenterOutputForTests(), "");
}

}  // namespace
