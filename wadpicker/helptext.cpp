// SPDX-License-Identifier: GPL-2.0-or-later
// wadpicker's help text. Each section lists one item a line, its name from column 3:
// an option, variable or file added to the program gets its line here and in
// wadpicker.6.
#include "helptext.h"

namespace wadpicker {

// Holds the --help answer as one string literal: the compiler joins the adjacent pieces, so a line
// ends just where its piece carries "\n", and leaving one out runs two lines together. main hands
// the text to AnswerProgramWords before StartConsole. The extern declaration in helptext.h gives
// this const object external linkage; without that include it would be local to this unit and main
// would not link. Numbers here are plain text, not derived: "fifteen" repeats WadsPerPage, 126 and
// 127 repeat PortNotStartedStatus and PortNotFoundStatus, and 128+N is StartGame's 128 +
// end.Signal (signal 11 gives 139), so change them together.
const std::string_view HelpText =
    "wadpicker, the WAD picker of Hangar Tools: lists the *.wad files of the current\n"
    "directory, fifteen to a page, takes the typed number of one and writes\n"
    "runsel.bat, which starts DOOM with it; with HANGAR_GAME set it also starts that\n"
    "WAD in a native port.\n"
    "\n"
    "Usage: wadpicker\n"
    "\n"
    "Arguments: none; any other than the options below is ignored.\n"
    "\n"
    "Options (only as the first argument):\n"
    "  -h, --help     this text\n"
    "  --version      the program's name and version\n"
    "\n"
    "Environment:\n"
    "  HANGAR_GAME    a native port and its arguments, started with the chosen WAD\n"
    "  DOOMWADDIR     a directory the IWAD a PWAD needs is looked for in\n"
    "  DOOMWADPATH    more such directories, separated by colons\n"
    "  PATH           where HANGAR_GAME's bare program name is looked up\n"
    "  COLORTERM      truecolor or 24bit: the screen in 24-bit colour\n"
    "\n"
    "Files:\n"
    "  *.wad          the WAD files listed, in the current directory\n"
    "  runsel.bat     written: doom -file NAME.wad, or empty without a choice\n"
    "  /usr/share/games/doom, /usr/local/share/games/doom  IWADs for HANGAR_GAME\n"
    "\n"
    "Exit status:\n"
    "  0    runsel.bat written (and the port run with status 0), or left empty (no\n"
    "       choice, or its write error: no port runs), or this text\n"
    "  2    an unknown option\n"
    "  101  standard output cannot be written\n"
    "  126  the port HANGAR_GAME names could not be started\n"
    "  127  the port HANGAR_GAME names was not found\n"
    "  128+N  the port was ended by signal N\n"
    "  255  the break (Ctrl-C) or the end of the key input\n"
    "  N    the system's error code of an I/O error stop (the one line it printed),\n"
    "       or the port's own failure status\n";

}  // namespace wadpicker
