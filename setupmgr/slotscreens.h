// SPDX-License-Identifier: GPL-2.0-or-later
// The screens of the setup store: the load with its message when the store is
// made, the list of the 20 setups and the slot picker behind the main menu's L and S.
#pragma once

#include "setuprecord.h"

namespace setupmgr {

// Reads slot 1..20 into setup. A missing store is reported on the screen where the
// cursor stands, made with 20 default setups (the defaults left in setup) and
// followed by a pause for one key.
void LoadSetup(SetupRecord& setup, int slot);
// Clears the screen and lists the descriptions of the 20 slots from row 3.
void ListSetups();
// The slot picker over the list; the slot marked becomes the current slot and is
// loaded into, or saved over from, the active setup. Q aborts and changes nothing.
void PickSetupToLoad();
void PickSetupToSave();

}  // namespace setupmgr
