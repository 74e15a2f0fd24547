// A child program's run (platform only), below the DOS run (dosrun.h) and the
// program run (programrun.h), which know what runs: the test that tells a native
// program by its first bytes, the PATH search, the child's start and wait, the run's
// private directory and its log.
#pragma once

#include "private.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "text.h"

namespace platform {

// What a file's first bytes make it here: an executable image of this system (ELF;
// Mach-O on macOS), a "#!" script, or neither.
enum class ProgramHead : std::uint8_t { Image, Script, Other };
ProgramHead ClassifyProgramHead(const unsigned char* head, std::size_t size);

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

// One child run. The child starts from path with argv (execve: no shell, no PATH
// search), with default handling of every signal and nothing blocked; on Linux it is
// killed when this program ends without passing an ending signal on (the
// parent-death signal). The screen is presented and the terminal handed back in its
// start modes for the run; afterwards it is taken back. After the program's end has
// given the terminal back (EndScreen, console.h) it stays as it is.
struct ChildRun {
    const char* Path;
    char* const* Argv;
    // With Log >= 0 the child's standard input is /dev/null, its standard output and
    // error one pseudo-terminal (so that it writes line by line, in order) whose
    // bytes go into Log, which the child also keeps open (so that it, and what it
    // leaves running, hold Log's lock); the terminal has no echo during the run and
    // the keys typed meanwhile are dropped afterwards. With Log < 0 the child uses
    // the terminal (a native driver).
    int Log;
    // Results.
    int WaitStatus;    // the child's wait status (0 when it was reaped elsewhere)
    int EndingSignal;  // an ending signal (SIGTERM, SIGHUP ...) that came to this program
                       // during the run and was passed on to the child; 0 when none
};
// Runs the child and waits for its end. Returns 0 when it started, else the errno of
// the failed start. After an EndingSignal the caller cleans up and calls
// EndByPendingSignal.
int RunChild(ChildRun& run);
// Ends this program by the signal as it would have ended without a child (the
// terminal given back); nothing when signal is 0.
void EndBySignal(int signal);

// ---- The run's private directory ---------------------------------------------------

// Where a run's private directory may go: TMPDIR when it is an absolute path whose
// characters DOSBox's mount line takes as they are, no longer than maxLength, and a
// directory no other user can rename entries in (owned by this user or root, not
// writable by group or others unless sticky); else fallback (/tmp; tests name
// another) on the same terms. Fills
// base and returns 0; EPERM when neither is safe, or the errno of a TMPDIR that
// cannot be looked at (ENOENT, ENOTDIR ...): the run then names that directory
// (base holds it) as the cause.
int ChooseRunBase(std::size_t maxLength, char* base, std::size_t capacity, const char* fallback = "/tmp");
// True for a directory, by its stat, that no other user can rename entries in.
bool IsSafeBaseDirectory(const struct stat& info);

// Makes BASE/PREFIXxxxxxx with mkdtemp, opens it, and checks it is this user's own
// private directory. Returns its descriptor (path filled), or -1 with errno.
int MakeRunDirectory(const char* base, std::string_view prefix, char* path, std::size_t capacity);
// A listing of the directory at path, or of the one open at dir (which stays open
// and is not moved); nullptr when it cannot be read. closedir ends it.
DIR* OpenListing(const char* path);
DIR* OpenListing(int dir);

// Removes the directories that earlier runs in base left (BASE/PREFIXxxxxxx): the
// log of a failed run, and all of a run whose program was ended while its child
// ran. A run holds a lock on its log from the start, shared with its child (which
// keeps the log open), so a directory is taken only when nothing holds that lock:
// neither a run nor a child left running uses it. Only this user's private
// directories (not links, no access for others) left alone for ten minutes, holding
// the log and nothing at the top but the named entries, are taken; they are
// removed without following a link.
void RemoveStaleRunDirectories(const char* base, std::string_view prefix, std::string_view logName,
                               std::initializer_list<std::string_view> entries);

// Removes everything in the directory open at dir, never following a link (a link
// is removed itself), except the entry named keep (empty: none). Depth-bounded.
void RemoveDirectoryContents(int dir, std::string_view keep);

// The log's last meaningful line into out (capacity including the terminator):
// DOSBox's start-up lines and sound-system lines ("ALSA ...", "MIDI:...") are passed
// over; control characters show as "?". Empty when there is none.
void LastMeaningfulLogLine(int dir, std::string_view logName, char* out, std::size_t capacity);
// The name of a signal for a report ("SIGKILL"), or its number.
void SignalName(int signal, char* out, std::size_t capacity);

// Sets LastRunReport (runreport.h) for a run directory that cannot be made or
// filled (errno), naming where: the temporary directory is the cause.
void ReportRunDirectoryFault(std::string_view where, int error);
// The refusal's line when neither TMPDIR nor /tmp is safe.
constexpr std::string_view UnsafeTempDirLine =
    "Not run: other users may change TMPDIR and /tmp (no sticky bit, or not theirs).";

}  // namespace platform
