// SPDX-License-Identifier: GPL-2.0-or-later
// Keyboard: the DOS key buffer, one 8-bit code a read (an extended key gives 0, then
// its scan code), fed by the terminal, by standard input, or by a test script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "countedtext.h"

namespace platform {

// Codes of the ordinary keys the programs act on.
enum KeyCode : std::uint8_t {
    KeyExtended = 0,  // an extended key: its scan code is the next code
    KeyCtrlC = 3,     // Ctrl-C and Ctrl-Break; a key only with the break off
    KeyBackspace = 8,
    KeyEnter = 13,
    KeyEscape = 27,
};

// Scan codes of the extended keys (read after a 0).
enum ScanCode : std::uint8_t {
    ScanF1 = 59,  // F1..F10 are 59..68
    ScanHome = 71,
    ScanUp = 72,
    ScanPageUp = 73,
    ScanLeft = 75,
    ScanRight = 77,
    ScanEnd = 79,
    ScanDown = 80,
    ScanPageDown = 81,
    ScanInsert = 82,
    ScanDelete = 83,
    ScanF11 = 133,
    ScanF12 = 134,
};

// Waits for a key and returns its code. Presents the screen before it waits. With
// the break on, a pending break ends the program here ("^C", exit 255). At the end
// of the input: exit 255, or KeyEnter for EndOfInput::ActsAsKey (console.h).
std::uint8_t ReadKey();
// True when a key code is waiting (the scan code after a 0 counts). Never waits
// longer than the lone-ESC delay.
bool KeyPressed();
// Reads and drops key codes while one is waiting.
void FlushKeys();

// ---- Test support -------------------------------------------------------------

// Appends key codes to the scripted queue (after StartConsoleForTests). Extended
// keys are written as two codes: "\0H" is Up. A read from an empty queue prints
// the screen and fails the test at once; it never waits.
void ScriptKeys(std::string_view codes);
std::size_t ScriptedKeysLeft();
// Marks the end of the scripted input behind the keys queued so far: a read past
// them meets the end of input (exit 255, or code 13 with EndOfInput::ActsAsKey)
// instead of failing the test.
void ScriptEndOfInput();

// ---- Line input ------------------------------------------------------------

// Console line input at the cursor (the DOS line entry): printable characters
// are echoed in the current colours, Backspace takes the last one back, Enter ends
// the entry and moves to the start of the next line. At most 255 characters are
// taken. Typed characters outside ASCII arrive as their code page 437 bytes.
void ReadLine(LineText& line);

}  // namespace platform
