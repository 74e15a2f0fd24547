// The link settings: the modem menu's summary block, the screens behind its
// letters, and the main menu's description editor. The three editors share one
// shape: show the value, ask "(y/N)", and on Yes read a line at ": ".
#include "modemscreens.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console.h"
#include "directory.h"
#include "widgets.h"

namespace setupmgr {

namespace {

using platform::WriteLineEnd;
using platform::WriteText;

// Summary texts of the connection types; DialOut's is followed by the number.
constexpr std::array<std::string_view, 4> ConnectionSummaries = {
    "Null Modem", "Answer Call", "Call ", "Pre-Existing Connect",
};
constexpr std::array<std::string_view, 4> ConnectionLines = {
    "A. Null Modem", "B. Answer Call", "C. Dial a Number", "D. Already Connected",
};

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

void ShowModemSummary(const SetupRecord& setup) {
    WriteText("C. Communications Port: ");
    platform::WriteNumber(setup.ComPort);
    WriteLineEnd();
    WriteText("S. DOOM Serial Driver : ");
    WriteLine(setup.SerialDriver.View());
    WriteText("E. Extra Parameters   : ");
    WriteLine(setup.ExtraArgs.Empty() ? std::string_view("<none>") : setup.ExtraArgs.View());
    WriteText("T. Connection Type    : ");
    // A value outside the table shows the label with nothing after it.
    if (setup.Connection >= NullModem && setup.Connection <= AlreadyConnected) {
        WriteText(ConnectionSummaries[static_cast<std::size_t>(setup.Connection)]);
        if (setup.Connection == DialOut) WriteText(setup.DialNumber.View());
    }
    WriteLineEnd();
    WriteLineEnd();
    WriteLine("Q. Quit to Main Menu");
    WriteLineEnd();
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
    // Taken only when a file of the name as typed is found, then cut to the
    // field's 12 characters; no confirmation, no message. An empty entry names no
    // file.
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
    platform::ClearScreen();
    ShowTitle("Serial Connection Types");
    for (std::string_view line : ConnectionLines) WriteLine(line);
    WriteLineEnd();
    WriteText("Please choose a connection type: ");
    char key = PickChoice("  ABCD", 1, 1, 0, true).Key;
    // The connection is stored before the number is asked for.
    setup.Connection = static_cast<std::int8_t>(key - 'A');
    if (setup.Connection != DialOut) return;
    // The number is asked every time C is chosen; the first 20 characters of the
    // line go into the field, an empty line gives an empty number.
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
