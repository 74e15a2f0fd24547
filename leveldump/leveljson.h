// SPDX-License-Identifier: GPL-2.0-or-later
// level.json: the level's records, its stats and its problems as JSON, written
// beside the dumps for every format; the level page (overview.html) holds the same
// records as columns. Written through RapidJSON's Writer, which does every escape.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dumptext.h"
#include "leveldata.h"

namespace leveldump {

// The most bytes of a name written: its bytes past that are left out (no texture or
// flat name comes near it; DOOM's hold 8).
constexpr std::size_t JsonNameLimit = 255;
// Past this many bytes the record arrays end early: the rest of each is left out, and a
// problem of kind "cut" says so. Far above any real level (freedoom's largest writes
// some 3 MB); it keeps a crafted WAD's file bounded.
constexpr std::uint64_t LevelJsonTextLimit = 512ull << 20;
// The most bytes one record, one problem, or the text around the arrays takes.
constexpr std::size_t JsonRecordRoom = 256 + 3 * 6 * JsonNameLimit;
constexpr std::size_t JsonFrameRoom = 4096 + 6 * 2 * 256;
// The most bytes level.json can hold (the WAD path and level name at up to 256 bytes).
constexpr std::uint64_t LevelJsonBound =
    LevelJsonTextLimit + JsonFrameRoom + 5 * JsonRecordRoom + std::uint64_t{ProblemLimit + 2} * JsonRecordRoom;

// What the level's JSON is made of: the level, its stats and problems, the names.
struct LevelJsonInput {
    const LevelData* Level;
    const LevelStats* Stats;
    const ProblemList* Problems;
    const char* WadName;
    const char* LevelName;
};

// What level.json's writer took: the records of each kind (indexed by DataKind), all
// of them unless the arrays were cut at LevelJsonTextLimit.
struct LevelJsonWritten {
    bool Cut;
    std::uint32_t Kept[DataKindCount];
};

// Writes the level's JSON into an open dump file.
LevelJsonWritten WriteLevelJsonText(DumpFile& file, const LevelJsonInput& input);

// The same level for the level page's script element, its arrays as columns: each
// array an object of the fields, each field the array of its values in record order
// ("linedefs": {"v1": [...], "v2": [...], ...}), the records level.json took. Every "<"
// is written \u003c, so that no "</script>" or "<!--" can stand in it.
void WriteLevelColumnsText(DumpFile& file, const LevelJsonInput& input, const LevelJsonWritten& written);

// Writes the radius of every thing type of ThingKinds as one JSON object, the type
// (as text) to its radius: {"1":16,...}.
void WriteThingRadiiText(DumpFile& file);

// Writes dump/level.json with the dumps' rules: a file that cannot be written is
// reported (the run's status says so), and a write that fails removes it.
LevelJsonWritten WriteLevelJson(const LevelJsonInput& input);

}  // namespace leveldump
