// Level lump dumps: the ten lumps after a level's marker written as labelled text
// files into "dump", and the eight record lumps kept in memory for the overview.
#pragma once

#include <cstddef>
#include <cstdint>

#include "records.h"
#include "wad.h"

namespace leveldump {

// One record lump in memory.
struct RecordTable {
    std::uint8_t* Storage;  // the records as they lie in the file, element k at byte k * record size
    std::uint32_t Count;    // whole records held
};

// The level in memory, one table per record lump, indexed by RecordLump.
struct LevelTables {
    RecordTable Tables[RecordLumpCount];
};

// The blockmap lump, held whole as words.
struct BlockmapTable {
    std::uint16_t* Words;
    std::uint32_t Count;  // words read
};

// Filled by the dumps; they live until the program ends.
extern LevelTables Level;
extern BlockmapTable BlockmapWords;

// The bytes of record index of a table.
inline const std::uint8_t* RecordAt(const LevelTables& level, RecordLump lump, std::uint32_t index) {
    return level.Tables[static_cast<int>(lump)].Storage + std::size_t{index} * RecordSizes[static_cast<int>(lump)];
}

// Records of a table decoded (fields little-endian, offsets as records.h lays them
// out); inline, as the overview decodes every linedef and its two vertexes.
inline MapThing ThingAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, RecordLump::Things, index);
    return MapThing{Signed16(r + offsetof(MapThing, X)), Signed16(r + offsetof(MapThing, Y)),
                    Signed16(r + offsetof(MapThing, Angle)), Signed16(r + offsetof(MapThing, Type)),
                    Signed16(r + offsetof(MapThing, Options))};
}

inline MapLinedef LinedefAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, RecordLump::Linedefs, index);
    return MapLinedef{Word16(r + offsetof(MapLinedef, A)),
                      Word16(r + offsetof(MapLinedef, B)),
                      Word16(r + offsetof(MapLinedef, Flags)),
                      Signed16(r + offsetof(MapLinedef, Special)),
                      Signed16(r + offsetof(MapLinedef, Tag)),
                      Signed16(r + offsetof(MapLinedef, BottomSidedef)),
                      Signed16(r + offsetof(MapLinedef, TopSidedef))};
}

inline MapVertex VertexAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, RecordLump::Vertexes, index);
    return MapVertex{Signed16(r + offsetof(MapVertex, X)), Signed16(r + offsetof(MapVertex, Y))};
}

// Bounds on one run, whatever the WAD. Far above any real level (real record lumps
// hold some tens of thousands of records, and 16-bit record numbers reach 65,536;
// freedoom1's E1M5 writes the largest blockm.lev of freedoom1 and freedoom2, 4.4 MB),
// they keep a crafted WAD under about 1 GiB of memory and of output: the eight tables
// hold at most 128 MiB, the dump files at most some 600 MiB. A cut is said in one
// comment line at the end of the file and one line on the error stream.
constexpr std::uint32_t RecordLimit = 1u << 20;            // records of one lump read, printed and held
constexpr std::uint32_t BlockmapWordLimit = 1u << 20;      // blockmap words read and held
constexpr std::uint64_t BlockmapTextLimit = 64ull << 20;   // bytes of blockm.lev before its lines are cut
// The most bytes the dump file of lump position 0..9 (lump order) can hold under these limits.
std::uint64_t DumpFileLimit(int position);

// The bytes of the lump the file holds: the lump size, but no more than the file
// holds behind the offset; 0 for a negative offset or size, or an offset past the file.
std::int64_t HeldLumpBytes(const LumpEntry& entry, std::int64_t fileSize);

// The dumps, in the order the run calls them: the eight record lumps in RecordLump
// order, the reject lump, the blockmap. Each opens the WAD file for itself and
// writes one file in "dump". The record dumps call AbortWithMessage("Out of Memory")
// when their table's storage cannot be had.
void DumpRecords(LumpEntry entry, RecordLump lump);
void DumpReject(LumpEntry entry);
void DumpBlockmap(LumpEntry entry);

// Frees the tables of an earlier run in this process and empties them (a run in a
// test or fuzz loop; the program itself never frees them).
void ReleaseLevelTables();

}  // namespace leveldump
