// SPDX-License-Identifier: GPL-2.0-or-later
// End-to-end harness: tmux panes of 80 x 25, keys, signals, screen captures.
// Every tmux call runs with its argument vector (no shell between), its output read
// from a pipe.

#include "harness.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

// Runs a program in a detached tmux pane with a server of its own, sends it keys and signals, and
// reads its screen back as a grid of cells with DOS colour numbers. StartSession writes a shell
// script into a control directory; the files that script leaves there (pid, status, terminal modes
// before and after) are what ProgramPid, WaitForExit and SttyUnchanged read later. Screens come
// through Capture, which hands tmux's text to ParseCapture, and the waiting functions repeat a
// capture or a file read until a deadline. StartSession comes first, and SttyUnchanged has an
// answer only once the program has ended. The helpers at the end read /proc to learn about
// processes and ports.
extern char** environ;

namespace e2e {

namespace {

// The pause between two looks in the waiting loops below. A look at the screen costs two tmux
// processes (capture-pane and display-message), so a smaller value buys little speed for much more
// work.
constexpr int PollMs = 25;

// Runs argv (searched on PATH), collects its standard output; stderr goes into
// errors when given. Returns the exit status, or -1 when it could not start.
int RunTool(const std::vector<std::string>& argv, std::string* out, std::string* errors) {
    // out and errors are written only after the child has been waited for; on a return of -1 they
    // keep what they held.
    int outPipe[2];
    int errPipe[2];
    if (pipe(outPipe) != 0) return -1;
    if (pipe(errPipe) != 0) {
        close(outPipe[0]);
        close(outPipe[1]);
        return -1;
    }
    // The child reads /dev/null, so a tool never takes input meant for the test runner. The pipe
    // ends are copied to 1 and 2 first and closed afterwards; the other way round there would be
    // nothing left to copy.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
    posix_spawn_file_actions_addclose(&actions, outPipe[0]);
    posix_spawn_file_actions_addclose(&actions, errPipe[0]);
    posix_spawn_file_actions_addclose(&actions, outPipe[1]);
    posix_spawn_file_actions_addclose(&actions, errPipe[1]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent must give up its write ends before it reads: while one stays open, read never
    // reports the end of the data and the loops below would hang.
    close(outPipe[1]);
    close(errPipe[1]);
    if (rc != 0) {
        close(outPipe[0]);
        close(errPipe[0]);
        return -1;
    }
    // Standard output to its end, then the error output: tmux writes a line or two
    // of errors at most, far below a pipe's buffer, so the order cannot block.
    std::string collected;
    char buffer[4096];
    for (;;) {
        ssize_t n = read(outPipe[0], buffer, sizeof buffer);
        if (n > 0) {
            collected.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    std::string errText;
    for (;;) {
        ssize_t n = read(errPipe[0], buffer, sizeof buffer);
        if (n > 0) {
            errText.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        break;
    }
    close(outPipe[0]);
    close(errPipe[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    if (out) *out = collected;
    if (errors) *errors = errText;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    // The shell's convention for a death by signal: a tool killed by SIGKILL (9) gives 137.
    return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// Each call names the session's own socket, so it reaches that session's server and no other, and
// -f /dev/null keeps the user's tmux configuration out. A call built without these arguments would
// talk to the user's own server.
std::vector<std::string> TmuxArgs(const Session& session, std::initializer_list<std::string> rest) {
    std::vector<std::string> argv{"tmux", "-L", session.Socket, "-f", "/dev/null"};
    argv.insert(argv.end(), rest.begin(), rest.end());
    return argv;
}

::testing::AssertionResult Tmux(std::vector<std::string> argv,
                                std::string* out = nullptr) {
    // Only status 0 counts as success. A failure carries the whole command and tmux's own error
    // text, so callers can return it as it is.
    std::string errors;
    int rc = RunTool(argv, out, &errors);
    if (rc == 0) return ::testing::AssertionSuccess();
    std::string command;
    for (const std::string& a : argv) command += a + " ";
    return ::testing::AssertionFailure() << "tmux failed (status " << rc << "): " << command
                                         << "\n" << errors;
}

// Quotes a word for /bin/sh (single quotes; a single quote becomes '\'').
std::string ShellWord(std::string_view word) {
    // For example, it's becomes 'it'\''s'. An empty word becomes '', so it still counts as an
    // argument instead of vanishing from the command line.
    std::string quoted = "'";
    for (char c : word) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    quoted += "'";
    return quoted;
}

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// Where the scratch and control directories go: a memory file system where there is
// a usable one, else /tmp. On a disk, a parallel test run's big writes (level dumps)
// make every other writer wait for the write-back, seconds at a time, and a session
// that waits for a file or a screen would wait with them. The memory file system is
// taken where programs may run from it (the tests run scripts from their directory)
// and it has room to spare (1 GiB free).
const std::string& ScratchBase() {
    // Chosen once per process and then kept. RemoveTree compares paths with this base, so a choice
    // that changed as memory filled up would leave earlier directories undeleted.
    static const std::string base = [] {
        struct statvfs info;
        if (statvfs("/dev/shm", &info) == 0 && access("/dev/shm", W_OK | X_OK) == 0 &&
            (info.f_flag & (ST_RDONLY | ST_NOEXEC)) == 0 &&
            static_cast<unsigned long long>(info.f_bavail) * info.f_frsize >= (1ULL << 30))
            return std::string("/dev/shm");
        return std::string("/tmp");
    }();
    return base;
}

// mkdtemp replaces the six X in place, hence the writable copy with its closing zero byte. The
// result is empty when no directory could be made, and callers test for that.
std::string MakeTempDir(const char* prefix) {
    std::string pattern = ScratchBase() + "/" + prefix + "XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (mkdtemp(buffer.data()) == nullptr) return std::string();
    return std::string(buffer.data());
}

// The comparison asks whether the path begins with the base and "hangar-", which both prefixes
// used here (hangar-e2e- and hangar-ctl-) do. A new prefix for MakeTempDir must start the same
// way, or its directories stay behind. Errors while deleting are dropped.
void RemoveTree(const std::string& path) {
    // Only ever our own mkdtemp directories.
    if (path.rfind(ScratchBase() + "/hangar-", 0) != 0) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
}

using Clock = std::chrono::steady_clock;

// Built on the steady clock, so setting the system time during a test neither shortens nor
// lengthens a wait.
Clock::time_point DeadlineAfter(int ms) { return Clock::now() + std::chrono::milliseconds(ms); }

void Pause() { std::this_thread::sleep_for(std::chrono::milliseconds(PollMs)); }

// Text for a failure message. It cannot fail itself: when the screen cannot be read, the reason
// takes its place. An ended program is named first, since that often explains why a text never
// came.
std::string CaptureForMessage(Session& session) {
    TermScreen screen;
    ::testing::AssertionResult ok = Capture(session, screen);
    if (!ok) return std::string("(no capture: ") + ok.message() + ")";
    std::ostringstream text;
    std::string status;
    if (ReadFile(session.ControlDir + "/status", status)) {
        while (!status.empty() && status.back() == '\n') status.pop_back();
        text << "(the program has ended with status " << status << ")\n";
    }
    text << ScreenText(screen) << "cursor at column " << screen.CursorColumn << ", row "
         << screen.CursorRow << (screen.CursorVisible ? " (visible)" : " (hidden)") << "\n";
    return text.str();
}

// captured separates "the text is not there" from "the screen could not be read"; both return
// false. WaitForNoText depends on the difference.
bool ScreenHolds(Session& session, std::string_view text, bool& captured) {
    TermScreen screen;
    captured = static_cast<bool>(Capture(session, screen));
    return captured && FindRow(screen, text) != 0;
}

// Atomic, so that sessions started from several threads still get different numbers in their
// socket names.
std::atomic<int> sessionCounter{0};

// Decodes one UTF-8 character from the front of text; returns its length (at least 1).
std::size_t Utf8Length(std::string_view text) {
    // The lead byte gives the expected length, which is then cut to what is there: C3 A9 gives 2,
    // while E2 followed by a plain letter gives 1. Because the result is never 0, the loop in
    // ParseCapture always moves on. The text must not be empty, as its first byte is read without
    // a test.
    unsigned char lead = static_cast<unsigned char>(text[0]);
    std::size_t length = 1;
    if (lead >= 0xF0)
        length = 4;
    else if (lead >= 0xE0)
        length = 3;
    else if (lead >= 0xC0)
        length = 2;
    if (length > text.size()) length = text.size();
    for (std::size_t i = 1; i < length; ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return i;
    }
    return length;
}

// The attributes in force at one point of a capture. ParseCapture carries one of these from cell
// to cell and across line ends; the defaults are also what a reset (parameter 0) goes back to.
struct SgrState {
    int Foreground = DefaultColour;
    int Background = DefaultColour;
    bool Bold = false;
    bool Reverse = false;
};

// The xterm 256-colour palette entry as RGB.
void Xterm256Rgb(int index, int& r, int& g, int& b) {
    // The last 24 entries are a grey ramp in steps of 10: 232 gives 8, 255 gives 238. The caller
    // deals with indexes below 16 itself, so the cube arithmetic below never sees a negative
    // number.
    if (index >= 232) {
        int level = 8 + (index - 232) * 10;
        r = g = b = level;
        return;
    }
    // The cube is laid out as 36 * red + 6 * green + blue. Index 214 gives 198: red 198 / 36 = 5,
    // green 33 % 6 = 3, blue 198 % 6 = 0, so the colour is 255, 175, 0.
    int cube = index - 16;
    static constexpr int levels[6] = {0, 95, 135, 175, 215, 255};
    r = levels[cube / 36];
    g = levels[(cube / 6) % 6];
    b = levels[cube % 6];
}

// Moves i to the last parameter that belongs to the colour, so the caller's ++i lands on the next
// attribute. In "38;5;4;1" i goes from 0 to 2, the colour is ANSI 4 (DOS 1), and the 1 behind it
// is then read as bold.
int ColourFromExtended(const std::vector<int>& params, std::size_t& i) {
    // params[i] is 38, 48 or 58; the colour follows.
    if (i + 1 >= params.size()) return OtherColour;
    if (params[i + 1] == 5 && i + 2 < params.size()) {
        int index = params[i + 2];
        i += 2;
        if (index < 16) return DosFromAnsi(index);
        int r, g, b;
        Xterm256Rgb(index, r, g, b);
        return DosFromRgb(r, g, b);
    }
    // The direct form, red, green and blue after a 2. Only the sixteen exact VGA values have a DOS
    // number: "38;2;170;85;0" gives 6 (brown), and 170, 86, 0 gives OtherColour.
    if (params[i + 1] == 2 && i + 4 < params.size()) {
        int colour = DosFromRgb(params[i + 2], params[i + 3], params[i + 4]);
        i += 4;
        return colour;
    }
    i += 1;
    return OtherColour;
}

void ApplySgr(SgrState& state, std::string_view paramText) {
    // Splits the text into numbers first, because an extended colour spans several of them. A
    // missing number counts as 0, so the empty text of ESC[m gives one 0 and resets everything,
    // and ";1" means reset, then bold.
    std::vector<int> params;
    int value = 0;
    bool any = false;
    for (char c : paramText) {
        if (c >= '0' && c <= '9') {
            value = value * 10 + (c - '0');
            any = true;
        } else if (c == ';' || c == ':') {
            params.push_back(any ? value : 0);
            value = 0;
            any = false;
        }
    }
    // The last number has no separator behind it, so it is added here; this is also what makes the
    // list hold at least one entry.
    params.push_back(any ? value : 0);
    for (std::size_t i = 0; i < params.size(); ++i) {
        int p = params[i];
        if (p == 0) {
            state = SgrState{};
        } else if (p == 1) {
            state.Bold = true;
        } else if (p == 22) {
            state.Bold = false;
        } else if (p == 7) {
            state.Reverse = true;
        } else if (p == 27) {
            state.Reverse = false;
        } else if (p >= 30 && p <= 37) {
            state.Foreground = DosFromAnsi(p - 30);
        } else if (p == 38) {
            state.Foreground = ColourFromExtended(params, i);
        } else if (p == 39) {
            state.Foreground = DefaultColour;
        } else if (p >= 40 && p <= 47) {
            state.Background = DosFromAnsi(p - 40);
        } else if (p == 48) {
            state.Background = ColourFromExtended(params, i);
        } else if (p == 49) {
            state.Background = DefaultColour;
        } else if (p == 58) {
            // Called only to step over the colour's parameters. Without it the 5 and the 1 of
            // "58;5;1" would be read as attributes, and the 1 would switch bold on.
            ColourFromExtended(params, i);  // underline colour: not kept
        } else if (p >= 90 && p <= 97) {
            // The bright half, ANSI 8 to 15: 93 becomes index 11, which is DOS 14. Bold does not
            // brighten a colour here; it stays a flag of its own in the cell.
            state.Foreground = DosFromAnsi(p - 90 + 8);
        } else if (p >= 100 && p <= 107) {
            state.Background = DosFromAnsi(p - 100 + 8);
        }
        // Other attributes (dim, italics, underline, blink...) are not kept.
    }
}

}  // namespace

// ---- Scratch directories ------------------------------------------------------

ScratchDir::ScratchDir() : Path(MakeTempDir("hangar-e2e-")) {}
ScratchDir::~ScratchDir() { RemoveScratchDir(*this); }

// Clearing the path makes a second call harmless, so a test may remove the directory early and the
// destructor then finds nothing to do. A path left empty by a failed mkdtemp is passed over in the
// same way.
void RemoveScratchDir(ScratchDir& dir) {
    if (!dir.Path.empty()) RemoveTree(dir.Path);
    dir.Path.clear();
}

// Closed before the result is asked for, because buffered bytes may reach the file only then, and
// a full disk would show up at that moment. An existing file is replaced; a missing directory is
// not created.
bool WriteFile(const std::string& path, std::string_view bytes) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file) return false;
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    file.close();
    return !file.fail();
}

// On failure out keeps its old value. An empty file counts as read: inserting nothing marks the
// string stream as failed but not the file, so out becomes empty and the result is true.
bool ReadFile(const std::string& path, std::string& out) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return false;
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) return false;
    out = text.str();
    return true;
}

std::string ProgramPath(const char* name) { return std::string(HANGAR_BINARY_DIR) + "/bin/" + name; }

// ---- A program in a terminal ----------------------------------------------------

Session::~Session() { StopSession(*this); }

::testing::AssertionResult StartSession(Session& session, const SessionOptions& options) {
    // A Session carries one run at a time; starting over needs StopSession first, or the server
    // and control directory of the earlier run would be lost track of.
    if (session.Running) return ::testing::AssertionFailure() << "session already started";
    if (options.Directory.empty() || options.Program.empty())
        return ::testing::AssertionFailure() << "a session needs a directory and a program";
    session.ControlDir = MakeTempDir("hangar-ctl-");
    if (session.ControlDir.empty())
        return ::testing::AssertionFailure() << "mkdtemp failed: " << std::strerror(errno);
    // The process number, the counter and the six random characters at the end of the directory's
    // name keep test programs that run side by side on different servers.
    session.Socket = "hangar-e2e-" + std::to_string(getpid()) + "-" +
                     std::to_string(sessionCounter.fetch_add(1)) + "-" +
                     session.ControlDir.substr(session.ControlDir.size() - 6);
    // Forgets the pid of an earlier run; ProgramPid would otherwise return the remembered number
    // without reading the new file.
    session.Pid = 0;

    // In the launch line the control directory becomes $0 of the inner sh and the program with its
    // arguments becomes "$@", so neither has to be quoted a second time inside the script text.
    // The pid is written under another name and then renamed, so a reader finds either no file or
    // the whole number.
    const std::string ctl = ShellWord(session.ControlDir);
    std::string program = ShellWord(options.Program);
    for (const std::string& a : options.Args) program += " " + ShellWord(a);
    // The redirection stands outside the inner sh's quotes: the outer shell opens the file for
    // that sh, and exec passes it on to the program. A relative path counts from
    // options.Directory, where the script has gone by then.
    if (!options.StdinFile.empty()) program += " <" + ShellWord(options.StdinFile);

    // The inner sh writes its own pid and then becomes the program (exec), so the
    // pid is the program's and the program runs in the foreground of the pane.
    const std::string launch = "sh -c 'echo $$ >\"$0/pid.new\" && mv \"$0/pid.new\" \"$0/pid\" && exec \"$@\"' " +
                               ctl + " " + program;
    std::string script;
    if (options.InteractiveShell) {
        // The prompt command records the status once the program is gone (kill -0
        // fails), not when it only stopped; the program's line is typed below.
        script += "cd " + ShellWord(options.Directory) + " || exit 1\n";
        script += "stty -g >" + ctl + "/before.stty\n";
        script += "export PS1=" + ShellWord(options.Prompt) + "\n";
        // s=$? has to come first, as any later command would replace the status. Prompts shown
        // before the launch record nothing, since there is no pid file yet, and prompts after the
        // end do not overwrite the status already recorded.
        script += "export PROMPT_COMMAND=" +
                  ShellWord("s=$?; if [ -f " + ctl + "/pid ] && [ ! -f " + ctl + "/status ] && ! kill -0 $(cat " +
                            ctl + "/pid) 2>/dev/null; then stty -g >" + ctl + "/after.stty; echo $s >" + ctl +
                            "/status.new && mv " + ctl + "/status.new " + ctl + "/status; fi") +
                  "\n";
        // The user's start-up files are left out so that they cannot change the prompt
        // StartSession waits for. Without line editing bash does not switch the terminal's modes
        // for each line it reads, which would blur the comparison of before and after.
        script += "exec bash --norc --noprofile --noediting -i\n";
    } else {
        // A handler that does nothing, not an ignored signal: this sh survives a Ctrl-C and goes
        // on to record the status, while caught signals return to their default in the programs it
        // starts. With '' here the program under test would ignore Ctrl-C as well.
        script += "trap ':' INT QUIT\n";
        script += "cd " + ShellWord(options.Directory) + " || exit 1\n";
        script += "stty -g >" + ctl + "/before.stty\n";
        if (!options.Before.empty()) script += "printf '%s' " + ShellWord(options.Before) + "\n";
        script += launch + "\n";
        script += "status=$?\n";
        // From here on a Ctrl-C or Ctrl-\ typed late reaches nothing of the record
        // (ignored signals stay ignored in the commands below).
        script += "trap '' INT QUIT\n";
        // The modes are saved before the status file is put in place. Whoever sees the status can
        // therefore rely on after.stty being complete, and the rename keeps a half-written status
        // from being read.
        script += "stty -g >" + ctl + "/after.stty\n";
        if (!options.Prompt.empty()) script += "printf '%s' " + ShellWord(options.Prompt) + "\n";
        script += "echo $status >" + ctl + "/status.new && mv " + ctl + "/status.new " + ctl +
                  "/status\n";
        // Stay alive without a word: a dead pane gets a notice written into it.
        script += "exec sleep 100000\n";
    }
    const std::string scriptPath = session.ControlDir + "/run.sh";
    if (!WriteFile(scriptPath, script))
        return ::testing::AssertionFailure() << "cannot write " << scriptPath;

    // Each ";" is an argument of its own and separates tmux commands within one call, so the
    // options are set before the new session exists and hold for its pane from the start. With the
    // status line off the pane gets all the rows asked for.
    std::vector<std::string> argv = TmuxArgs(session, {"start-server", ";", "set", "-g",
                                                       "remain-on-exit", "on", ";", "set", "-g",
                                                       "default-shell", "/bin/sh", ";", "set",
                                                       "-g", "status", "off", ";"});
    argv.insert(argv.end(), {"new-session", "-d", "-s", "main", "-x", std::to_string(options.Columns),
                             "-y", std::to_string(options.Rows), "-c", options.Directory, "env",
                             "-u", "COLORTERM", "-u", "TMUX"});
    // The game and link variables of the user who runs the tests reach no program:
    // a test gives those it means.
    for (const char* name : {"HANGAR_GAME", "QUOMEL_PORT", "QUOMEL_PEER"}) argv.insert(argv.end(), {"-u", name});
    // env takes its -u options before the first NAME=value, so the removals stand above and the
    // assignments follow. A test can thus set HANGAR_GAME again although it was just removed, and
    // its entries, coming last, also win over TERM and COLORTERM.
    argv.push_back("TERM=xterm-256color");
    if (!options.ColorTerm.empty()) argv.push_back("COLORTERM=" + options.ColorTerm);
    for (const auto& [name, value] : options.Environment) argv.push_back(name + "=" + value);
    argv.insert(argv.end(), {"/bin/sh", scriptPath});
    ::testing::AssertionResult started = Tmux(argv);
    if (!started) {
        RemoveTree(session.ControlDir);
        session.ControlDir.clear();
        return started;
    }
    // Set as soon as the server exists, before the steps that can still fail, so that StopSession
    // ends the server even when the prompt never shows.
    session.Running = true;
    // tmux leaves its socket behind when the server is killed; remember where it is.
    session.SocketPath = Display(session, "#{socket_path}");
    if (options.InteractiveShell) {
        // A row is read without its trailing blanks.
        std::string_view prompt = options.Prompt;
        while (!prompt.empty() && prompt.back() == ' ') prompt.remove_suffix(1);
        ::testing::AssertionResult shown = WaitForText(session, prompt);
        if (!shown) return shown;
        ::testing::AssertionResult typed = SendText(session, launch);
        if (typed) typed = SendKeys(session, {"Enter"});
        return typed;
    }
    return ::testing::AssertionSuccess();
}

// Safe to call repeatedly, and the destructor calls it too: each part is skipped once its field
// has been cleared. The server goes before the control directory, because the script in the pane
// may still be writing there.
void StopSession(Session& session) {
    if (session.Running) {
        Tmux(TmuxArgs(session, {"kill-server"}));
        session.Running = false;
        if (!session.SocketPath.empty()) unlink(session.SocketPath.c_str());
        session.SocketPath.clear();
    }
    if (!session.ControlDir.empty()) {
        RemoveTree(session.ControlDir);
        session.ControlDir.clear();
    }
}

::testing::AssertionResult SendText(Session& session, std::string_view text) {
    // With -l the characters are sent as they stand, so "Enter" types five letters. A carriage
    // return in the text acts as the Enter key.
    return Tmux(TmuxArgs(session, {"send-keys", "-t", "main", "-l", std::string(text)}));
}

::testing::AssertionResult SendKeys(Session& session, const std::vector<std::string>& names) {
    // Here tmux looks the words up as key names, such as "Down" or "Enter"; a word that is no key
    // name is typed as text.
    std::vector<std::string> argv = TmuxArgs(session, {"send-keys", "-t", "main"});
    argv.insert(argv.end(), names.begin(), names.end());
    return Tmux(argv);
}

// The first call waits for the pid file, up to DefaultTimeoutMs, and the number is then
// remembered. 0 means it never came, so callers must test for it before using the number in a
// kill, where 0 would mean the caller's own process group.
int ProgramPid(Session& session) {
    if (session.Pid != 0) return session.Pid;
    auto deadline = DeadlineAfter(DefaultTimeoutMs);
    while (Clock::now() < deadline) {
        std::string text;
        if (ReadFile(session.ControlDir + "/pid", text)) {
            int pid = std::atoi(text.c_str());
            if (pid > 0) {
                session.Pid = pid;
                return pid;
            }
        }
        Pause();
    }
    return 0;
}

::testing::AssertionResult SendSignal(Session& session, int signal) {
    int pid = ProgramPid(session);
    if (pid == 0) return ::testing::AssertionFailure() << "the program's pid never came";
    // Once the status is recorded the shell has collected the program, and the system may give its
    // number to another process; the signal must not go there.
    if (ProgramEnded(session))
        return ::testing::AssertionFailure() << "the program has already ended";
    if (kill(pid, signal) != 0)
        return ::testing::AssertionFailure() << "kill(" << pid << ", " << signal
                                             << "): " << std::strerror(errno);
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult ResizeWindow(Session& session, int columns, int rows) {
    return Tmux(TmuxArgs(session, {"resize-window", "-t", "main", "-x",
                                            std::to_string(columns), "-y", std::to_string(rows)}));
}

::testing::AssertionResult RecordOutput(Session& session, const std::string& path) {
    // tmux hands this command to a shell, hence the quoting. Output is recorded from this call on
    // and added to what the file already holds.
    return Tmux(TmuxArgs(session, {"pipe-pane", "-t", "main", "cat >> " + ShellWord(path)}));
}

// Returns what tmux makes of the format, without the line end. A failed call gives an empty string
// too, so a caller that has to tell the two apart must check the content, as Capture does with its
// five numbers.
std::string Display(Session& session, const char* format) {
    std::string out;
    if (!Tmux(TmuxArgs(session, {"display-message", "-p", "-t", "main", format}), &out))
        return std::string();
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return out;
}

::testing::AssertionResult WaitForText(Session& session, std::string_view text, int timeoutMs) {
    // The screen is looked at before the clock, so even a timeout of 0 gets one look. The search
    // goes row by row: a text that wraps onto the next row is not found.
    auto deadline = DeadlineAfter(timeoutMs);
    bool captured = false;
    for (;;) {
        if (ScreenHolds(session, text, captured)) return ::testing::AssertionSuccess();
        if (Clock::now() >= deadline) break;
        Pause();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" did not appear within "
                                         << timeoutMs << " ms; the screen:\n"
                                         << CaptureForMessage(session);
}

::testing::AssertionResult WaitForRow(Session& session, int row, std::string_view text,
                                      int timeoutMs) {
    // The whole row must equal the text, not just contain it. Rows count from 1 and are compared
    // without trailing blanks, so a text that ends in a blank can never match.
    auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        TermScreen screen;
        if (Capture(session, screen) && RowText(screen, row) == text)
            return ::testing::AssertionSuccess();
        if (Clock::now() >= deadline) break;
        Pause();
    }
    return ::testing::AssertionFailure() << "row " << row << " did not read \"" << text
                                         << "\" within " << timeoutMs << " ms; the screen:\n"
                                         << CaptureForMessage(session);
}

::testing::AssertionResult WaitForNoText(Session& session, std::string_view text, int timeoutMs) {
    auto deadline = DeadlineAfter(timeoutMs);
    bool captured = false;
    for (;;) {
        // A capture that failed shows no text either; without the second test it would pass for
        // the text having gone.
        if (!ScreenHolds(session, text, captured) && captured) return ::testing::AssertionSuccess();
        if (Clock::now() >= deadline) break;
        Pause();
    }
    return ::testing::AssertionFailure() << "\"" << text << "\" still shown after " << timeoutMs
                                         << " ms; the screen:\n"
                                         << CaptureForMessage(session);
}

bool ProgramEnded(Session& session) { return FileExists(session.ControlDir + "/status"); }

::testing::AssertionResult WaitForExit(Session& session, int& status, int timeoutMs) {
    // The status is the shell's own number: the exit status, or 128 plus the signal, so a program
    // ended by SIGTERM (15) gives 143. On a timeout status keeps the caller's value.
    auto deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        std::string text;
        if (ReadFile(session.ControlDir + "/status", text) && !text.empty()) {
            status = std::atoi(text.c_str());
            return ::testing::AssertionSuccess();
        }
        if (Clock::now() >= deadline) break;
        Pause();
    }
    return ::testing::AssertionFailure() << "the program did not end within " << timeoutMs
                                         << " ms; the screen:\n"
                                         << CaptureForMessage(session);
}

::testing::AssertionResult SttyUnchanged(Session& session) {
    std::string before, after;
    if (!ReadFile(session.ControlDir + "/before.stty", before))
        return ::testing::AssertionFailure() << "no before.stty";
    if (!ReadFile(session.ControlDir + "/after.stty", after))
        return ::testing::AssertionFailure() << "no after.stty (has the program ended?)";
    // Had stty failed both times, two empty files would compare equal and pass as unchanged.
    if (before.empty()) return ::testing::AssertionFailure() << "before.stty is empty";
    if (before == after) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "terminal modes changed:\nbefore: " << before
                                         << "after:  " << after;
}

// ---- The captured screen --------------------------------------------------------

int DosFromAnsi(int ansiIndex) {
    // ANSI order black red green yellow blue magenta cyan white; DOS order black
    // blue green cyan red magenta brown light grey. The swap is its own inverse.
    static constexpr int table[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    // The low three bits are reordered and the 8 for the bright half is carried over: 1 (red)
    // gives 4, 9 (bright red) gives 12. Numbers outside 0 to 15 give OtherColour.
    if (ansiIndex < 0 || ansiIndex > 15) return OtherColour;
    return table[ansiIndex & 7] + (ansiIndex & 8);
}

int DosFromRgb(int red, int green, int blue) {
    // Indexed by DOS colour number. Only an exact match counts, so a shade that is slightly off is
    // reported as OtherColour instead of being rounded to a neighbour.
    static constexpr int vga[16][3] = {
        {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
        {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
        {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
        {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
    };
    for (int i = 0; i < 16; ++i) {
        if (vga[i][0] == red && vga[i][1] == green && vga[i][2] == blue) return i;
    }
    return OtherColour;
}

TermScreen ParseCapture(std::string_view raw, int columns, int rows) {
    TermScreen screen;
    screen.Columns = columns;
    screen.Rows = rows;
    // Cells that the text does not reach keep TermCell's defaults, so short or missing lines need
    // no filling in.
    screen.Cells.assign(static_cast<std::size_t>(columns * rows), TermCell{});
    screen.Raw = std::string(raw);
    SgrState state;
    int row = 0;
    int column = 0;
    std::size_t i = 0;
    // The row test also ends the loop at the line end behind the last row, so the cell index below
    // stays inside the grid.
    while (i < raw.size() && row < rows) {
        char c = raw[i];
        if (c == '\n') {
            ++row;
            column = 0;
            ++i;
            continue;
        }
        if (c == '\033') {
            if (i + 1 < raw.size() && raw[i + 1] == '[') {
                std::size_t end = i + 2;
                while (end < raw.size() && !(raw[end] >= 0x40 && raw[end] <= 0x7E)) ++end;
                // Only sequences that end in m change the attributes; others are stepped over. An
                // unfinished one leaves end at the text's size, so i passes it and the loop ends.
                if (end < raw.size() && raw[end] == 'm') ApplySgr(state, raw.substr(i + 2, end - i - 2));
                i = end + 1;
                continue;
            }
            if (i + 1 < raw.size() && raw[i + 1] == ']') {
                // Operating-system command (hyperlinks): up to BEL or ESC backslash.
                std::size_t end = i + 2;
                while (end < raw.size() && raw[end] != '\a' &&
                       !(raw[end] == '\033' && end + 1 < raw.size() && raw[end + 1] == '\\'))
                    ++end;
                i = end + (end < raw.size() && raw[end] == '\033' ? 2 : 1);
                continue;
            }
            i += 2;
            continue;
        }
        std::size_t length = Utf8Length(raw.substr(i));
        // Characters beyond the right edge are read and counted but not stored; they would
        // otherwise land in the next row's cells.
        if (column < columns) {
            TermCell& cell = screen.Cells[static_cast<std::size_t>(row * columns + column)];
            cell.Glyph = std::string(raw.substr(i, length));
            cell.Foreground = state.Foreground;
            cell.Background = state.Background;
            cell.Bold = state.Bold;
            cell.Reverse = state.Reverse;
        }
        ++column;
        i += length;
    }
    return screen;
}

::testing::AssertionResult Capture(Session& session, TermScreen& screen) {
    // -e keeps the colour sequences and -N the trailing blanks, which may carry a background
    // colour that a test looks at.
    std::string raw;
    ::testing::AssertionResult ok =
        Tmux(TmuxArgs(session, {"capture-pane", "-p", "-e", "-N", "-t", "main"}), &raw);
    if (!ok) return ok;
    std::string geometry = Display(session, "#{pane_width} #{pane_height} #{cursor_x} #{cursor_y} #{cursor_flag}");
    int width = 80, height = 25, x = 0, y = 0, visible = 0;
    if (std::sscanf(geometry.c_str(), "%d %d %d %d %d", &width, &height, &x, &y, &visible) != 5)
        return ::testing::AssertionFailure() << "tmux display gave \"" << geometry << "\"";
    // Parsing comes before the cursor is set, because the assignment replaces the whole screen.
    // tmux counts the cursor from 0, the screen here from 1. When tmux's answer does not hold all
    // five numbers, the caller's screen is left as it was.
    screen = ParseCapture(raw, width, height);
    screen.CursorColumn = x + 1;
    screen.CursorRow = y + 1;
    screen.CursorVisible = visible != 0;
    return ::testing::AssertionSuccess();
}

// Columns and rows count from 1: on 80 columns, column 1 of row 2 is cell 80. A place outside the
// screen gives a shared blank cell, so callers need no range test. Otherwise the reference points
// into the screen and lasts only as long as its cells do.
const TermCell& CellAt(const TermScreen& screen, int column, int row) {
    static const TermCell blank;
    if (column < 1 || column > screen.Columns || row < 1 || row > screen.Rows) return blank;
    return screen.Cells[static_cast<std::size_t>((row - 1) * screen.Columns + (column - 1))];
}

// Trailing blanks are dropped whatever their colours, so a row of coloured blanks reads as empty.
// A row outside the screen reads as empty too.
std::string RowText(const TermScreen& screen, int row) {
    std::string text;
    if (row < 1 || row > screen.Rows) return text;
    for (int column = 1; column <= screen.Columns; ++column) text += CellAt(screen, column, row).Glyph;
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

std::string ScreenText(const TermScreen& screen) {
    std::ostringstream text;
    for (int row = 1; row <= screen.Rows; ++row) {
        char number[16];
        std::snprintf(number, sizeof number, "%2d|", row);
        text << number << RowText(screen, row) << "\n";
    }
    return text.str();
}

// Gives the topmost row that contains the text. 0 can stand for "not found" because rows count
// from 1.
int FindRow(const TermScreen& screen, std::string_view text) {
    for (int row = 1; row <= screen.Rows; ++row) {
        if (RowText(screen, row).find(text) != std::string::npos) return row;
    }
    return 0;
}

// Binding to port 0 lets the system choose a free port, and getsockname tells which. The socket is
// closed again, so the number is found but not reserved: use it soon. 0 means failure.
int FreePort(int socketType) {
    int descriptor = ::socket(AF_INET, socketType, 0);
    if (descriptor < 0) return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t size = sizeof(address);
    int port = 0;
    if (::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 &&
        ::getsockname(descriptor, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
        port = ntohs(address.sin_port);
    }
    ::close(descriptor);
    return port;
}

// A process that has ended but has not been collected by its parent (state Z) counts as gone,
// although kill with signal 0 would still succeed on it. The state is read behind the last ")",
// since a command name may hold one itself.
bool ProcessAlive(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(in, line)) return false;
    const std::size_t close = line.rfind(')');
    return close != std::string::npos && close + 2 < line.size() && line[close + 2] != 'Z';
}

// Finds the children of pid that lead a process group of their own, leaving out ended ones (state
// Z). A process that vanishes between the listing and the read leaves an empty line and is
// skipped.
std::vector<int> GameProcesses(int pid) {
    std::vector<int> games;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (comm) state ppid pgrp ...: comm may hold blanks, so read behind its ')'.
        const std::size_t close = stat.rfind(')');
        if (close == std::string::npos) continue;
        char state = 0;
        int parent = 0;
        int group = 0;
        if (std::sscanf(stat.c_str() + close + 1, " %c %d %d", &state, &parent, &group) == 3 && parent == pid &&
            group == std::stoi(name) && state != 'Z')
            games.push_back(group);
    }
    return games;
}

bool PortInUse(int port, bool udp) {
    // A listening TCP socket has state 0A; a bound UDP socket stands as 07.
    const unsigned wanted = udp ? 0x07 : 0x0A;
    // Both tables are read because a socket bound to an IPv6 address stands only in the second.
    // Reading them, unlike a trial connection, goes unnoticed by the listener, which might take
    // that connection for its peer.
    const char* tables[2] = {udp ? "/proc/net/udp" : "/proc/net/tcp", udp ? "/proc/net/udp6" : "/proc/net/tcp6"};
    for (const char* table : tables) {
        std::ifstream in(table);
        std::string line;
        std::getline(in, line);  // the heading
        while (std::getline(in, line)) {
            char local[128];
            char remote[128];
            unsigned state = 0;
            int slot = 0;
            if (std::sscanf(line.c_str(), "%d: %127s %127s %x", &slot, local, remote, &state) != 4) continue;
            std::string text = local;
            std::size_t colon = text.rfind(':');
            // The port stands in hexadecimal behind the last colon: 0100007F:1F90 is port 8080.
            if (colon != std::string::npos && state == wanted &&
                std::stoi(text.substr(colon + 1), nullptr, 16) == port) {
                return true;
            }
        }
    }
    return false;
}

::testing::AssertionResult OnlyRowHolds(Session& session, int row, std::string_view text) {
    // Takes a single look and does not wait, so the caller must know the screen has settled. The
    // named row must equal the text and the others must be blank.
    TermScreen screen;
    if (auto captured = Capture(session, screen); !captured) return captured;
    for (int r = 1; r <= screen.Rows; ++r) {
        const std::string shown = RowText(screen, r);
        if (r == row ? shown != text : !shown.empty()) {
            return ::testing::AssertionFailure() << "row " << r << " of the screen:\n" << ScreenText(screen);
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace e2e
