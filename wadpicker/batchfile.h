// SPDX-License-Identifier: GPL-2.0-or-later
// The launch batch file runsel.bat: empty when no WAD was chosen, otherwise one
// line "doom -file NAME.wad" ended by CR LF that starts the game with the WAD.
#pragma once

#include <string_view>

#include "wadlist.h"

namespace wadpicker {

constexpr std::string_view BatchFileName = "runsel.bat";
// Shown at column 3 of the prompt row when runsel.bat cannot be opened for appending; 129 is the "ü".
constexpr std::string_view WriteErrorMessage = "Schreibfehler     Bitte  \x81" "berpr\x81" "fen!";
// The same words on standard error after the screen has ended (the terminal takes UTF-8).
constexpr const char* WriteErrorLine = "Schreibfehler     Bitte  \xc3\xbc" "berpr\xc3\xbc" "fen!";

// What the batch file's writing came to.
struct BatchWrite {
    bool LineWritten;  // the line of a chosen WAD is in runsel.bat
    int AppendError;   // the code of a failed open for appending (WriteErrorMessage shown), else 0
};

// The batch line for list number n: "doom -file ", the name part as the directory
// spells it, and the extension the file has.
LineText BatchLine(const WadPickerState& state, int number);
// The WAD's name on that line, "NAME.EXT": the name part and ".wad" where that names
// the file (always on a file system that ignores case), else its own extension.
LineText BatchWadName(const WadPickerState& state, int number);
// Deletes an old runsel.bat, creates it empty and, when a WAD was chosen, appends
// the line for ChosenNumber. A failed delete, create, write or close ends the
// program through the I/O error stop; a failed append open shows WriteErrorMessage
// and leaves the file empty. Called once by the main flow after ListWads.
BatchWrite WriteBatchFile(const WadPickerState& state);

}  // namespace wadpicker
