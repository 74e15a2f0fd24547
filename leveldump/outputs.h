// SPDX-License-Identifier: GPL-2.0-or-later
// The files a run writes into the dump directory, and the one rule every one of them
// follows, whichever it is:
//   - At the start of the dumps, every output of an earlier run goes: a run that ends
//     early (a break, "Out of Memory", a kill) leaves this level's finished files
//     only, never a mix of two levels.
//   - Each output is then written as a new file in place of the old one, never
//     through a link nor into an old file: where the old one cannot be removed (a
//     read-only file, a read-only dump directory), the file is not written and the
//     cause is reported, as is an old output that this run does not write and cannot
//     remove.
//   - Where the dump directory cannot be made, that is reported once, and no output
//     is written.
// A new output is one more row of OutputFiles; its writer creates it through
// CreateDump (dumptext.h) or, for a file the platform writes, after DumpDirectoryUsable.
#pragma once

#include <cstdint>

namespace leveldump {

// The levels an output is written for.
enum class WrittenFor : std::uint8_t {
    EveryLevel,
    RecordLevels,  // a DOOM- or Hexen-format level (record lumps)
    TextLevels,    // a text-format level (TEXTMAP)
};

struct OutputFile {
    const char* FileName;  // in the dump directory
    WrittenFor For;
};

constexpr const char* TextmapFileName = "textmap.txt";
constexpr const char* PictureFileName = "overview.png";
constexpr const char* SvgFileName = "overview.svg";
constexpr const char* LevelJsonFileName = "level.json";
constexpr const char* LevelPageFileName = "overview.html";
constexpr const char* FloorMapFileName = "map.png";

// Every output besides the ten dump files of DumpFiles (dumps.h), which a record
// level's run writes.
constexpr OutputFile OutputFiles[] = {
    {TextmapFileName, WrittenFor::TextLevels},
    {PictureFileName, WrittenFor::EveryLevel},
    {SvgFileName, WrittenFor::EveryLevel},
    {LevelJsonFileName, WrittenFor::EveryLevel},
    {LevelPageFileName, WrittenFor::EveryLevel},
    {FloorMapFileName, WrittenFor::EveryLevel},
};

// Removes every output of an earlier run from the dump directory (those that are
// there), for a run of a text-format level or not. An output the run does not write
// and cannot remove is reported (the run's status then says so); one it writes is
// reported by its writer.
void RemoveEarlierOutputs(bool textLevel);
// An output this run was to write and does not (map.png of a level it cannot paint):
// an old one that could not be removed at the start is tried again, and reported.
void ForgoOutput(const char* fileName);

}  // namespace leveldump
