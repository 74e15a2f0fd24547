// The level dumper's run: the WAD header, the argument and its test, the directory
// walk to the level, the ten dumps, the overview and the key wait.
#pragma once

namespace leveldump {

// The credit line printed before the NOTE lines and again once the level is found.
extern const char* const CreditLine;

// Runs the whole program with the command line (argv[0] the program's name) and ends
// it with platform::ExitProgram: status 1 when the WAD file cannot be opened, else 0.
// Works in the current directory (DOOM1.WAD in, dump/ out). When the environment
// variable LUMPLOOK_WAD is set and not empty, it names the WAD file instead (any
// path), and MAPnn names pass the name test too. Tests call it through
// platform::RunCatchingExit, with platform::AllowGraphicsWindow(false) and a
// scripted key for the wait.
[[noreturn]] void RunLumplook(int argc, const char* const* argv);

}  // namespace leveldump
