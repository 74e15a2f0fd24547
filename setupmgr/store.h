// The setup store QUOMEL.CFG (20 setup records, no header) and the program state
// that works on it: the active setup and the slot last loaded or saved.
#pragma once

#include "setuprecord.h"

constexpr int SlotCount = 20;

// The setup manager's state, alive for the whole run.
struct SetupState {
    SetupRecord ActiveSetup;  // the setup shown and edited
    int CurrentSlot;          // slot last loaded or saved, 1..20; 1 at start-up
};
extern SetupState Setup;

void NewSetup(SetupRecord& setup);
void LoadSetup(SetupRecord& setup, int slot);
void SaveSetup(const SetupRecord& setup, int slot);
void ListSetups();
void PickSetupToLoad();
void PickSetupToSave();
