// SPDX-License-Identifier: GPL-2.0-or-later
// The level dumper's run: the WAD header, the argument and its test, the directory
// walk to the level, the ten dumps, the overview and the key wait.
#pragma once

namespace leveldump {

// The credit line printed before the NOTE lines and again once the level is found.
extern const char* const CreditLine;

// The exit statuses of a run.
constexpr int StatusDone = 0;         // the level dumped and drawn, or the usage lines
constexpr int StatusNoWad = 1;        // the WAD file cannot be opened
constexpr int StatusNoLevel = 2;      // "Cant Find Level", or a name that is no level name
constexpr int StatusWriteFailed = 4;  // an output in dump/ not written, an old one not removed, or dump/ not made (reported)

// Runs the whole program with the command line (argv[0] the program's name) and ends
// it with platform::ExitProgram and one of the statuses above (255 after a break:
// Ctrl-C during a walk over the directory, the dumps, a TEXTMAP's parse or the key wait).
// Works in the current directory (DOOM1.WAD in, dump/ out). When the environment
// variable LUMPLOOK_WAD is set and not empty, it names the WAD file instead (any
// path), and MAPnn names pass the name test too. Tests call it through
// platform::RunCatchingExit, with platform::AllowGraphicsWindow(false) and a
// scripted key for the wait.
[[noreturn]] void RunLumplook(int argc, const char* const* argv);

// Frees what an earlier run in this process kept (the record tables, the TEXTMAP text,
// the drawing) and empties it; each run starts so. For a test or fuzz loop; the program
// itself keeps them to its end.
void ReleaseRunMemory();

}  // namespace leveldump
