// SPDX-License-Identifier: GPL-2.0-or-later
// The fault switch: makes chosen file operations fail with a chosen code, so that
// tests reach every error path of the programs; the file operations, the directory
// search and the program run ask it first.
#pragma once

#include "private.h"

#include <cstdint>

namespace platform {

// Read covers ReadBytes and ReadSome; Seek covers SeekFile, SeekRecord, FilePosition
// and FileSize; Search covers FindFirst and FindNext (directory.h); Run covers
// RunProgram (programrun.h). A faulted Close still releases the descriptor, as a
// close that fails on the system does.
enum class FileOperation : std::uint8_t {
    Open, Create, Append, Read, Write, Seek, Close, Delete, Rename, MakeDirectory, Search,
    Run,
};
// Makes an operation of the kind fail with code: the first one when skip is 0,
// the one after skip successful ones otherwise. One pending fault per kind.
void FailNextFileOperation(FileOperation operation, int code, int skip = 0);
void ClearFileFaults();  // drops every pending fault and starts the counts again from 0 (and frees the name draw)
// How many operations of the kind have run (for fault runs that fail each in turn).
int FileOperationCount(FileOperation operation);


// Counts an operation of the kind and answers whether the fault switch fails it:
// 0 to go ahead, else the code to return without doing anything. Called first by
// every file operation (files.cpp), by the directory search and by the program run.
int TakeFileFault(FileOperation operation);

// Tests: from now until ClearFileFaults, every CreateNewFile draws the same names in
// the same order, those of this seed, so that a test can plant an entry where the
// first draw falls and see the next one taken.
void FixNewFileNameSeedForTests(unsigned long long seed);
// The seed CreateNewFile draws from: true, with the fixed seed, after
// FixNewFileNameSeedForTests; false (draw from the time and process) otherwise.
bool FixedNewFileNameSeed(unsigned long long& seed);

}  // namespace platform
