// Memory: block allocation with a failure indication and a fault switch for tests.
#include "memory.h"

#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

namespace platform {
namespace {

struct MemoryState {
    int FailAfter;  // successful allocations left before the one that fails; -1: none pending
};
MemoryState Memory{-1};

// A block this large is filled at once by its caller (a table is read into it whole):
// its pages are made in one call instead of one fault each, which costs about 2.2 us
// a page here against 1.4 (measured: 1 MiB touched page by page 0.57 ms, populated
// 0.35 ms). Smaller blocks lie in the heap's pages anyway.
constexpr std::size_t PopulatedBlockBytes = std::size_t{64} << 10;

void Populate(void* block, std::size_t bytes) {
#ifdef MADV_POPULATE_WRITE
    const std::uintptr_t page = static_cast<std::uintptr_t>(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(block) + page - 1) / page * page;
    const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(block) + bytes) / page * page;
    // A system without it says EINVAL; the pages then come in one fault at a time, at
    // their first write.
    if (end > start) ::madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_WRITE);
#else
    (void)block;
    (void)bytes;
#endif
}

}  // namespace

void* AllocateBlock(std::size_t bytes) {
    if (Memory.FailAfter == 0) {
        Memory.FailAfter = -1;
        return nullptr;
    }
    if (Memory.FailAfter > 0) --Memory.FailAfter;
    // One byte at least, so a zero-sized table still has an address of its own.
    void* block = std::malloc(bytes ? bytes : 1);
    if (block != nullptr && bytes >= PopulatedBlockBytes) Populate(block, bytes);
    return block;
}

void ReleaseBlock(void* block) { std::free(block); }

void FailNextAllocation(int skip) { Memory.FailAfter = skip < 0 ? 0 : skip; }
void ClearAllocationFaults() { Memory.FailAfter = -1; }

}  // namespace platform
