// SPDX-License-Identifier: GPL-2.0-or-later
// The link settings: the modem menu's rows and the screens behind its
// letters (COM port, serial driver, connection, extra parameters), and the main
// menu's description editor.
#pragma once

#include <array>

#include "setuprecord.h"
#include "widgets.h"

namespace setupmgr {

// The modem menu's rows from row 5; the settings rows show their value behind the
// label.
constexpr std::array<ItemRow, 7> ModemMenuRows = {{
    {'C', "Communications Port: "},
    {'S', "DOOM Serial Driver : "},
    {'E', "Extra Parameters   : "},
    {'T', "Connection Type    : "},
    EmptyRow,
    {'Q', "Quit to Main Menu"},
    EmptyRow,
}};

// The setting of the row with the key, as the summary shows it (nothing for Q).
void WriteModemValue(char key, const SetupRecord& setup);
void PickComPort(SetupRecord& setup);
void EditSerialDriver(SetupRecord& setup);
void PickConnection(SetupRecord& setup);
void EditExtraArgs(SetupRecord& setup);
void EditDescription(SetupRecord& setup);

}  // namespace setupmgr
