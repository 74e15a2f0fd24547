// The link settings: the modem menu's summary block and the screens behind its
// letters (COM port, serial driver, connection, extra parameters), and the main
// menu's description editor.
#pragma once

#include "setuprecord.h"

namespace setupmgr {

void ShowModemSummary(const SetupRecord& setup);
void PickComPort(SetupRecord& setup);
void EditSerialDriver(SetupRecord& setup);
void PickConnection(SetupRecord& setup);
void EditExtraArgs(SetupRecord& setup);
void EditDescription(SetupRecord& setup);

}  // namespace setupmgr
