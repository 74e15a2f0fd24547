// SPDX-License-Identifier: GPL-2.0-or-later
// The setup store QUOMEL.CFG: 20 setup records of 142 bytes back to back, no
// header, in the current directory. The store is opened for each operation and
// closed at its end, never held open while the user is asked something. Every
// failure other than a missing store at load time ends the program with the
// I/O error stop.
#include "store.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "console.h"
#include "directory.h"
#include "files.h"

namespace setupmgr {

SetupState Setup{};

namespace {

constexpr std::string_view StoreName = "QUOMEL.CFG";
// The store is first written into a new file of its own in the same directory and
// renamed into place once complete, so a creation that fails part way (a full disk)
// leaves no partial store behind for the next start to read. The file is made new
// under a name no entry holds yet (QUOMEL-XXXXXX.$$$), so no file of the user's and
// no link is ever written through, and two programs starting at once each build
// their own.
constexpr std::string_view StoreBuildPrefix = "QUOMEL-";
constexpr std::string_view StoreBuildSuffix = ".$$$";

constexpr std::size_t RecordSize = sizeof(SetupRecord);

// Ends the program after a failed step of the creation: the half-written
// temporary file is closed and removed first (their own failures do not matter
// now), then the stop reports the code on the store's name.
[[noreturn]] void AbandonCreation(platform::FileHandle& file, int code) {
    if (file.Descriptor >= 0) platform::CloseFile(file);
    if (file.Name[0] != '\0') platform::DeleteFile(file.Name);
    platform::IoErrorStop(code, StoreName);
}

}  // namespace

bool CreateStore(SetupRecord& setup) {
    platform::FileHandle file{};
    file.Descriptor = -1;
    int code = platform::CreateNewFile(file, StoreBuildPrefix, StoreBuildSuffix);
    if (code != 0) AbandonCreation(file, code);

    NewSetup(setup);
    // Slots 2 to 20 first, then slot 1.
    for (int slot = 2; slot <= SlotCount + 1; ++slot) {
        const int record = (slot <= SlotCount ? slot : 1) - 1;
        code = platform::SeekRecord(file, record, RecordSize);
        if (code == 0) code = platform::WriteBytes(file, &setup, RecordSize);
        if (code != 0) AbandonCreation(file, code);
    }
    code = platform::CloseFile(file);
    file.Descriptor = -1;  // closed or not, the handle is not to be closed again
    if (code != 0) AbandonCreation(file, code);
    // A store that another QUOMEL made meanwhile (two first starts at once) is never
    // replaced: it may hold a save already. This one is dropped and that one used.
    code = platform::RenameFileNoReplace(file.Name, StoreName);
    if (code == EEXIST) {
        // The name is held: by a store another QUOMEL made meanwhile, or by something
        // no store can be (a directory), which makes this creation fail.
        platform::FileHandle other{};
        const int opened = platform::OpenFile(other, StoreName, platform::FileAccess::ReadWrite);
        if (opened != 0) AbandonCreation(file, opened);
        platform::CloseFile(other);
        platform::IoCheck(platform::DeleteFile(file.Name), file.Name);
        return false;
    }
    if (code != 0) AbandonCreation(file, code);
    return true;
}

void OpenStore(platform::FileHandle& file) {
    platform::IoCheck(platform::OpenFile(file, StoreName, platform::FileAccess::ReadWrite), StoreName);
}

void CloseStore(platform::FileHandle& file) { platform::IoCheck(platform::CloseFile(file), StoreName); }

void ReadRecord(platform::FileHandle& file, int slot, SetupRecord& setup) {
    platform::IoCheck(platform::SeekRecord(file, slot - 1, RecordSize), StoreName);
    platform::IoCheck(platform::ReadBytes(file, &setup, RecordSize), StoreName);
}

void NewSetup(SetupRecord& setup) {
    // The bytes behind each text are zero, as in a newly created store.
    std::memset(&setup, 0, sizeof setup);
    setup.Description.Assign("<New Configuration>");
    setup.ComPort = 2;
    setup.Skill = 3;
    setup.Connection = AnswerCall;
    setup.DialNumber.Clear();
    setup.GameType = Cooperative;
    setup.Monsters = NormalMonsters;
    setup.Episode = 1;
    setup.StartLevel = 1;
    setup.SaveSlot = 0;
    setup.GameConfig.Assign("DEFAULT.CFG");
    setup.ExtraArgs.Clear();
    setup.SerialDriver.Assign("SERSETUP.EXE");
}

bool ReadSetup(SetupRecord& setup, int slot) {
    platform::FileHandle file{};
    if (platform::FileExists(StoreName)) {
        OpenStore(file);
    } else {
        // The search also says "no" when the directory cannot be read. Before a new
        // store is made, which would replace the one that is there with defaults, the
        // store is looked for by opening it: only a store that is truly missing is made.
        // A directory of the name is no file either: the creation says so, then fails.
        const int code = platform::OpenFile(file, StoreName, platform::FileAccess::ReadWrite);
        if (code == platform::ErrorFileNotFound || code == EISDIR) return false;
        platform::IoCheck(code, StoreName);
    }
    // The record is taken exactly as read: nothing is checked or repaired.
    ReadRecord(file, slot, setup);
    CloseStore(file);
    return true;
}

void SaveSetup(const SetupRecord& setup, int slot) {
    // Only the one record's bytes are written; the other slots and any bytes
    // behind slot 20 stay as they are.
    platform::FileHandle file{};
    OpenStore(file);
    platform::IoCheck(platform::SeekRecord(file, slot - 1, RecordSize), StoreName);
    platform::IoCheck(platform::WriteBytes(file, &setup, RecordSize), StoreName);
    CloseStore(file);
}

}  // namespace setupmgr
