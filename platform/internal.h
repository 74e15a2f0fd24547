// Platform internals shared between the platform's own services; never included by
// program code.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "console.h"

namespace platform {

// Keeps the one-line report of a platform stop for LastStopReport (console.cpp).
void RecordStopReport(std::string_view line);

// Set by the graphics service while a window may be open; ExitProgram calls it
// after the terminal restore so that every end closes the window (console.cpp
// defines it, graphics.cpp sets it).
extern void (*GraphicsShutdown)();

// ---- The screen model (console.cpp) -------------------------------------------

// The one 80 x 25 screen of the program. Cursor and colours as DOS keeps them.
struct ScreenModel {
    ScreenCell Cells[ScreenRows][ScreenColumns];
    int CursorX;          // 1..80
    int CursorY;          // 1..25
    std::uint8_t Attr;    // current colours: foreground | background << 4
    bool Changed;         // set by every change of cells or cursor since the last present
    bool Cleared;         // the program has cleared the screen at least once
};
extern ScreenModel Screen;

// The setup given to StartConsole (or the test setup).
const ConsoleSetup& CurrentSetup();
// True in the in-memory test state (StartConsoleForTests).
bool ConsoleInTestMode();
// A break request (Ctrl-C with BreakMode::On) has come in: it is acted on at the
// next key read or screen write.
void NoteBreakRequest();
// Acts on a pending break: writes "^C" and a line end, then ExitProgram(255).
// Does nothing when no break is pending or the break is off.
void ActOnPendingBreak();

// ---- Code page 437 (termglyphs.cpp) -------------------------------------------

// Unicode code point of each code page 437 byte; 0 shows as a blank.
extern const std::uint16_t Cp437Unicode[256];
// Writes the UTF-8 form of the byte's glyph to out (room for 3 bytes); returns its length.
int Cp437ToUtf8(std::uint8_t byte, char* out);
// The code page 437 byte 128..255 of a code point, or -1 when it has none there.
int UnicodeToCp437High(std::uint32_t codePoint);

// ---- The terminal (terminal.cpp) ------------------------------------------------

// Records the start modes, installs the signal handlers, puts the keyboard into raw
// mode when standard input is a terminal. Returns 0 or an errno.
int TerminalStart(const ConsoleSetup& setup);
// Puts the terminal back as it was at start: modes, default colours, visible
// cursor, the cursor below the last shown line. Safe to call more than once.
void TerminalRestore();
// Test state of the presenter: output into an in-memory buffer, a terminal of
// 80 x 25 with 16 colours, nothing shown yet.
void TerminalStartForTests();
// Sends the difference between Screen and what the terminal shows.
void TerminalPresent();
// Ordinary text output at the terminal's cursor: before the first clear of a
// screen program (in the given colours, line ends as CR LF), and the line output of a
// program without the screen (lineMode: no colours, CR, LF and tab pass as they are,
// line ends as LF).
void TerminalFlowText(std::string_view cp437, std::uint8_t attr, bool lineMode);
void TerminalFlowLineEnd(bool lineMode);
// Reads key input bytes. waitMs < 0 waits without limit. Returns the count read,
// 0 at the end of input, -1 when nothing came within the wait, -2 when a break or a
// resize woke the wait.
int TerminalReadInput(std::uint8_t* buffer, std::size_t size, int waitMs);
// True (once) when a SIGINT break has come in since the last call.
bool TerminalTakeBreak();

// ---- The keyboard (keyboard.cpp) -------------------------------------------------

// Empties the scripted queue and the decoder's buffers (StartConsoleForTests).
void KeyboardResetForTests();

}  // namespace platform
