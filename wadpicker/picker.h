// SPDX-License-Identifier: GPL-2.0-or-later
// The WAD picker's main flow: list, choose, write runsel.bat, clear the screen, and
// start the game where HANGAR_GAME names one.
#pragma once

namespace wadpicker {

// Runs the whole program on the global Picker state and returns at its normal end
// the status to exit with: 0, or with HANGAR_GAME the game's (gamestart.h). Breaks,
// the end of the key input and the I/O error stop end the program inside it through
// the platform.
int RunWadPicker();

}  // namespace wadpicker
