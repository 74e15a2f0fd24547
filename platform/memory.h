// SPDX-License-Identifier: GPL-2.0-or-later
// Memory: the DOS heap allocation with a failure indication, used by the level
// dumper's tables. Tests can make the next allocation fail.
#pragma once

#include <cstddef>

namespace platform {

// Called by the level dumper for each table's storage. Returns nullptr when the
// block cannot be had. Blocks live until the program ends.
void* AllocateBlock(std::size_t bytes);

// Gives a block back (nullptr is harmless). The program keeps its blocks to the end;
// a test or fuzz loop that runs the level dumper again frees the earlier run's blocks.
void ReleaseBlock(void* block);

// Tests: the allocation after skip successful ones fails.
void FailNextAllocation(int skip = 0);
void ClearAllocationFaults();

}  // namespace platform
