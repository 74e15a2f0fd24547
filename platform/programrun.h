// Program run: the DOS EXEC service. Runs a named program as a child with a command
// tail and waits for its end; gives 0 or the system's error number for a failed start.
#pragma once

#include <cstddef>
#include <string_view>

#include "dosrun.h"

namespace platform {

// Called by QUOMEL's launch. The name is used unchanged and never searched on PATH:
// a name without "/" runs from the current directory, resolved with case ignored.
// No shell is involved. The tail is cut to its first 126 characters and split at
// blanks into arguments (runs of blanks give no empty arguments). The screen is
// presented and the terminal handed back in its start modes; the child starts with
// default signal handling and the program's environment; afterwards the terminal is
// taken back and the next present repaints in full. While the child runs, this
// program ignores SIGINT and SIGQUIT, so a Ctrl-C typed at the child does not end
// it too. A file that is neither an executable image nor a "#!" script (whose
// interpreter must exist) is refused before any child starts. Returns 0 when the child
// started (its exit status is not looked at), else the errno of the failed start
// (ENOENT 2, EACCES 13 also for a directory, ENOEXEC 8 for a file that is not a
// program here). The fault switch of files.h (FileOperation::Run) can fail it.
// A DOS program (dosrun.h: IsDosProgram) runs in DOSBox instead, with serial as its
// COM port (nullptr: the user's DOSBox settings alone); LastRunReport (dosrun.h)
// then explains a refused or failed run.
int RunProgram(std::string_view name, std::string_view commandTail, const DosSerialLine* serial = nullptr);

// True when path names a regular file that this user may execute.
bool IsExecutableFile(const char* path);

// The PATH search for a program named without "/": the first absolute directory of
// PATH that holds an executable file of the name, written as "DIR/name" into path.
// An empty entry, "." or any relative one names the current directory (or one
// below it) and is skipped, so the game's directory never supplies a program.
// False when none does, when name is empty or holds "/", or when a path does not
// fit capacity (such an entry is skipped).
bool FindOnPath(std::string_view name, char* path, std::size_t capacity);

}  // namespace platform
