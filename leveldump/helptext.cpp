// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK's help text. Each section lists one item a line, its name from column 3:
// an option, variable or file added to the program gets its line here and in
// LUMPLOOK.6.
#include "helptext.h"

namespace leveldump {

// Holds the whole help text as one constant: the compiler joins the adjacent literals into a
// single string, so a line that loses its \n runs into the next. Nothing in it is computed, so a
// change to an option, a file name or an exit status elsewhere leaves these words as they are
// until they are edited by hand. The view measures its length up to the first NUL, so a \0 put
// into the text would cut off the rest. A const at namespace scope is private to its file unless a
// visible declaration says extern, so the include must stay.
const std::string_view HelpText =
    "LUMPLOOK, the level lump dumper of Hangar Tools: writes a DOOM level's map lumps\n"
    "as labelled text files into dump/ and draws an overview of the level.\n"
    "\n"
    "Usage: LUMPLOOK LEVEL\n"
    "       LUMPLOOK --list\n"
    "\n"
    "Arguments:\n"
    "  LEVEL         the level to dump: E1M1 ... E9M9 (e1m1 too); MAP01 ... MAP99 as\n"
    "                well in a WAD that LUMPLOOK_WAD names; further arguments are\n"
    "                ignored; without one, the usage lines and the WAD's level names\n"
    "\n"
    "Options (only as the first argument):\n"
    "  --list        the WAD's levels, one a line in directory order, tab-separated:\n"
    "                name, format (DOOM, Hexen or UDMF), things, linedefs, sectors\n"
    "  -h, --help    this text\n"
    "  --version     the program's name and version\n"
    "\n"
    "Environment:\n"
    "  LUMPLOOK_WAD  the WAD file to read instead of DOOM1.WAD (any path)\n"
    "  LUMPLOOK_IWAD the IWAD map.png takes what the level's WAD lacks (flats,\n"
    "                sprites, palette) from, where neither the level's WAD nor\n"
    "                DOOM1.WAD is one (unset: the IWAD found as the ports find it in\n"
    "                the current directory, DOOMWADDIR, DOOMWADPATH,\n"
    "                /usr/share/games/doom, /usr/local/share/games/doom)\n"
    "  DOOMWADDIR    a directory map.png's IWAD is looked for in, after the current\n"
    "                one (without LUMPLOOK_IWAD)\n"
    "  DOOMWADPATH   directories, colon-separated, looked in after DOOMWADDIR\n"
    "  DISPLAY       the X display of the overview window (none: in the terminal)\n"
    "  WAYLAND_DISPLAY  the Wayland display of the overview window\n"
    "  TERM          the terminal's kind, for the overview drawn in the terminal\n"
    "  COLORTERM     truecolor or 24bit: the terminal's overview in 24-bit colour\n"
    "\n"
    "Files:\n"
    "  DOOM1.WAD     the WAD read, in the current directory (unless LUMPLOOK_WAD)\n"
    "  dump/         written: things.lev ... blockm.lev (the ten map lumps), or\n"
    "                textmap.txt for a UDMF level, overview.png and overview.svg,\n"
    "                level.json (the level's records, stats and problems),\n"
    "                overview.html (the level to explore in a browser) and\n"
    "                map.png (the floors, walls and things as the game paints them)\n"
    "\n"
    "Exit status:\n"
    "  0    the level dumped, the usage lines, the level list, this text\n"
    "  1    the WAD cannot be opened or is no regular file\n"
    "  2    no such level, not a level name, or an unknown option\n"
    "  3    standard output cannot be written\n"
    "  4    a dump file, picture, level.json or overview.html could not be written,\n"
    "       or dump/ could not be made\n"
    "  255  the break (Ctrl-C)\n";

}  // namespace leveldump
