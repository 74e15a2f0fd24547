// SPDX-License-Identifier: GPL-2.0-or-later
// Memory: block allocation with a failure indication and a fault switch for tests.
#include "memory.h"

#include <cstdlib>

namespace platform {
namespace {

struct MemoryState {
    int FailAfter;  // successful allocations left before the one that fails; -1: none pending
};
MemoryState Memory{-1};

}  // namespace

void* AllocateBlock(std::size_t bytes) {
    if (Memory.FailAfter == 0) {
        Memory.FailAfter = -1;
        return nullptr;
    }
    if (Memory.FailAfter > 0) --Memory.FailAfter;
    // One byte at least, so a zero-sized table still has an address of its own.
    return std::malloc(bytes ? bytes : 1);
}

void ReleaseBlock(void* block) { std::free(block); }

void FailNextAllocation(int skip) { Memory.FailAfter = skip < 0 ? 0 : skip; }
void ClearAllocationFaults() { Memory.FailAfter = -1; }

}  // namespace platform
