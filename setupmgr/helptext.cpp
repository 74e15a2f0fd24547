// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL's help text. Each section lists one item a line, its name from column 3: an
// option, variable or file added to the program gets its line here and in QUOMEL.6.
#include "helptext.h"

namespace setupmgr {

const std::string_view HelpText =
    "QUOMEL, the serial game setup manager of Hangar Tools: keeps 20 two-player\n"
    "serial and modem game setups in QUOMEL.CFG behind text menus and runs the serial\n"
    "driver (in DOSBox) or a native DOOM port with the active setup.\n"
    "\n"
    "Usage: QUOMEL\n"
    "\n"
    "Arguments: none; any other than the options below is ignored.\n"
    "\n"
    "Options (only as the first argument):\n"
    "  -h, --help     this text\n"
    "  --version      the program's name and version\n"
    "\n"
    "Environment:\n"
    "  HANGAR_GAME    a native port and its arguments, run by R instead of the driver\n"
    "  HANGAR_DOSBOX  the DOSBox program for a DOS driver (else dosbox on PATH)\n"
    "  QUOMEL_PORT    the TCP or UDP port of the link (2323 unless set)\n"
    "  QUOMEL_PEER    host[:port] a null-modem or direct link connects to\n"
    "  TMPDIR         where the run's private directory and log are made (/tmp)\n"
    "  PATH           where HANGAR_GAME's and HANGAR_DOSBOX's bare names are looked up\n"
    "  HOME           where DOSBox's own configuration is looked for\n"
    "  COLORTERM      truecolor or 24bit: the screen in 24-bit colour\n"
    "\n"
    "Files:\n"
    "  QUOMEL.CFG     the 20 setups, in the current directory (made when missing)\n"
    "  DOOMSAV0.DSG ... DOOMSAV5.DSG  the saved games, their descriptions read\n"
    "  SERSETUP.EXE   the serial driver run by R (the modem menu names another)\n"
    "  dosbox.conf    DOSBox's configuration, in the current directory, else\n"
    "                 ~/.dosbox/dosbox-VERSION.conf\n"
    "\n"
    "Exit status:\n"
    "  0    quit with Q, or this text\n"
    "  2    an unknown option\n"
    "  101  standard output cannot be written\n"
    "  255  the end of the key input\n"
    "  N    the system's error code of an I/O error stop (the one line it printed)\n";

}  // namespace setupmgr
