// SPDX-License-Identifier: GPL-2.0-or-later
// The WAD list of the WAD picker: the frame, the numbered list lines fifteen to a
// page, the prompts at the page ends and at the list end, and the choice.
#pragma once

#include <cstdint>
#include <string_view>

#include "countedtext.h"

namespace wadpicker {

using platform::CountedText;
using platform::LineText;

constexpr int WadTableSize = 999;  // the most the 3-digit entry can choose
constexpr int WadsPerPage = 15;
// The page's rows: the title and the credit line where they always are; between
// them, from WadsPerPage, a blank row, the list lines, a blank row and the prompt
// row (which also takes the write error of runsel.bat).
constexpr int TitleRow = 2;
constexpr int CreditRow = 22;
constexpr int FirstListRow = TitleRow + 2;
constexpr int LastListRow = FirstListRow + WadsPerPage - 1;
constexpr int PromptRow = LastListRow + 2;
static_assert(PromptRow < CreditRow, "the list lines and the prompt row must fit above the credit line");
// The longest name part listed: "doom -file " (11), the name and its extension (4) must
// fit the batch line of 255 characters, or the line would name another file.
constexpr int LongestWadName = 255 - 11 - 4;

// The picker's state, alive for the whole run.
struct WadPickerState {
    CountedText<255> WadNames[WadTableSize + 1];  // name part of list number n (1..999), as the directory spells it; 0 unused
    CountedText<4> WadExtensions[WadTableSize + 1];  // its extension as found: ".wad" in any case
    std::int16_t WadNumber;   // list number of the file being listed (= files listed so far)
    std::int16_t PageRow;     // its row on the page, 1..WadsPerPage; the line goes to screen row FirstListRow + PageRow - 1
    CountedText<3> NumberTail;  // "  ]" for 1..9, " ]" for 10..99, "]" from 100 on
    std::int16_t ChosenNumber;  // the value ReadNumber last returned in ListWads
    bool WadChosen;             // true once a listed file's number was typed
};
extern WadPickerState Picker;

// The screen texts.
constexpr std::string_view TitleLine =
    "                      Namen der Wad-Files auf der Festplatte                   ";
constexpr std::string_view CreditLine =
    " Hangar Tools  wadpicker    Nummer eintippen, Return, danach runsel.bat starten ";
constexpr std::string_view PagePrompt = "Weiter mit Return";
constexpr std::string_view EndMarker = "<ENDE>                   ";
static_assert(TitleLine.size() == 79);
static_assert(CreditLine.size() == 80);

// Clears the screen in the current colours and writes the title (TitleRow) and the
// credit line (CreditRow) in white on blue, which stays set afterwards.
void DrawFrame();
// Writes the list line of state.WadNumber on its page row from column 20:
// "[", the number and NumberTail in yellow on black, a blank, then the name in a
// yellow on red bar of at least 21 columns; leaves light grey on black set.
void ShowWadEntry(const WadPickerState& state);
// True when a found name may be listed: a name part of 1..LongestWadName letters,
// digits and the DOS name characters that no DOS or Windows command interpreter
// reads specially on a batch line (_ - . + ~ # $ @ { } ' `), not starting with "-"
// (the game would take it for a switch) or "@" (the game would read the file as a
// response file of arguments), no DOS device name (platform::IsDosDeviceName: CON,
// NUL, AUX, PRN, CLOCK$, COM1 to COM9, LPT1 to LPT9 up to the first ".", in any
// case: DOS would open the device), and an
// extension of 4 characters. No such name can change what runsel.bat does;
// X~1.WAD, the short name Windows makes, is listed.
bool ListableWad(std::string_view namePart, std::string_view extension);
// Lists the WAD files of the current directory page by page and takes a number at
// every page end and at the list end; leaves WadChosen, ChosenNumber, WadNames and
// WadExtensions for WriteBatchFile.
void ListWads(WadPickerState& state);

}  // namespace wadpicker
