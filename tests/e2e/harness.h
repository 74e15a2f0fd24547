// SPDX-License-Identifier: GPL-2.0-or-later
// End-to-end harness: runs a built program in a real terminal (a detached tmux pane
// of 80 x 25 on its own server), sends it keys and signals, and reads the screen back.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace e2e {

// ---- Scratch directories ------------------------------------------------------

// A directory made with mkdtemp under /dev/shm (a memory file system that programs
// may run from, with room) or else /tmp; removed with everything in it when the
// record goes out of scope (or by RemoveScratchDir).
struct ScratchDir {
    std::string Path;  // "/dev/shm/hangar-e2e-XXXXXX"; empty when making it failed
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
};
void RemoveScratchDir(ScratchDir& dir);

// Writes bytes into dir/name (tests use it for input files). True on success.
bool WriteFile(const std::string& path, std::string_view bytes);
// Reads a whole file; false when it cannot be read.
bool ReadFile(const std::string& path, std::string& out);

// The path of a built program: <build>/bin/<name>.
std::string ProgramPath(const char* name);

// ---- Loopback ports ----------------------------------------------------------------

// A loopback port no one uses at the moment, for TCP (SOCK_STREAM) or UDP
// (SOCK_DGRAM): the system picks it for a socket bound to 0. 0 when that failed.
int FreePort(int socketType);
// True when some socket listens on the TCP port, or (udp) is bound to the UDP port,
// from /proc/net, so that looking takes no connection or packet meant for another.
bool PortInUse(int port, bool udp);

// True while process pid runs (a zombie that no one reaps has ended).
bool ProcessAlive(int pid);
// The games process pid runs: its children that lead a process group of their own
// (each run's game does; the run's guard, a copy of the program, does not).
std::vector<int> GameProcesses(int pid);

// ---- A program in a terminal ----------------------------------------------------

struct SessionOptions {
    std::string Directory;            // the program's working directory (required)
    std::string Program;              // path of the program (ProgramPath("QUOMEL"))
    std::vector<std::string> Args;    // its arguments, passed as they are
    std::string ColorTerm;            // COLORTERM for the program; empty leaves it unset
    std::string StdinFile;            // empty: the pane's terminal is stdin; else stdin reads this file
    std::string Before;               // printed by the shell before the program starts
    std::string Prompt = "$ ";        // printed by the shell after the program ended
    std::vector<std::pair<std::string, std::string>> Environment;  // further variables
    int Columns = 80;
    int Rows = 25;
    // The pane runs an interactive bash (job control on, no line editing, PS1 = Prompt)
    // and the program is typed at it as a command line, so that a stop shows the
    // shell's prompt and "fg" continues the program. Before and StdinFile are not used.
    bool InteractiveShell = false;
};

// One tmux server (own socket, no user configuration) with one session "main"
// whose pane runs, under a non-interactive /bin/sh:
//   stty -g >before.stty; <Before>; PROGRAM ARGS; status=$?; stty -g >after.stty;
//   <Prompt>; echo status >status; then the shell sleeps so the pane stays as it is.
// The program runs in the foreground of the pane; its pid is written to a file by an
// exec trick, so signals reach the program itself. The shell ignores nothing but
// catches SIGINT and SIGQUIT from the keyboard (the program gets the default
// dispositions), so it survives a Ctrl-C to record the status. The server is killed
// and the control files removed when the record goes out of scope (or by StopSession).
// With InteractiveShell the status and after.stty are written by the shell's prompt
// command once the program has ended (not while it is only stopped).
struct Session {
    std::string Socket;      // tmux -L name
    std::string SocketPath;  // where tmux put that socket (removed at the stop)
    std::string ControlDir;  // before.stty, after.stty, status, pid, run.sh
    bool Running = false;
    int Pid = 0;             // the program's pid once known
    Session() = default;
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
};

::testing::AssertionResult StartSession(Session& session, const SessionOptions& options);
void StopSession(Session& session);

// Literal text, sent as typed (tmux send-keys -l).
::testing::AssertionResult SendText(Session& session, std::string_view text);
// Named keys, one tmux key name each: "Enter", "Up", "Down", "Escape", "C-c", "F1", "BSpace".
::testing::AssertionResult SendKeys(Session& session, const std::vector<std::string>& names);
// The program's pid (waits for the pid file up to the deadline); 0 when it never came.
int ProgramPid(Session& session);
// Sends a signal to the program itself.
::testing::AssertionResult SendSignal(Session& session, int signal);
// tmux resize-window of the session's window.
::testing::AssertionResult ResizeWindow(Session& session, int columns, int rows);
// tmux display -p FORMAT for the pane ("#{cursor_flag}", "#{alternate_on}"...), without the line end.
std::string Display(Session& session, const char* format);
// From now on every byte the pane's programs write is appended to the file at path
// (tmux pipe-pane), as the terminal got it: escape sequences and all.
::testing::AssertionResult RecordOutput(Session& session, const std::string& path);

// Every wait is an upper bound on something that normally takes milliseconds: a
// passing test never waits it out, so it is generous. Built with the sanitizers, the
// programs run several times slower and a parallel test run loads the machine with
// other slow programs, so every time limit of the tests is three times as long there.
#if defined(__SANITIZE_ADDRESS__)
constexpr int TimeoutScale = 3;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr int TimeoutScale = 3;
#else
constexpr int TimeoutScale = 1;
#endif
#else
constexpr int TimeoutScale = 1;
#endif
// A time limit of the tests in this build: ms in the normal build, scaled above.
constexpr int ScaledMs(int ms) { return ms * TimeoutScale; }

// Default wait: polls every 25 ms, gives up after this long.
constexpr int DefaultTimeoutMs = ScaledMs(10000);

// Waits until a row of the pane holds text (UTF-8). The failure shows the screen.
::testing::AssertionResult WaitForText(Session& session, std::string_view text,
                                       int timeoutMs = DefaultTimeoutMs);
// Waits until row (1-based) reads exactly text, trailing blanks not counted.
::testing::AssertionResult WaitForRow(Session& session, int row, std::string_view text,
                                      int timeoutMs = DefaultTimeoutMs);
// Captures the pane and checks that row (1-based) reads exactly text and every other
// row is empty (a run screen: nothing of a child's output, no echo of typed keys).
::testing::AssertionResult OnlyRowHolds(Session& session, int row, std::string_view text);
// Waits until no row of the pane holds text.
::testing::AssertionResult WaitForNoText(Session& session, std::string_view text,
                                         int timeoutMs = DefaultTimeoutMs);
// Waits for the status file and gives the program's exit status (128 + n after signal n).
::testing::AssertionResult WaitForExit(Session& session, int& status,
                                       int timeoutMs = DefaultTimeoutMs);
// True once the program has ended (the status file exists); never waits.
bool ProgramEnded(Session& session);
// Compares the terminal modes recorded before and after the program.
::testing::AssertionResult SttyUnchanged(Session& session);

// ---- The captured screen --------------------------------------------------------

constexpr int DefaultColour = -1;  // the terminal's default colour (SGR 39 / 49 / 0)
constexpr int OtherColour = -2;    // a colour that has no DOS number

// One character cell as the terminal shows it. Colours in DOS numbering: 0 black,
// 1 blue, 2 green, 3 cyan, 4 red, 5 magenta, 6 brown, 7 light grey, 8..15 the bright set.
struct TermCell {
    std::string Glyph = " ";  // the character as UTF-8
    int Foreground = DefaultColour;
    int Background = DefaultColour;
    bool Bold = false;
    bool Reverse = false;
};

struct TermScreen {
    int Columns = 80;
    int Rows = 25;
    std::vector<TermCell> Cells;  // Rows x Columns, row by row
    int CursorColumn = 0;         // 1-based
    int CursorRow = 0;            // 1-based
    bool CursorVisible = false;
    std::string Raw;              // the capture with its escape sequences
};

// Parses tmux capture-pane -p -e -N output (SGR state carried across lines, as tmux
// writes it) into cells. The cursor fields are left as they are.
TermScreen ParseCapture(std::string_view raw, int columns = 80, int rows = 25);
// Captures the pane with colours, plus the cursor position and visibility.
::testing::AssertionResult Capture(Session& session, TermScreen& screen);

// Cell at (column, row), both 1-based; a blank default cell outside the screen.
const TermCell& CellAt(const TermScreen& screen, int column, int row);
// The row's characters as UTF-8, trailing blanks removed.
std::string RowText(const TermScreen& screen, int row);
// All rows, numbered, for failure messages.
std::string ScreenText(const TermScreen& screen);
// The first row (1-based) holding text, or 0.
int FindRow(const TermScreen& screen, std::string_view text);

// Maps an SGR colour to a DOS colour number (exposed for tests of the mapping).
int DosFromAnsi(int ansiIndex);              // 0..15 in ANSI order
int DosFromRgb(int red, int green, int blue);  // exact VGA colours only, else OtherColour

}  // namespace e2e
