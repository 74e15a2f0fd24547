// SPDX-License-Identifier: GPL-2.0-or-later
// The screen model: the one 80 x 25 text screen of the program, cells, cursor and
// colours as DOS keeps them. The console (console.cpp) changes it; the presenter
// shows it; the key input's line entry moves its cursor back.
#pragma once

#include "private.h"

#include <cstdint>

#include "textscreen.h"

namespace platform {

struct ScreenModel {
    ScreenCell Cells[ScreenRows][ScreenColumns];
    int CursorX;          // 1..80
    int CursorY;          // 1..25
    std::uint8_t Attr;    // current colours: foreground | background << 4
    bool Changed;         // set by every change of cells or cursor since the last present
    bool Cleared;         // the program has cleared the screen at least once
};
extern ScreenModel Screen;

}  // namespace platform
