// SPDX-License-Identifier: GPL-2.0-or-later
// Level lump dumps: the ten lumps after a level's marker written as labelled text
// files into "dump", and the eight record lumps kept in memory for the overview.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dumptext.h"
#include "records.h"
#include "wad.h"

namespace leveldump {

// One record lump in memory.
struct RecordTable {
    std::uint8_t* Storage;  // the records as they lie in the file, element k at byte k * record size
    std::uint32_t Count;    // whole records held
};

// The level in memory, one table per record lump, indexed by LevelLump.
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
inline const std::uint8_t* RecordAt(const LevelTables& level, LevelLump lump, std::uint32_t index) {
    return level.Tables[static_cast<int>(lump)].Storage + std::size_t{index} * RecordSizes[static_cast<int>(lump)];
}

// Records of a table decoded (fields little-endian, offsets as records.h lays them
// out); inline, as the drawing decodes every thing, linedef and vertex (drawing.h).
inline MapThing ThingAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, LevelLump::Things, index);
    return MapThing{Signed16(r + offsetof(MapThing, X)), Signed16(r + offsetof(MapThing, Y)),
                    Signed16(r + offsetof(MapThing, Angle)), Signed16(r + offsetof(MapThing, Type)),
                    Signed16(r + offsetof(MapThing, Options))};
}

inline MapLinedef LinedefAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, LevelLump::Linedefs, index);
    return MapLinedef{Word16(r + offsetof(MapLinedef, A)),
                      Word16(r + offsetof(MapLinedef, B)),
                      Word16(r + offsetof(MapLinedef, Flags)),
                      Signed16(r + offsetof(MapLinedef, Special)),
                      Signed16(r + offsetof(MapLinedef, Tag)),
                      Signed16(r + offsetof(MapLinedef, BottomSidedef)),
                      Signed16(r + offsetof(MapLinedef, TopSidedef))};
}

inline MapVertex VertexAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, LevelLump::Vertexes, index);
    return MapVertex{Signed16(r + offsetof(MapVertex, X)), Signed16(r + offsetof(MapVertex, Y))};
}

// The sector a sidedef faces (the record's last field, which the dump labels "??").
inline std::uint16_t SidedefSectorAt(const LevelTables& level, std::uint32_t index) {
    return Word16(RecordAt(level, LevelLump::Sidedefs, index) + offsetof(MapSidedef, Unknown));
}

inline MapSector SectorAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, LevelLump::Sectors, index);
    MapSector sector{Signed16(r + offsetof(MapSector, FloorHeight)), Signed16(r + offsetof(MapSector, CeilingHeight)),
                     {}, {}, Word16(r + offsetof(MapSector, Light)), Signed16(r + offsetof(MapSector, Special)),
                     Signed16(r + offsetof(MapSector, Tag))};
    std::memcpy(sector.FloorName, r + offsetof(MapSector, FloorName), sizeof sector.FloorName);
    std::memcpy(sector.CeilingName, r + offsetof(MapSector, CeilingName), sizeof sector.CeilingName);
    return sector;
}

// A Hexen-format level's things and linedefs: the same tables, holding Hexen records.
inline MapHexenThing HexenThingAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = level.Tables[static_cast<int>(LevelLump::Things)].Storage +
                            std::size_t{index} * RecordSizes[HexenThingsLayout];
    MapHexenThing t{Signed16(r + offsetof(MapHexenThing, Tid)),    Signed16(r + offsetof(MapHexenThing, X)),
                    Signed16(r + offsetof(MapHexenThing, Y)),      Signed16(r + offsetof(MapHexenThing, Height)),
                    Signed16(r + offsetof(MapHexenThing, Angle)),  Signed16(r + offsetof(MapHexenThing, Type)),
                    Signed16(r + offsetof(MapHexenThing, Options)), r[offsetof(MapHexenThing, Special)],
                    {}};
    for (int k = 0; k < 5; ++k) t.Args[k] = r[offsetof(MapHexenThing, Args) + k];
    return t;
}

inline MapHexenLinedef HexenLinedefAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = level.Tables[static_cast<int>(LevelLump::Linedefs)].Storage +
                            std::size_t{index} * RecordSizes[HexenLinedefsLayout];
    MapHexenLinedef l{Word16(r + offsetof(MapHexenLinedef, A)),
                      Word16(r + offsetof(MapHexenLinedef, B)),
                      Word16(r + offsetof(MapHexenLinedef, Flags)),
                      r[offsetof(MapHexenLinedef, Special)],
                      {},
                      Signed16(r + offsetof(MapHexenLinedef, BottomSidedef)),
                      Signed16(r + offsetof(MapHexenLinedef, TopSidedef))};
    for (int k = 0; k < 5; ++k) l.Args[k] = r[offsetof(MapHexenLinedef, Args) + k];
    return l;
}

// Bounds on one run, whatever the WAD. Above any real level (real record lumps hold
// some tens of thousands of records, and 16-bit record numbers reach 65,536; of
// freedoom1 and freedoom2, MAP10 writes the largest blockm.lev, 41 MB, and MAP03 the
// next, 23 MB, of the 64 MiB allowed), they keep a crafted WAD under about 1 GiB of
// memory and of output: the eight tables hold at most 128 MiB, the dump files at
// most some 600 MiB. A cut is said in one comment line at the end of the file and one
// line on the error stream.
constexpr std::uint32_t RecordLimit = 1u << 20;            // records of one lump read, printed and held
constexpr std::uint32_t BlockmapWordLimit = 1u << 20;      // blockmap words read and held
constexpr std::uint64_t BlockmapTextLimit = 64ull << 20;   // bytes of blockm.lev before its lines are cut
// The longest cut line a dump can end with.
constexpr std::size_t CutLineRoom = 160;

// How a lump is dumped.
enum class DumpKind : std::uint8_t {
    Records,   // its records, one line each (RecordDumps), and held in LevelTables
    Reject,    // the comment line only; the lump is not read
    NotDecoded,  // the comment line only: the lump is in a form the records do not decode
    Blockmap,  // its header and block lists, and held in BlockmapWords
};

// One dump file of a level.
struct DumpFileRow {
    LevelLump Lump;
    const char* FileName;         // in "dump"
    DumpKind Kind;
    std::string_view Comments;    // the CR LF ended lines that open the file; empty for none
    const RecordDump* Layout;     // the record line (Records only)
    std::uint64_t SizeBound;      // the most bytes the file can hold under the limits above
    std::uint8_t LayoutIndex;     // Layout's index in RecordDumps and RecordSizes (Records only)
};

// The most bytes of a record lump's file: its comments, RecordLimit lines at their
// longest and the cut line.
constexpr std::uint64_t RecordFileBound(std::string_view comments, int layout) {
    return comments.size() + std::uint64_t{RecordLimit} * LongestLineOf(RecordDumps[layout]) + CutLineRoom;
}
// A record lump's row; its records in the layout of RecordDumps given (the lump's own
// unless said).
constexpr DumpFileRow RecordFile(LevelLump lump, const char* fileName, std::string_view comments,
                                 int layout = -1) {
    if (layout < 0) layout = static_cast<int>(lump);
    return {lump,
            fileName,
            DumpKind::Records,
            comments,
            &RecordDumps[layout],
            RecordFileBound(comments, layout),
            static_cast<std::uint8_t>(layout)};
}

constexpr std::string_view RejectComment = "As far as I can tell this lump has no effect what so ever.\r\n";
constexpr std::string_view BlockmapComments =
    "This puppy is really wierd. It has something to do with\r\n"
    "collision with walls but I dont know how it works\r\n";

// The ten dump files, in the level's lump order: the run takes the ten directory
// entries behind the marker in this order, one for each row.
constexpr DumpFileRow DumpFiles[LevelLumpCount] = {
    RecordFile(LevelLump::Things, "things.lev", "OPT=OPTION\r\n"),
    RecordFile(LevelLump::Linedefs, "linedefs.lev",
               "SPCL=SPECIAL\r\n"
               "PSDB=Pointer to sidedef for the bottom\r\n"
               "PSDT=Pointer to sidedef for the TOP\r\n"),
    RecordFile(LevelLump::Sidedefs, "sidedefs.lev",
               "TINT=color remaping\r\n"
               "NAME1-3=texture for bottom middle and top respectivly\r\n"
               "?\?=Beats the hell outa me. Do you know?\r\n"),
    RecordFile(LevelLump::Vertexes, "vertexes.lev", ""),
    RecordFile(LevelLump::Segs, "segs.lev",
               "?\?=Beats the hell outa me. Do you know?\r\n"
               "LPTR=pointer to the accociated linedef\r\n"),
    RecordFile(LevelLump::Subsectors, "ssector.lev", ""),
    RecordFile(LevelLump::Nodes, "nodes.lev",
               "NODES are still pretty much a mystery\r\n"
               "The last 2 numbers point to sectors\r\n"),
    RecordFile(LevelLump::Sectors, "sectors.lev",
               "FH=floor height CH=ceiling height\r\n"
               "FN=floor texture name FN=ceiling texture name\r\n"),
    {LevelLump::Reject, "reject.lev", DumpKind::Reject, RejectComment, nullptr, RejectComment.size(), 0},
    // The text limit, the line cut at it, and the two cut lines.
    {LevelLump::Blockmap, "blockm.lev", DumpKind::Blockmap, BlockmapComments, nullptr,
     BlockmapTextLimit + 16 + 2 * CutLineRoom, 0},
};
static_assert([] {
    for (int i = 0; i < LevelLumpCount; ++i) {
        const DumpFileRow& row = DumpFiles[i];
        if (row.Lump != static_cast<LevelLump>(i)) return false;
        if ((row.Kind == DumpKind::Records) != (i < RecordLumpCount)) return false;
        if ((row.Layout != nullptr) != (row.Kind == DumpKind::Records)) return false;
        if (row.Kind == DumpKind::Records && row.LayoutIndex != i) return false;
    }
    return true;
}(), "DumpFiles follows LevelLump: one row per lump, in its order, record rows first");

// A Hexen-format level's things and linedefs, in place of DumpFiles' first two rows.
// The comment lines name each label that the DOOM rows' lines do not explain.
constexpr DumpFileRow HexenThingsFile =
    RecordFile(LevelLump::Things, "things.lev",
               "TID=thing ID for the scripts\r\n"
               "Z=height above the floor\r\n"
               "OPT=OPTION\r\n"
               "SPCL=SPECIAL\r\n"
               "ARGS=the five arguments of the special\r\n",
               HexenThingsLayout);
constexpr DumpFileRow HexenLinedefsFile =
    RecordFile(LevelLump::Linedefs, "linedefs.lev",
               "SPCL=SPECIAL\r\n"
               "ARGS=the five arguments of the special\r\n"
               "PSDB=Pointer to sidedef for the bottom\r\n"
               "PSDT=Pointer to sidedef for the TOP\r\n",
               HexenLinedefsLayout);

// The most bytes the dump file of a row's position can hold in any level format (the
// fuzz target's check).
constexpr std::uint64_t DumpFileBound(int position) {
    const std::uint64_t bound = DumpFiles[position].SizeBound;
    const std::uint64_t hexen = position == 0 ? HexenThingsFile.SizeBound
                                : position == 1 ? HexenLinedefsFile.SizeBound
                                                : 0;
    return bound > hexen ? bound : hexen;
}

// The bytes of the lump the file holds: the lump size, but no more than the file
// holds behind the offset; 0 for a negative offset or size, or an offset past the file.
std::int64_t HeldLumpBytes(const LumpEntry& entry, std::int64_t fileSize);

// How a dump ended.
enum class DumpEnd : std::uint8_t {
    Written,      // the file is written and closed
    OutOfMemory,  // the storage of a record table or of the blockmap could not be had;
                  // the file holds what was written before (the record dumps: nothing)
    Broken,       // a break request came in: the file is removed
};

// Writes the row's dump file in "dump" from the lump's entry, reading the lump from
// the WAD file wadName, which it opens for itself, and closes what it opened. After
// OutOfMemory the caller stops the run with "Out of Memory", after Broken with the break.
DumpEnd DumpLump(const char* wadName, LumpEntry entry, const DumpFileRow& row);

// Frees the tables of an earlier run in this process and empties them (a run in a test
// or fuzz loop; the program itself never frees them).
void ReleaseLevelTables();

}  // namespace leveldump
