// SPDX-License-Identifier: GPL-2.0-or-later
// The words every program answers on its command line before anything else: no WAD
// is opened, no screen drawn, no file written. Only the first argument is looked at
// (the programs use no other):
//   --help or -h   the program's help text on standard output, status 0;
//   --version      "NAME (Hangar Tools) VERSION" on standard output, status 0;
//   any other word beginning with "--" that is not one of the program's own words:
//                  one line on standard error that names it and points at --help,
//                  status 2 (UsageStatus).
// Every other first argument (none, a level name, "-x") is left to the program.
#pragma once

#include <span>
#include <string_view>

#include "textscreen.h"
#include "version.h"

namespace platform {

// The version of Hangar Tools, from the build ("1.1").
constexpr std::string_view ToolsVersion = HANGAR_VERSION;

// The status of a "--" word the program does not take.
constexpr int UsageStatus = 2;

// The program's answers: its help text (printed as it is, ending with a line end) and
// the "--" words it answers itself ("--list"), which are returned to it.
struct ProgramWords {
    std::string_view HelpText;
    std::span<const std::string_view> OwnWords;
};

// Called first in main, before StartConsole, with the setup StartConsole will get
// (its program name and the status of an output that cannot be written). Ends the
// program (ExitProgram) after --help, -h, --version or a "--" word it does not take;
// returns otherwise.
void AnswerProgramWords(int argc, const char* const* argv, const ConsoleSetup& setup, const ProgramWords& words);

// The first argument is the own word word ("--list"): false without an argument.
bool FirstWordIs(int argc, const char* const* argv, std::string_view word);

}  // namespace platform
