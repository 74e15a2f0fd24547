// Platform internals shared between the platform's own services; never included by
// program code.
#pragma once

#include <string_view>

namespace platform {

// Keeps the one-line report of a platform stop for LastStopReport (console.cpp).
void RecordStopReport(std::string_view line);

// Set by the graphics service while a window may be open; ExitProgram calls it
// after the terminal restore so that every end closes the window (console.cpp
// defines it, graphics.cpp sets it).
extern void (*GraphicsShutdown)();

}  // namespace platform
