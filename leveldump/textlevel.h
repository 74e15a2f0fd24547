// SPDX-License-Identifier: GPL-2.0-or-later
// A level in the text format (UDMF, TEXTMAP right behind the marker): its TEXTMAP
// written as dump/textmap.txt as it is, no .lev file (those of an earlier run go at
// the start, outputs.h); the text is kept for the drawing (drawing.h), which is made
// from its vertex, linedef and thing blocks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "dumps.h"
#include "outputs.h"

namespace leveldump {

// The most TEXTMAP bytes read, written and parsed: some ten times the largest real
// levels'. A longer lump's textmap.txt ends there with one comment line saying so.
constexpr std::uint64_t TextmapLimit = 256ull << 20;
// The most bytes textmap.txt can hold.
constexpr std::uint64_t TextmapFileBound = TextmapLimit + CutLineRoom;

// The TEXTMAP text the dump read, kept for the drawing.
struct HeldTextmap {
    char* Text;        // platform memory; nullptr for none
    std::size_t Size;  // bytes of Text
    bool CutAtLimit;   // the lump is longer than TextmapLimit: Text is its first part
};
extern HeldTextmap Textmap;
// Gives the text back; Textmap is empty again.
void ReleaseTextmap();

// Writes textmap.txt (TextmapFileName) from the TEXTMAP lump's entry, reading the WAD
// file wadName, and keeps the text read in Textmap. Says on the error stream where it
// is cut. OutOfMemory, after closing what it opened, when memory for the text cannot be
// had; Broken after a break request (the file is removed, Textmap holds what was read).
DumpEnd DumpTextLevel(const char* wadName, LumpEntry entry);

// A line on the error stream about textmap.txt: "dump/textmap.txt: text".
void ReportTextmap(const char* text);

// The blocks of each kind a level's TEXTMAP holds (the level list's figures).
struct TextLevelCounts {
    std::uint32_t Things;
    std::uint32_t Linedefs;
    std::uint32_t Sectors;
};
// Counts them from the TEXTMAP lump's entry, reading the WAD file wadName (up to
// TextmapLimit bytes, as the dump). False when memory for the text cannot be had.
bool CountTextLevel(const char* wadName, LumpEntry entry, TextLevelCounts& counts);

}  // namespace leveldump
