// SPDX-License-Identifier: GPL-2.0-or-later
// The program run, what programs call to start another program: RunProgram (a DOS
// program goes to DOSBox with its serial line, any other runs here), the logged run
// of a native game, HANGAR_GAME's command line, and the run at a program's end. Also
// the addresses a run's link takes (TCP port, host) and how a child ended. Why the
// last run was refused or failed: LastRunReport (runreport.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runreport.h"

namespace platform {

// What stands behind the DOS session's serial port.
enum class DosSerialMode : std::uint8_t {
    AnswerModem,  // a soft modem that rings when a call comes in on ListenPort
    DialModem,    // a soft modem that dials the "host:port" the program gives it
    Cable,        // a null-modem cable: to Peer where given, else listening on ListenPort
};

// The serial port of a DOS run: COMn of the session and what is behind it.
struct DosSerialLine {
    int ComPort;                  // 1..4; any other number refuses the run
    DosSerialMode Mode;
    std::string_view ListenPort;  // decimal TCP port 1..65535 an answering modem or a listening cable takes
    std::string_view Peer;        // a cable's other end, "host:port" or "host" (port: ListenPort); empty: listen
};

// ---- A link's address: the DOSBox serial line and a native port's command line --------

// The longest host name.
constexpr std::size_t HostNameLimit = 253;
// The TCP port a text gives in decimal, 1..65535; -1 when it is none.
long TcpPort(std::string_view text);
// An IPv4 address in four decimal parts without leading zeros (which the resolver
// would read as octal: 010 is 8), or a host name: dot-separated labels of
// letters, digits and inner hyphens, 1 to 63 characters each, the last not all
// digits (the resolver would read "5551234" as an address); at most HostNameLimit.
bool IsHostName(std::string_view host);

// ---- The runs --------------------------------------------------------------------------

// Called by QUOMEL's launch. The name is used unchanged and never searched on PATH:
// a name without "/" runs from the current directory, resolved with case ignored.
// No shell is involved. The tail is cut to its first 126 characters and split at
// blanks and tabs into arguments (runs of them give no empty arguments). The screen is
// presented and the terminal handed back in its start modes; the child starts with
// default signal handling and the program's environment; afterwards the terminal is
// taken back and the next present repaints in full. While the child runs, this
// program ignores SIGINT and SIGQUIT, so a Ctrl-C typed at the child does not end
// it too. A file that is neither an executable image nor a "#!" script (whose
// interpreter must exist) is refused before any child starts. Returns 0 when the child
// started (its exit status is not looked at), else the errno of the failed start
// (ENOENT 2, EACCES 13 also for a directory, ENOEXEC 8 for a file that is not a
// program here). The fault switch (FileOperation::Run) can fail it. A DOS program
// (a .EXE that starts with "MZ" or "ZM", a .COM that is no native program) runs in
// DOSBox instead, with serial as its COM port (nullptr: the user's DOSBox settings
// alone); LastRunReport (runreport.h) then explains a refused or failed run.
int RunProgram(std::string_view name, std::string_view commandTail, const DosSerialLine* serial = nullptr);

// The argument split of RunProgram, also for texts that become a native program's
// arguments: fills up to maxArgs views into tail, one for each run of characters
// between blanks or tabs (runs of them give no empty arguments), and returns how many.
int SplitCommandTail(std::string_view tail, std::string_view* args, int maxArgs);

// A run whose output goes to a log (a native game): starts the program at path
// (taken as it is: never searched, no shell) with argv, as RunProgram starts a
// child, in a private run directory made as for a DOS run (under TMPDIR or /tmp,
// where no other user can change it). Its standard input is /dev/null, its
// standard output and error go, line by line, into DIR/logName; the terminal
// echoes none of the keys typed meanwhile, and they are dropped afterwards. The
// child never outlives this program. Returns 0 when it started, else the errno of
// the failed start (LastRunReport then says why when the directory is the cause).
// The log keeps the output's start and its end (a flood fills no disk). With
// liveRow, the program's latest line shows on that row of the screen while it runs
// (a game that connects says how far it got). A program that ended with status 0
// leaves nothing (LastRunReport empty); one that failed or was ended by a signal
// leaves its log, and LastRunReport holds the cause ("WHO was ended by a signal
// (SIGNAME)." for a signal, whatever the output said; else the output's last line
// that names a failure, else its last meaningful line, else "WHO ended with status
// N."), "WHO: the log could not be written: REASON" where the log could not be
// written, and "WHO's log: DIR/logName".
int RunLoggedProgram(const char* path, char* const argv[], std::string_view logName, std::string_view who,
                     int liveRow = 0);

// ---- A native DOOM port: HANGAR_GAME ------------------------------------------------

// The variable that names the port: "program [arguments]", split at blanks and tabs, no shell.
constexpr const char* GameVariable = "HANGAR_GAME";
constexpr int GameMaxArguments = 64;

// The port's command line: HANGAR_GAME's program and arguments, then what the program
// adds. The arguments point into Text, so a GameCommand is never copied.
struct GameCommand {
    bool Set;                                // HANGAR_GAME names a program (unset, empty or blank: false)
    char Path[1280];                         // the program's file: a name with "/" as given, else found on PATH
    int ArgumentCount;                       // in Arguments: argv[0] (the program as named) and the rest
    int OwnCount;                            // how many of them HANGAR_GAME gave, argv[0] included
    char* Arguments[GameMaxArguments + 1];   // the argv, ended by nullptr
    char Text[4096];
    std::size_t TextUsed;
};

// Reads HANGAR_GAME into command. 0 with Set false when it names nothing; 0 with Set
// true when the program is there to try (a name without "/" is found in PATH's
// absolute directories; one with "/" is taken as given and checked at the start);
// ENOENT when a name without "/" is on no such directory; E2BIG when the words do
// not fit GameMaxArguments or Text.
int ReadGameCommand(GameCommand& command);
// Appends an argument; false, and nothing appended, when it does not fit.
bool AddGameArgument(GameCommand& command, std::string_view argument);
// True when HANGAR_GAME's own arguments hold argument, case ignored (the ports
// compare their switches so).
bool HasGameArgument(const GameCommand& command, std::string_view argument);
// Where HANGAR_GAME's own list of a switch ends (the ports read only the first
// "-file", and every word after it up to the next that starts with "-"): the index
// behind that list's last word; 0 when HANGAR_GAME's own arguments hold no such
// switch (case ignored).
int GameArgumentListEnd(const GameCommand& command, std::string_view argument);
// Inserts an argument at index at (1..ArgumentCount), the ones from there on moved
// behind it; one inserted among HANGAR_GAME's own counts as one of them. False, and
// nothing inserted, when it does not fit.
bool InsertGameArgument(GameCommand& command, int at, std::string_view argument);

// How a child program ended: its exit status, or the signal that ended it.
struct ChildEnd {
    int ExitStatus;  // 0..255 when it exited
    int Signal;      // the signal's number when one ended it, else 0
};
// The system's name of a signal ("Segmentation fault").
const char* SignalText(int signal);

// The last thing a program does before it ends: the terminal is given back as at the
// program's end (EndScreen, console.h), then the program at path runs with argv in
// that terminal (no shell, no PATH search, default signal handling, this program
// ignoring SIGINT and SIGQUIT meanwhile) and is waited for. As every child of a run,
// it never outlives this program: an ending signal (SIGTERM, SIGHUP ...) that comes
// meanwhile is passed on to it, and this program then ends by that signal. Returns 0
// when it ran, with end set; else the errno of the failed start (a file that is
// neither an executable image nor a "#!" script is refused with ENOEXEC before any
// child starts). The fault switch (FileOperation::Run) can fail it.
int RunProgramAtEnd(const char* path, char* const argv[], ChildEnd& end);

}  // namespace platform
