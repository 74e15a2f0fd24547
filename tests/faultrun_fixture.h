// SPDX-License-Identifier: GPL-2.0-or-later
// What the fault runs of the programs share: every kind of file operation, the
// error codes each is made to fail with, and the counts of a clean run, which say
// how many operations of each kind there are to fail in turn.
#pragma once

#include <array>

#include "files.h"
#include "files/filefaults.h"

namespace hangartest {

using Op = platform::FileOperation;

inline constexpr std::array<Op, 12> AllOperations = {Op::Open,  Op::Create, Op::Append, Op::Read,
                                                     Op::Write, Op::Seek,   Op::Close,  Op::Delete,
                                                     Op::Rename, Op::MakeDirectory, Op::Search, Op::Run};
static_assert(AllOperations.size() == static_cast<std::size_t>(Op::Run) + 1, "a kind of operation is missing");

// Not found, access refused, a full disk (as the call would give it), read past
// the end, disk write error.
inline constexpr std::array<int, 5> FaultCodes = {2, 13, 28, 100, 101};

inline const char* OperationName(Op op) {
    constexpr const char* names[] = {"Open", "Create", "Append", "Read",          "Write",  "Seek",
                                     "Close", "Delete", "Rename", "MakeDirectory", "Search", "Run"};
    return names[static_cast<int>(op)];
}

// How many operations of each kind have run since the fault switch was cleared.
struct OperationCounts {
    std::array<int, AllOperations.size()> Counts;
    int Of(Op op) const { return Counts[static_cast<std::size_t>(op)]; }
};
inline OperationCounts CountOperations() {
    OperationCounts counts{};
    for (Op op : AllOperations) counts.Counts[static_cast<std::size_t>(op)] = platform::FileOperationCount(op);
    return counts;
}

}  // namespace hangartest
