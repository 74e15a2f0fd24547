// SPDX-License-Identifier: GPL-2.0-or-later
// The IWAD a WAD is played with: what the file's own WAD directory says it needs, and
// where that IWAD is found, as the native DOOM ports look for one. wadpicker adds it
// to the port's command line; LUMPLOOK takes the floors, sprites and palette from it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "countedtext.h"

namespace wadfile {

using platform::LineText;

enum class IwadNeed : std::uint8_t {
    None,    // nothing to add: the file is no WAD, or its level markers say nothing (none, or both kinds)
    Itself,  // the file is an IWAD: it is played as the IWAD
    Doom,    // a PWAD with ExMy level markers: a DOOM IWAD
    Doom2,   // a PWAD with MAPxx level markers: a DOOM II IWAD
};

// Reads the file's header and directory: "IWAD" gives Itself; "PWAD" gives Doom or
// Doom2 by the level markers among its entries (names compared with case ignored),
// None when it has both kinds or neither. A file that cannot be opened or read as a
// WAD (too short, another identification, a failed read) gives None. The walk reads
// no more entries than the file can hold behind the directory's offset, whatever the
// header counts, and it stops with None when a break request has come in
// (platform::BreakPending), which the caller then takes.
IwadNeed ReadIwadNeed(std::string_view fileName);

// The IWAD names of each game, in the order they are taken.
constexpr std::string_view DoomIwads[] = {"doom.wad", "doom1.wad", "freedoom1.wad"};
constexpr std::string_view Doom2Iwads[] = {"doom2.wad", "tnt.wad", "plutonia.wad", "freedoom2.wad"};
// The shared game-data directories of the system's doom packages, after the ones
// the environment names.
constexpr std::string_view SystemIwadDirectories[] = {"/usr/share/games/doom", "/usr/local/share/games/doom"};

// Looks for the IWAD need asks for (Doom or Doom2) directory by directory: the
// current one, DOOMWADDIR, each directory of DOOMWADPATH (separated by ":"), then
// systemFolders (SystemIwadDirectories; tests give others); in each, the game's
// names in order, case ignored, regular files only.
// True with path set to the first found: the name as the directory holds it, behind
// its directory ("dir/NAME") except in the current one. False for None and Itself,
// and when no directory holds one.
bool FindIwad(IwadNeed need, std::span<const std::string_view> systemFolders, LineText& path);

}  // namespace wadfile
