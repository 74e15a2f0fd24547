// SPDX-License-Identifier: GPL-2.0-or-later
// The game start on this system: where HANGAR_GAME names a native DOOM port, the WAD
// chosen (and written into runsel.bat) is started in it, with the IWAD it needs.
#pragma once

#include <span>
#include <string_view>

#include "programrun.h"
#include "wadlist.h"

namespace wadpicker {

// Appends the WAD's arguments to the port's command line: "-iwad NAME.EXT" alone for
// an IWAD; otherwise "-file NAME.EXT" and, for a PWAD whose levels need one, "-iwad"
// and the IWAD found (wadfile/iwad.h: FindIwad in systemFolders). An "-iwad" among
// HANGAR_GAME's own arguments wins: then only "-file NAME.EXT" is added. Where
// HANGAR_GAME's own arguments hold a -file list, NAME.EXT joins that list (the ports
// read only the first) instead of a -file of its own. False when the command line
// has no room for them.
bool AddWadArguments(platform::GameCommand& command, std::string_view wadName,
                     std::span<const std::string_view> systemFolders);

// The program's statuses for a port that did not run, as a shell gives them.
constexpr int PortNotFoundStatus = 127;
constexpr int PortNotStartedStatus = 126;

// Runs the port HANGAR_GAME names with the chosen WAD (runsel.bat's name for it) and
// waits for it, the terminal given back first as at the program's end. Without
// HANGAR_GAME it does nothing and gives 0. A port that is not found, cannot start or
// ends with a failure status gives one line on standard error starting "wadpicker:"
// (HANGAR_GAME's control characters shown as "?"). A break request that comes in
// while the WAD's directory is read ends the program (255) before anything starts.
// Called by the main flow after runsel.bat is written for a choice; the program then
// ends with the status returned: the game's, so that a script sees a failed start
// (PortNotFoundStatus, PortNotStartedStatus, 128 + N after signal N, else the port's
// own status).
int StartGame(const WadPickerState& state);

}  // namespace wadpicker
