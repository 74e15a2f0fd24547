// SPDX-License-Identifier: GPL-2.0-or-later
// The WAD list: one pass over the directory search for "*.wad", fifteen names to a
// page, a number prompt at every page end and at the end of the list. A number
// from 1 to the count listed so far is the choice and ends the listing at once.
#include "wadlist.h"

#include "console.h"
#include "directory.h"
#include "files.h"
#include "numberentry.h"
#include "text.h"

namespace wadpicker {

WadPickerState Picker;

namespace {

constexpr int ListColumn = 20;     // the "[" of every list line
constexpr int NameColumn = 27;     // the first character of the name
constexpr int NameBarWidth = 20;   // names shorter than this are padded to it
constexpr int PromptColumn = 10;
constexpr int EntryColumn = 40;
constexpr int EntryDigits = 3;
// The name is shown up to the right edge only: a longer one would wrap into the
// rows below and over the prompt row. WadNames keeps it whole for the batch file.
constexpr int ShownNameLength = platform::ScreenColumns - NameColumn + 1;

// Letters, digits and the DOS name characters that no command interpreter reads
// specially on a batch line. Blanks, % & ^ ( ) ! < > | " ; , = and the path and
// wildcard characters are not among them, nor control bytes and bytes above 127.
constexpr std::string_view PlainNameCharacters = "_-.+~#$@{}'`";

bool NameCharacterAllowed(char c) {
    return platform::IsLetterOrDigit(c) || PlainNameCharacters.find(c) != std::string_view::npos;
}

void WritePrompt(std::string_view text) {
    platform::GotoXY(PromptColumn, PromptRow);
    platform::TextColor(platform::Yellow);  // the background stays as it is
    platform::WriteText(text);
}

}  // namespace

void DrawFrame() {
    platform::ClearScreen();
    platform::TextColor(platform::White);
    platform::TextBackground(platform::Blue);
    platform::GotoXY(1, TitleRow);
    platform::WriteText(TitleLine);
    platform::WriteLineEnd();
    platform::GotoXY(1, CreditRow);
    platform::WriteText(CreditLine);
    platform::WriteLineEnd();
}

void ShowWadEntry(const WadPickerState& state) {
    std::string_view name = state.WadNames[state.WadNumber].View();
    platform::GotoXY(ListColumn, FirstListRow + state.PageRow - 1);
    platform::TextColor(platform::Yellow);
    platform::TextBackground(platform::Black);
    platform::WriteChar('[');
    platform::WriteNumber(state.WadNumber);
    platform::WriteText(state.NumberTail.View());
    platform::TextBackground(platform::Black);
    platform::WriteChar(' ');
    platform::TextColor(platform::Yellow);
    platform::TextBackground(platform::Red);
    platform::WriteChar(' ');
    platform::WriteText(name.substr(0, ShownNameLength));
    for (int i = static_cast<int>(name.size()); i < NameBarWidth; ++i) platform::WriteChar(' ');
    platform::TextColor(platform::LightGrey);
    platform::TextBackground(platform::Black);
}

bool ListableWad(std::string_view namePart, std::string_view extension) {
    if (namePart.empty() || namePart.size() > static_cast<std::size_t>(LongestWadName)) return false;
    if (namePart[0] == '-' || namePart[0] == '@') return false;  // a switch, a response file
    for (char c : namePart)
        if (!NameCharacterAllowed(c)) return false;
    if (platform::IsDosDeviceName(namePart)) return false;  // DOS would open the device
    return extension.size() == 4;
}

void ListWads(WadPickerState& state) {
    state.WadNumber = 1;
    state.PageRow = 1;
    DrawFrame();
    platform::SearchRecord search;
    int status = platform::FindFirst("*.wad", search);
    while (status == 0) {
        LineText folder, name, extension;
        platform::SplitPath(search.Name, folder, name, extension);
        // Names that could change what runsel.bat does are passed over like
        // entries the search does not deliver.
        if (!ListableWad(name.View(), extension.View())) {
            status = platform::FindNext(search);
            continue;
        }
        // Past the table the list ends as if the directory held no more.
        if (state.WadNumber > WadTableSize) {
            platform::FindClose(search);
            break;
        }
        state.WadNames[state.WadNumber].Assign(name.View());
        state.WadExtensions[state.WadNumber].Assign(extension.View());
        if (state.WadNumber > 99)
            state.NumberTail.Assign("]");
        else if (state.WadNumber > 9)
            state.NumberTail.Assign(" ]");
        else
            state.NumberTail.Assign("  ]");
        ShowWadEntry(state);
        status = platform::FindNext(search);
        if (state.WadNumber % WadsPerPage == 0) {
            WritePrompt(PagePrompt);
            state.PageRow = 0;
            state.ChosenNumber = ReadNumber(EntryColumn, PromptRow, EntryDigits);
            if (state.ChosenNumber >= 1 && state.ChosenNumber <= state.WadNumber) {
                state.WadChosen = true;
                platform::FindClose(search);
                return;
            }
            DrawFrame();
        }
        ++state.WadNumber;
        ++state.PageRow;
    }
    WritePrompt(EndMarker);
    state.ChosenNumber = ReadNumber(EntryColumn, PromptRow, EntryDigits);
    if (state.ChosenNumber >= 1 && state.ChosenNumber <= state.WadNumber - 1) state.WadChosen = true;
}

}  // namespace wadpicker
