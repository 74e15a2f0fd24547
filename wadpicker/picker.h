// The WAD picker's main flow: list, choose, write runsel.bat, clear the screen, and
// start the game where HANGAR_GAME names one.
#pragma once

namespace wadpicker {

// Runs the whole program on the global Picker state and returns at its normal end
// (the caller exits with status 0). Breaks, the end of the key input and the I/O
// error stop end the program inside it through the platform.
void RunWadPicker();

}  // namespace wadpicker
