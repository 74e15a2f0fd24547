// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK's overview window on a real X display (Xvfb): the window opens at
// 640 x 480 once the level is drawn, titled with the level's name, and a key typed
// into the window, not the terminal, ends the wait. Skipped where Xvfb, xdotool or SDL2 are missing.

#include <gtest/gtest.h>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "harness.h"

namespace {

bool HaveCommand(const char* name) {
    const std::string probe = std::string("command -v ") + name + " >/dev/null 2>&1";
    return std::system(probe.c_str()) == 0;
}

// Output of a shell command, without its last line end.
std::string CommandOutput(const std::string& command) {
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[256];
        while (std::fgets(buffer, sizeof buffer, pipe)) out += buffer;
        ::pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

// A private X server for one test, on a display number of its own: Xvfb takes the
// first free number and tells it (-displayfd), so that two test runs at once never
// meet on one display.
struct VirtualDisplay {
    pid_t Pid = 0;
    std::string Name;

    bool Start() {
        int numberPipe[2];
        if (::pipe(numberPipe) != 0) return false;
        Pid = ::fork();
        if (Pid == 0) {
            ::close(numberPipe[0]);
            std::freopen("/dev/null", "w", stderr);
            std::freopen("/dev/null", "w", stdout);
            const std::string fd = std::to_string(numberPipe[1]);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1024x768x24", "-nolisten",
                     "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(numberPipe[1]);
        if (Pid < 0) {
            ::close(numberPipe[0]);
            return false;
        }
        // The number comes with a line end once the server listens (nothing when it
        // could not start: the pipe closes).
        std::string number;
        char c = 0;
        while (::read(numberPipe[0], &c, 1) == 1 && c != '\n') number += c;
        ::close(numberPipe[0]);
        if (number.empty()) return false;
        Name = ":" + number;
        // Ready once a client can talk to it.
        for (int i = 0; i < e2e::ScaledMs(5000) / 25; ++i) {
            if (std::system(("DISPLAY=" + Name + " xdotool getmouselocation >/dev/null 2>&1").c_str()) == 0)
                return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        return false;
    }
    ~VirtualDisplay() {
        if (Pid > 0) {
            ::kill(Pid, SIGTERM);
            ::waitpid(Pid, nullptr, 0);
        }
    }
};

// LUMPLOOK on E1M1 of a sample WAD (or on Level of the WAD that Wad names) in a
// terminal pane, its overview window open on a private X server; Open() skips the
// test where it cannot be had.
struct WindowRun {
    VirtualDisplay Display;
    e2e::ScratchDir Dir;
    e2e::Session Session;
    std::string Window;  // the window's X id
    std::string X;       // "DISPLAY=:n " for the X tools
    std::string Level = "E1M1";
    std::string Wad;     // LUMPLOOK_WAD where not empty

    // Empty when the window is open, else why the test is skipped ("" + a failure
    // recorded when something that must work did not).
    std::string Open() {
        if (!HaveCommand("Xvfb") || !HaveCommand("xdotool")) return "needs Xvfb and xdotool (Debian packages xvfb, xdotool)";
        EXPECT_TRUE(Display.Start()) << "Xvfb did not come up on " << Display.Name;
        const std::string build = e2e::ProgramPath("wadbuild") + " sample '" + Dir.Path + "/DOOM1.WAD'";
        EXPECT_EQ(std::system(build.c_str()), 0);
        e2e::SessionOptions options;
        options.Directory = Dir.Path;
        options.Program = e2e::ProgramPath("LUMPLOOK");
        options.Args = {Level};
        options.Environment = {{"DISPLAY", Display.Name}, {"WAYLAND_DISPLAY", ""}};
        if (!Wad.empty()) options.Environment.push_back({"LUMPLOOK_WAD", Wad});
        EXPECT_TRUE(e2e::StartSession(Session, options));
        EXPECT_TRUE(e2e::WaitForText(Session, "Dump written!"));
        if (::testing::Test::HasFailure()) return "";
        X = "DISPLAY=" + Display.Name + " ";
        for (int i = 0; i < e2e::ScaledMs(10000) / 25 && Window.empty(); ++i) {
            Window = CommandOutput(X + "xdotool search --name LUMPLOOK 2>/dev/null | head -n 1");
            if (Window.empty()) {
                if (e2e::ProgramEnded(Session)) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        }
        if (!Window.empty()) {
            // The window shows at its creation; the picture and the watch of the X
            // connection follow within moments.
            std::this_thread::sleep_for(std::chrono::milliseconds(e2e::ScaledMs(300)));
            return "";
        }
        int status = -1;
        EXPECT_TRUE(e2e::WaitForExit(Session, status));
        // A build without SDL2 has no window: it waits for the terminal alone.
        return "no window opened (built without SDL2?), status " + std::to_string(status);
    }
};

TEST(LumplookWindow, AKeyInTheWindowEndsTheWait) {
    WindowRun run;
    if (const std::string skip = run.Open(); !skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(HasFailure());
    const std::string& x = run.X;
    e2e::Session& session = run.Session;
    EXPECT_EQ(CommandOutput(x + "xwininfo -id " + run.Window + " | grep -E 'Width|Height' | tr -d ' '"),
              "Width:640\nHeight:480");
    EXPECT_EQ(CommandOutput(x + "xdotool getwindowname " + run.Window), "LUMPLOOK E1M1");
    // The picture is on disk before the wait.
    std::string png;
    ASSERT_TRUE(e2e::ReadFile(run.Dir.Path + "/dump/overview.png", png));
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_FALSE(e2e::ProgramEnded(session));
    EXPECT_EQ(e2e::Display(session, "#{alternate_on}"), "0") << "a window, and no picture in the terminal";

    std::system((x + "xdotool key --window " + run.Window + " space >/dev/null 2>&1").c_str());
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(session));
    EXPECT_EQ(CommandOutput(x + "xdotool search --name LUMPLOOK 2>/dev/null"), "");
}

// The window's title names the level the picture shows, as LUMPLOOK names it (the
// argument in capitals).
TEST(LumplookWindow, TheTitleNamesTheLevel) {
    const char* const wad = "/usr/share/games/doom/freedoom2.wad";
    if (::access(wad, R_OK) != 0) GTEST_SKIP() << "freedoom is not installed";
    WindowRun run;
    run.Level = "map07";
    run.Wad = wad;
    if (const std::string skip = run.Open(); !skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(HasFailure());
    EXPECT_EQ(CommandOutput(run.X + "xdotool getwindowname " + run.Window), "LUMPLOOK MAP07");
    std::system((run.X + "xdotool key --window " + run.Window + " space >/dev/null 2>&1").c_str());
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 0);
}

// Ctrl-C at the terminal ends the window's wait as it ends the terminal's: "^C",
// status 255, the window gone, the terminal as it was.
TEST(LumplookWindow, CtrlCAtTheTerminalEndsTheWaitWithTheBreak) {
    WindowRun run;
    if (const std::string skip = run.Open(); !skip.empty()) GTEST_SKIP() << skip;
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"C-c"}));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(e2e::WaitForText(run.Session, "^C"));
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
    EXPECT_EQ(CommandOutput(run.X + "xdotool search --name LUMPLOOK 2>/dev/null"), "");
}

// The X connection lost, by the display server's end or by the window's client being
// killed, ends the wait as the window's close does: LUMPLOOK's own status 0 and no
// line from Xlib.
TEST(LumplookWindow, TheXConnectionLostEndsTheWaitAsTheClose) {
    for (const bool serverEnds : {true, false}) {
        SCOPED_TRACE(serverEnds ? "the display server ends" : "the window's client is killed");
        WindowRun run;
        if (const std::string skip = run.Open(); !skip.empty()) GTEST_SKIP() << skip;
        ASSERT_FALSE(HasFailure());
        if (serverEnds) {
            ::kill(run.Display.Pid, SIGTERM);
            ::waitpid(run.Display.Pid, nullptr, 0);
            run.Display.Pid = 0;
        } else {
            std::system((run.X + "xdotool windowkill " + run.Window + " >/dev/null 2>&1").c_str());
        }
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
        EXPECT_EQ(status, 0);
        e2e::TermScreen screen;
        ASSERT_TRUE(e2e::Capture(run.Session, screen));
        EXPECT_EQ(e2e::ScreenText(screen).find("XIO"), std::string::npos) << e2e::ScreenText(screen);
        EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
    }
}

// An X server that cannot be reached gives no window and no word from the display
// libraries: standard error carries LUMPLOOK's own lines only (none on a good run).
// SDL2 tried the Wayland driver next, whose library complained about XDG_RUNTIME_DIR.
TEST(LumplookWindow, AnUnreachableDisplayLeavesStandardErrorToLumplook) {
    int number = 4000 + static_cast<int>(::getpid() % 900);
    while (::access(("/tmp/.X11-unix/X" + std::to_string(number)).c_str(), F_OK) == 0) ++number;
    e2e::ScratchDir dir;
    const std::string build = e2e::ProgramPath("wadbuild") + " sample '" + dir.Path + "/DOOM1.WAD'";
    ASSERT_EQ(std::system(build.c_str()), 0);

    const std::string run = "cd '" + dir.Path + "' && env -u XDG_RUNTIME_DIR -u WAYLAND_DISPLAY DISPLAY=:" +
                            std::to_string(number) + " '" + e2e::ProgramPath("LUMPLOOK") +
                            "' E1M1 </dev/null >out.txt 2>err.txt";
    EXPECT_EQ(std::system(run.c_str()), 0);

    std::string err, png;
    ASSERT_TRUE(e2e::ReadFile(dir.Path + "/err.txt", err));
    EXPECT_EQ(err, "");
    ASSERT_TRUE(e2e::ReadFile(dir.Path + "/dump/overview.png", png));
    EXPECT_EQ(png.substr(1, 3), "PNG");
}

}  // namespace
