// SPDX-License-Identifier: GPL-2.0-or-later
// The setup store QUOMEL.CFG (20 setup records, no header) and the program state
// that works on it: the active setup and the slot last loaded or saved. The store
// only reads and writes the file; the screens that show it are in slotscreens.h.
#pragma once

#include "files.h"
#include "setuprecord.h"

namespace setupmgr {

constexpr int SlotCount = 20;

// The setup manager's state, alive for the whole run.
struct SetupState {
    SetupRecord ActiveSetup;  // the setup shown and edited
    int CurrentSlot;          // slot last loaded or saved, 1..20; 1 at start-up
};
extern SetupState Setup;

// The default setup, every byte behind its texts zero.
void NewSetup(SetupRecord& setup);
// Reads the record of slot 1..20 into setup, exactly as it stands. False, with setup
// untouched, only when the store is truly missing (found neither by the directory
// search nor by opening it).
bool ReadSetup(SetupRecord& setup, int slot);
// Writes a new store of 20 default records, leaving the defaults in setup, and
// returns true; false (setup then undefined) when a store appeared meanwhile, which
// is kept as it is.
bool CreateStore(SetupRecord& setup);
// Writes the record over slot 1..20; the other slots and the bytes behind stay.
void SaveSetup(const SetupRecord& setup, int slot);
// A walk over the store's slots (the slot list, which shows each slot as it is
// read): the existing store opened, records read, the store closed. Each failure
// ends the program through the I/O error stop.
void OpenStore(platform::FileHandle& file);
void ReadRecord(platform::FileHandle& file, int slot, SetupRecord& setup);
void CloseStore(platform::FileHandle& file);

}  // namespace setupmgr
