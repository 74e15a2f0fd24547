// SPDX-License-Identifier: GPL-2.0-or-later
// The text screen's kinds: its size, its colours and cells, and the setup of a run
// (break, end of input, screen or none). The console (console.h) and the terminal's
// files below it share them.
#pragma once

#include <cstdint>

namespace platform {

constexpr int ScreenColumns = 80;
constexpr int ScreenRows = 25;

// The 16 colours of the text screen by their DOS numbers; backgrounds are 0..7.
enum Colour : std::uint8_t {
    Black = 0,
    Blue = 1,
    Green = 2,
    Cyan = 3,
    Red = 4,
    Magenta = 5,
    Brown = 6,
    LightGrey = 7,
    DarkGrey = 8,
    LightBlue = 9,
    LightGreen = 10,
    LightCyan = 11,
    LightRed = 12,
    LightMagenta = 13,
    Yellow = 14,
    White = 15,
};

// One cell of the screen model. Attr = foreground (0..15) | background (0..7) << 4.
struct ScreenCell {
    std::uint8_t Char;  // code page 437 byte
    std::uint8_t Attr;  // colours, DOS numbering
};

// ---- The setup of a run ------------------------------------------------------

enum class BreakMode : std::uint8_t {
    Off,  // Ctrl-C reads as key code 3 (QUOMEL)
    On,   // Ctrl-C: "^C", line end, terminal restored, exit 255 at the next key read or screen write (wadpicker)
};

enum class EndOfInput : std::uint8_t {
    Exit255,    // end of the key input: restore the terminal and exit with status 255 (QUOMEL, wadpicker)
    ActsAsKey,  // end of the key input answers the key wait with code 13 (LUMPLOOK)
};

struct ConsoleSetup {
    const char* ProgramName;  // names the program in error reports ("QUOMEL: I/O error ...")
    BreakMode Break;
    EndOfInput InputEnd;
    bool UsesScreen;  // true: the screen model is presented to the terminal (QUOMEL, wadpicker);
                      // false: no screen; the program prints its own lines, the console
                      // gives the keyboard and the stops, its text flows at the cursor (LUMPLOOK)
    // The exit status of a run whose standard output could not be written or closed:
    // 101, the I/O error stop's disk write error (QUOMEL, wadpicker); LUMPLOOK's own 3.
    int OutputFailedStatus = 101;
    // true: a reader of standard output that quits early (a pipe without a reader)
    // makes the writes fail with EPIPE, the output's write error, and the program goes
    // on with its work (LUMPLOOK: the dumps are its job); false: SIGPIPE ends the
    // program, the terminal given back first.
    bool ClosedPipeIsWriteError = false;
};

}  // namespace platform
