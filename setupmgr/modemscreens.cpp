// SPDX-License-Identifier: GPL-2.0-or-later
// The link settings: the values behind the modem menu's rows, the screens behind its
// letters, and the main menu's description editor. The three editors share one
// shape: show the value, ask "(y/N)", and on Yes read a line at ": ".
#include "modemscreens.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "connections.h"
#include "console.h"
#include "directory.h"
#include "keyboard.h"
#include "widgets.h"

namespace setupmgr {

namespace {

using platform::WriteLineEnd;
using platform::WriteText;

// The pick screen's rows, in the table's order.
constexpr std::array<ItemRow, Connections.size()> ConnectionPickRows = [] {
    std::array<ItemRow, Connections.size()> rows{};
    for (std::size_t i = 0; i < Connections.size(); ++i) rows[i] = Connections[i].Pick;
    return rows;
}();

// Writes text between two double-quote characters ("" when it is empty).
void WriteQuoted(std::string_view text) {
    WriteText("\"");
    WriteText(text);
    WriteText("\"");
}

// The editors' common part behind their opening lines: the current value in
// quotes, an empty line, the question and "(y/N)". On Yes the question's line
// ends, an empty line, the line asking for the value, then ": " and the entry
// typed on that line; false, with nothing read, on No.
bool AskForEntry(std::string_view current, std::string_view question, std::string_view request, LineText& entry) {
    WriteQuoted(current);
    WriteLineEnd();
    WriteLineEnd();
    WriteText(question);
    if (!AskYesNo()) return false;
    WriteLineEnd();
    WriteLineEnd();
    WriteLine(request);
    WriteText(": ");
    platform::ReadLine(entry);
    return true;
}

}  // namespace

void WriteModemValue(char key, const SetupRecord& setup) {
    switch (key) {
        case 'C': platform::WriteNumber(setup.ComPort); break;
        case 'S': WriteText(setup.SerialDriver.View()); break;
        case 'E': WriteText(setup.ExtraArgs.Empty() ? std::string_view("<none>") : setup.ExtraArgs.View()); break;
        case 'T':
            // A value outside the table shows the label with nothing after it.
            if (const ConnectionKind* kind = FindConnection(setup.Connection)) {
                WriteText(kind->Summary);
                if (kind->TakesNumber) WriteText(setup.DialNumber.View());
            }
            break;
        default: break;
    }
}

void PickComPort(SetupRecord& setup) {
    platform::ClearScreen();
    WriteText("COM");
    platform::WriteNumber(setup.ComPort);
    WriteLine(" is currently selected");
    WriteLineEnd();
    // The prompt is 53 characters from column 1; the highlight moves over its own
    // digits in columns 44, 46, 48 and 50.
    WriteText("Please enter the COM port you wish to use (1,2,3,4): ");
    char key = PickChoice("1 2 3 4", platform::WhereX() - 10, platform::WhereY(), 0, false).Key;
    setup.ComPort = static_cast<std::int8_t>(key - '0');
}

void EditSerialDriver(SetupRecord& setup) {
    platform::ClearScreen();
    WriteText("Your current DOOM Serial Driver is: ");
    LineText entry{};
    if (!AskForEntry(setup.SerialDriver.View(), "Do you want to change it? ",
                     "Please enter a new Serial Driver Filename below (remember .EXE!)", entry))
        return;
    // A name longer than the field would be stored cut and then name no file: it
    // is refused before the file is looked for.
    static_assert(decltype(SetupRecord::SerialDriver)::Capacity == 12, "the refusal names the field's size");
    if (entry.Size() > decltype(SetupRecord::SerialDriver)::Capacity) {
        WriteLineEnd();
        WriteLine("That name is too long: the setup holds 12 characters for the driver.");
        PauseMessage(PressAnyKey);
        return;
    }
    // Taken only when a file of the name as typed is found; no confirmation, no
    // message. An empty entry names no file.
    if (!entry.Empty() && platform::FileExists(entry.View())) {
        setup.SerialDriver.Assign(entry.View());
        return;
    }
    WriteLineEnd();
    WriteText("The file ");
    WriteQuoted(entry.View());
    WriteLine(" does not exist in the current dir");
    PauseMessage(PressAnyKey);
}

void PickConnection(SetupRecord& setup) {
    const std::size_t row =
        PickFromScreen("Serial Connection Types", ConnectionPickRows, "Please choose a connection type: ");
    const ConnectionKind& kind = Connections[row];
    // The connection is stored before the number is asked for.
    setup.Connection = kind.Value;
    if (!kind.TakesNumber) return;
    // The number is asked every time the type is chosen; the first 20 characters of
    // the line go into the field, an empty line gives an empty number.
    WriteLineEnd();
    WriteText("Enter Number to Dial (Required): ");
    LineText entry{};
    platform::ReadLine(entry);
    setup.DialNumber.Assign(entry.View());
}

void EditExtraArgs(SetupRecord& setup) {
    platform::ClearScreen();
    WriteText("QUOMEL will also pass along the following parameters to ");
    WriteText(setup.SerialDriver.View());
    WriteLine(":");
    LineText entry{};
    if (!AskForEntry(setup.ExtraArgs.View(), "Do you wish to enter new extra parameters? ",
                     "Please enter the extra parameters below", entry))
        return;
    WriteLineEnd();
    WriteText("Are these parameters OK? ");
    // A confirmed empty entry clears the extra parameters.
    if (AskYesNo()) setup.ExtraArgs.Assign(entry.View());
}

void EditDescription(SetupRecord& setup) {
    platform::ClearScreen();
    WriteLine("The description this Serial DOOM Setup has is currently:");
    LineText entry{};
    if (!AskForEntry(setup.Description.View(), "Do you wish to change it? ", "Please enter a new description below",
                     entry))
        return;
    WriteLineEnd();
    // A setup never gets an empty description here: an empty entry is dropped
    // without a question.
    if (entry.Empty()) return;
    WriteText("Is this new description OK? ");
    if (AskYesNo()) setup.Description.Assign(entry.View());
}

}  // namespace setupmgr
