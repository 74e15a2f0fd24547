// A level in the text format (UDMF, TEXTMAP right behind the marker): its TEXTMAP
// written as dump/textmap.txt as it is, no .lev file (those of an earlier run are
// removed, so that dump/ holds this level's files only), and its drawing made from
// the TEXTMAP's vertex, linedef and thing blocks.
#pragma once

#include <cstdint>

#include "dumps.h"

namespace leveldump {

// The dump file of the TEXTMAP lump, in "dump".
constexpr const char* TextmapFileName = "textmap.txt";
// The most TEXTMAP bytes read, written and parsed: some ten times the largest real
// levels'. A longer lump's textmap.txt ends there with one comment line saying so.
constexpr std::uint64_t TextmapLimit = 256ull << 20;
// The most bytes textmap.txt can hold.
constexpr std::uint64_t TextmapFileBound = TextmapLimit + CutLineRoom;

// Removes the ten .lev files of an earlier run from "dump" (those that are there).
void RemoveLevelDumps();
// Removes textmap.txt of an earlier run (a level that is not in the text format).
void RemoveTextmapDump();

// Writes textmap.txt from the TEXTMAP lump's entry, reading the WAD file wadName, and
// fills Drawing from the text. Says on the error stream where the text leaves the
// grammar, where it is cut, and when it holds more blocks of a kind than the drawing
// takes (RecordLimit). False, after closing what it opened, when memory for the text
// or the drawing cannot be had.
bool DumpTextLevel(const char* wadName, LumpEntry entry);

}  // namespace leveldump
