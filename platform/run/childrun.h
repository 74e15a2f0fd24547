// SPDX-License-Identifier: GPL-2.0-or-later
// A child program's run (platform only), below the DOS run (run/dosrun.h) and the
// program run (programrun.h), which know what runs: the PATH search, the child's
// start and wait, and the logged run: a child whose output goes into a log in a
// private run directory (DOSBox, a native game).
#pragma once

#include "private.h"

#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "files/filenames.h"
#include "text.h"

namespace platform {

// True when path names a regular file that this user may execute.
bool IsExecutableFile(const char* path);

// The PATH search for a program named without "/": the first absolute directory of
// PATH that holds an executable file of the name, written as "DIR/name" into path.
// An empty entry, "." or any relative one names the current directory (or one
// below it) and is skipped, so the game's directory never supplies a program.
// False when none does, when name is empty or holds "/", or when a path does not
// fit capacity (such an entry is skipped).
bool FindOnPath(std::string_view name, char* path, std::size_t capacity);

// ---- The child ---------------------------------------------------------------------

// Every child starts from path with argv (execve: no shell, no PATH search), with
// default handling of every signal and nothing blocked; on Linux it is killed when
// this program ends without passing an ending signal on (the parent-death signal).
// The screen is presented and the terminal handed back in its start modes for the
// run; afterwards it is taken back. After the program's end has given the terminal
// back (EndScreen, console.h) it stays as it is. An ending signal (SIGTERM, SIGHUP
// ...) that comes to this program during the run is passed on to the child; once
// the run has cleaned up, this program ends by it as it would have ended without a
// child (the terminal given back).

// A child on the terminal (a native driver, the game at wadpicker's end). Returns 0
// when it started, with its wait status in waitStatus (0 when it was reaped
// elsewhere), else the errno of the failed start. After an ending signal this
// program ends by it before RunChild returns.
int RunChild(const char* path, char* const argv[], int& waitStatus);

// ---- The logged run ----------------------------------------------------------------

// A child whose standard input is /dev/null and whose standard output and error are
// one pseudo-terminal (so that it writes line by line, in order) copied into a log
// in the run's private directory. The terminal has no echo during the run and the
// keys typed meanwhile are dropped afterwards. A run holds a lock on its log from
// the start, shared with its child (which keeps the log open), so that a later run
// removes the directory only when neither a run nor a child left running uses it.
// The steps, in this order:
//   OpenLoggedRun    the base directory, the stale directories of earlier runs, the
//                    run's directory and its locked log;
//   (the caller fills the directory through Dir; a fault there: AbandonLoggedRun)
//   RunLoggedChild   the child;
//   FinishLoggedRun  the directory removed, or only the log kept with the report of
//                    the failed run; then this program ends by an ending signal
//                    that came during the run.
// The log keeps the output's first LogHeadBytes and its last LogTailBytes (a port
// that floods its output fills no disk), with one line between them that says how
// many bytes were left out; the cause of a failed run comes from the output's last
// OutputTailBytes, kept in memory, so a log that could not be written still gives it.
constexpr long long LogHeadBytes = 64 * 1024;
constexpr long long LogTailBytes = 1024 * 1024;
constexpr std::size_t OutputTailBytes = 8192;

struct LoggedRun {
    char LogName[256];
    char Base[PathCapacity];  // where the directory went (or the base that failed)
    char Path[PathCapacity];  // BASE/PREFIXxxxxxx
    int Dir;                  // the directory's descriptor; everything in it is made through it
    int Log;                  // the log's, until the child has ended
    int LiveRow;              // 0, or the screen row that shows the child's latest line while it runs
    int WaitStatus;           // the child's wait status (0 when it was reaped elsewhere)
    int EndingSignal;         // an ending signal passed on to the child; 0 when none
    int LogError;             // the errno of the first log write that failed (ENOSPC, EFBIG ...); 0 when none
    long long OutputBytes;    // how many bytes the child wrote
    std::size_t TailLength;   // bytes in Tail
    char Tail[OutputTailBytes];  // the last bytes the child wrote
};

// Makes the run's directory BASE/PREFIXxxxxxx under TMPDIR or /tmp (ChooseRunBase,
// with base paths of at most baseLimit characters), after removing the stale
// directories of earlier runs there that hold nothing but the named entries, and
// opens and locks the log in it. Returns 0; else the code of a refused or failed
// run with LastRunReport set: EINVAL with UnsafeTempDirLine when no base is safe, or
// the errno that names the temporary directory as the cause.
int OpenLoggedRun(LoggedRun& run, std::string_view prefix, std::string_view logName, std::size_t baseLimit,
                  std::initializer_list<std::string_view> entries);
// A directory that could not be filled: the temporary directory is named as the
// cause (error), and the directory goes whole. Returns error.
int AbandonLoggedRun(LoggedRun& run, int error);
// Runs the child with its output into the log; 0 when it started, else the errno of
// the failed start. The log is closed afterwards (the directory stays open).
int RunLoggedChild(LoggedRun& run, const char* path, char* const argv[]);
// Ends the run. An empty cause (a run that went well, or did not start): the whole
// directory goes. Else the log stays and LastRunReport holds the cause, "WHO: the
// log could not be written: REASON" where a write of the log failed, and "WHO's log:
// DIR/LOG". Then ends this program by a passed-on ending signal.
void FinishLoggedRun(LoggedRun& run, std::string_view who, std::string_view cause);

// The cause line of the output's tail into out (capacity including the terminator):
// the last line that names a failure ("unable", "failed", "failure", "error", "could
// not", case ignored), else the last meaningful line; the sound system's lines
// ("ALSA ...", "MIDI:...") and the lines that start as one of skipped (a program's
// own start-up lines) are passed over; a line that ends in ":" is joined to the one
// after it. Control characters show as "?". Empty when there is none.
void LastMeaningfulLogLine(const LoggedRun& run, std::span<const std::string_view> skipped, char* out,
                           std::size_t capacity);
// A cause: "WHO was ended by a signal (SIGNAME)." for the signal (its number where it
// has no name here).
void AppendEndedBySignal(TextBuffer& cause, std::string_view who, int signal);
// A cause's start: "WHO ended with status N".
void AppendEndedWithStatus(TextBuffer& cause, std::string_view who, int status);

// ---- The run's private directory ---------------------------------------------------

// Where a run's private directory may go: TMPDIR when it is an absolute path whose
// characters DOSBox's mount line takes as they are, no longer than maxLength, and a
// directory no other user can rename entries in (owned by this user or root, not
// writable by group or others unless sticky); else fallback (/tmp; tests name
// another) on the same terms. Fills base and returns 0; EPERM when neither is safe,
// or the errno of a TMPDIR that cannot be looked at (ENOENT, ENOTDIR ...): the run
// then names that directory (base holds it) as the cause.
int ChooseRunBase(std::size_t maxLength, char* base, std::size_t capacity, const char* fallback = "/tmp");
// True for a directory, by its stat, that no other user can rename entries in.
bool IsSafeBaseDirectory(const struct stat& info);

// A listing of the directory at path, or of the one open at dir (which stays open
// and is not moved); nullptr when it cannot be read. closedir ends it.
DIR* OpenListing(const char* path);
DIR* OpenListing(int dir);

// The refusal's line when neither TMPDIR nor /tmp is safe.
constexpr std::string_view UnsafeTempDirLine =
    "Not run: other users may change TMPDIR and /tmp (no sticky bit, or not theirs).";

}  // namespace platform
