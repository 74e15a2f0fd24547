// SPDX-License-Identifier: GPL-2.0-or-later
// The level list (LUMPLOOK --list): the levels a WAD holds, one line each in directory
// order, tab-separated: the name, the format (DOOM, Hexen or UDMF) and the counts of
// things, linedefs and sectors (for UDMF the TEXTMAP's blocks of each kind), e.g.
//   E1M1	DOOM	138	475	85
#pragma once

#include <cstdio>
#include <string_view>

#include "wad.h"

namespace leveldump {

// The first argument that asks for the list.
constexpr std::string_view ListWord = "--list";

// The level names of the two games, numbered: E1M1 ... E9M9 are 0 to 80, MAP01 ...
// MAP99 81 to 179. -1 for any other name.
constexpr int LevelSlotCount = 81 + 99;
int LevelSlot(std::string_view name);

enum class ListEnd : std::uint8_t {
    Listed,       // every level of the directory printed
    Broken,       // a break request came in during the walk
    OutOfMemory,  // the TEXTMAP of a UDMF level could not be held
};

// Prints the list on out from the directory of the WAD open on stream (read from its
// header; wadName is the file opened, for the lumps' reads). Each level name once,
// at its first marker, the one LUMPLOOK LEVEL dumps; a name is a level name by its
// form (ExMy, MAPxx), as in the help after a missed level. The counts are the whole
// records the lumps hold inside the file, taken by their places behind the marker as
// the dumps take them.
ListEnd ListLevels(WadStream& stream, const char* wadName, std::FILE* out);

}  // namespace leveldump
