// SPDX-License-Identifier: GPL-2.0-or-later
// The screens of the setup store. The store itself only reads and writes; what
// the user sees of it, and the picking of a slot, is drawn here.
#include "slotscreens.h"

#include <string_view>

#include "console.h"
#include "store.h"
#include "widgets.h"

namespace setupmgr {

namespace {

// Lists the slots, puts the prompt on row 24 and lets the user mark a slot.
// Returns the slot 1..20, or 0 when the user aborted with Q.
int PickSlot(std::string_view prompt) {
    ListSetups();
    platform::WriteLineEnd();  // row 23 stays empty
    platform::WriteText(prompt);
    const PickedRow answer = PickRow(3, SlotCount, "Q");
    return answer.AbortKey != 0 ? 0 : answer.Item;
}

}  // namespace

void LoadSetup(SetupRecord& setup, int slot) {
    if (ReadSetup(setup, slot)) return;

    platform::WriteLineEnd();
    platform::WriteText("Error opening QUOMEL.CFG.  Creating with Defaults.");
    platform::WriteLineEnd();
    // Another QUOMEL started at the same time may have made the store meanwhile: its
    // record is then the one used.
    if (!CreateStore(setup) && !ReadSetup(setup, slot)) NewSetup(setup);
    platform::WriteLineEnd();
    PauseMessage("Press any key to continue....");
}

void ListSetups() {
    platform::ClearScreen();
    ShowTitle("Configuration Descriptions");

    // Each slot's line is written once its record is read, so a store cut short
    // shows the slots before the read that fails.
    platform::FileHandle file{};
    OpenStore(file);
    for (int slot = 1; slot <= SlotCount; ++slot) {
        SetupRecord record;
        ReadRecord(file, slot, record);
        platform::WriteText("   ");
        if (slot < 10) platform::WriteChar(' ');
        platform::WriteNumber(slot);
        platform::WriteText(". ");
        platform::WriteText(record.Description.View());  // a length byte above 35 shows 35
        platform::WriteLineEnd();
    }
    CloseStore(file);
}

void PickSetupToLoad() {
    const int slot = PickSlot("Pick configuration to Load (Q to abort): ");
    if (slot == 0) return;
    Setup.CurrentSlot = slot;
    LoadSetup(Setup.ActiveSetup, Setup.CurrentSlot);
}

void PickSetupToSave() {
    const int slot = PickSlot("Pick configuration to Save over (Q to abort): ");
    if (slot == 0) return;
    Setup.CurrentSlot = slot;
    SaveSetup(Setup.ActiveSetup, Setup.CurrentSlot);
}

}  // namespace setupmgr
