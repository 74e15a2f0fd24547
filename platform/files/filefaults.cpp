// SPDX-License-Identifier: GPL-2.0-or-later
// The fault switch of the file operations (filefaults.h).
#include "files/filefaults.h"

#include <array>
#include <cstddef>

namespace platform {
namespace {

constexpr std::size_t OperationKinds = static_cast<std::size_t>(FileOperation::Run) + 1;

// One pending fault of a kind and the number of operations of that kind so far.
struct FaultEntry {
    bool Pending;  // a fault waits for its operation
    int Code;      // the code the faulted operation returns
    int Skip;      // operations of the kind still to let through before the fault
    int Count;     // operations of the kind run since the last ClearFileFaults
};

struct FaultState {
    std::array<FaultEntry, OperationKinds> Entries;
    bool NameSeedFixed;              // tests: every CreateNewFile draws from NameSeed
    unsigned long long NameSeed;
};
FaultState Faults{};

}  // namespace

int TakeFileFault(FileOperation operation) {
    FaultEntry& fault = Faults.Entries[static_cast<std::size_t>(operation)];
    ++fault.Count;
    if (!fault.Pending) return 0;
    if (fault.Skip > 0) {
        --fault.Skip;
        return 0;
    }
    fault.Pending = false;
    return fault.Code;
}

void FailNextFileOperation(FileOperation operation, int code, int skip) {
    FaultEntry& fault = Faults.Entries[static_cast<std::size_t>(operation)];
    fault.Pending = code != 0;
    fault.Code = code;
    fault.Skip = skip < 0 ? 0 : skip;
}

// Clears every pending fault and starts the counts again from 0.
void ClearFileFaults() {
    for (FaultEntry& fault : Faults.Entries) fault = FaultEntry{false, 0, 0, 0};
    Faults.NameSeedFixed = false;
}

void FixNewFileNameSeedForTests(unsigned long long seed) {
    Faults.NameSeedFixed = true;
    Faults.NameSeed = seed;
}

bool FixedNewFileNameSeed(unsigned long long& seed) {
    if (Faults.NameSeedFixed) seed = Faults.NameSeed;
    return Faults.NameSeedFixed;
}

int FileOperationCount(FileOperation operation) {
    return Faults.Entries[static_cast<std::size_t>(operation)].Count;
}

}  // namespace platform
