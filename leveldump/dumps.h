// Level lump dumps: the ten lumps after a level's marker written as labelled text
// files into "dump", and the eight record lumps kept in memory for the overview.
#pragma once

#include <cstdint>

#include "wad.h"

namespace leveldump {

// The eight record lumps, in directory order after the marker.
enum class RecordLump : std::uint8_t { Things, Linedefs, Sidedefs, Vertexes, Segs, Subsectors, Nodes, Sectors };
constexpr int RecordLumpCount = 8;

// Bytes per record of each record lump, indexed by RecordLump.
constexpr std::uint32_t RecordSizes[RecordLumpCount] = {10, 14, 30, 4, 12, 4, 28, 26};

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

// Records decoded from a table (fields little-endian, in record order).
struct MapThing {
    std::int16_t X, Y;      // map position
    std::int16_t Angle;     // facing, degrees
    std::int16_t Type;      // thing type; the overview pixel's colour
    std::int16_t Options;   // skill and flag bits
};
struct MapLinedef {
    std::uint16_t A, B;          // vertex numbers of the two ends
    std::uint16_t Flags;         // flag bits; the overview line's colour
    std::int16_t Special, Tag;   // action and sector tag
    std::int16_t BottomSidedef;  // printed as PSDB
    std::int16_t TopSidedef;     // printed as PSDT; -1 for none
};
struct MapVertex {
    std::int16_t X, Y;
};
MapThing ThingAt(const LevelTables& level, std::uint32_t index);
MapLinedef LinedefAt(const LevelTables& level, std::uint32_t index);
MapVertex VertexAt(const LevelTables& level, std::uint32_t index);

// The printable form of an 8-byte name field: up to the first NUL, at most 8 characters.
struct NameText {
    char Text[9];
};
NameText NameTextOf(const std::uint8_t* field);

// The bytes of the lump the file holds: the lump size, but no more than the file
// holds behind the offset; 0 for a negative offset or size, or an offset past the file.
std::int64_t HeldLumpBytes(const LumpEntry& entry, std::int64_t fileSize);

// The dumps, in the order the run calls them. Each opens the WAD file for itself and
// writes one file in "dump". The record dumps call AbortWithMessage("Out of Memory")
// when their table's storage cannot be had.
void DumpThings(LumpEntry entry);
void DumpLinedefs(LumpEntry entry);
void DumpSidedefs(LumpEntry entry);
void DumpVertexes(LumpEntry entry);
void DumpSegs(LumpEntry entry);
void DumpSubsectors(LumpEntry entry);
void DumpNodes(LumpEntry entry);
void DumpSectors(LumpEntry entry);
void DumpReject(LumpEntry entry);
void DumpBlockmap(LumpEntry entry);
// The common procedure of the eight record dumps.
void DumpRecords(LumpEntry entry, RecordLump lump);

// Frees the tables of an earlier run in this process and empties them (a run in a
// test or fuzz loop; the program itself never frees them).
void ReleaseLevelTables();

}  // namespace leveldump
