// SPDX-License-Identifier: GPL-2.0-or-later
// The level as data: its five kinds of records in one form whatever the map format
// (DOOM, Hexen, TEXTMAP), the numbers at a glance (stats) and the faults found in it
// (problems). level.json and the level page are written from it.
#pragma once

#include <cstdint>
#include <string_view>

#include "dumps.h"
#include "levelformat.h"

namespace leveldump {

// The records, with the numbers as the game reads them: vertex and sidedef numbers
// unsigned (a 16-bit 65535 is "none", -1 here).
struct DataVertex {
    std::int32_t X, Y;
};
struct DataLinedef {
    std::uint32_t V1, V2;      // vertex numbers
    std::uint32_t Flags;       // DOOM's flag bits (TEXTMAP's keys mapped to them)
    std::int32_t Special;
    std::int32_t Tag;          // DOOM format; a TEXTMAP line's id
    std::int32_t Args[5];      // Hexen format and TEXTMAP only
    std::int64_t Front, Back;  // sidedef numbers, -1 for none
};
struct DataSidedef {
    std::int32_t XOffset, YOffset;
    std::string_view Upper, Lower, Middle;  // texture names as their bytes
    std::uint32_t Sector;
};
struct DataSector {
    std::int32_t Floor, Ceiling;  // heights
    std::string_view FloorFlat, CeilingFlat;
    std::int32_t Light, Special, Tag;
};
struct DataThing {
    std::int32_t X, Y, Angle, Type;
    std::int32_t Flags;                 // DOOM's option bits, Hexen's in Hexen format (TEXTMAP's keys mapped to DOOM's)
    std::int32_t Tid, Z, Special;       // Hexen format and TEXTMAP only
    std::int32_t Args[5];
};

enum class DataKind : std::uint8_t { Vertex, Linedef, Sidedef, Sector, Thing };
constexpr int DataKindCount = 5;
// The element names of level.json's problems and the level page's links.
constexpr std::string_view DataKindNames[DataKindCount] = {"vertex", "linedef", "sidedef", "sector", "thing"};

// A TEXTMAP level's records, decoded from its text (which the names point into).
struct TextRecords {
    DataVertex* Vertexes;
    DataLinedef* Linedefs;
    DataSidedef* Sidedefs;
    DataSector* Sectors;
    DataThing* Things;
};

// The level: its format, the count of each kind, and where the records are: the
// record tables of the dumps (DOOM and Hexen format) or the decoded TEXTMAP.
struct LevelData {
    LevelFormat Format;
    std::uint32_t Counts[DataKindCount];  // indexed by DataKind
    const LevelTables* Tables;
    TextRecords Text;
};

// The level of the dumps' tables (DOOM or Hexen format).
LevelData DataOfTables(LevelFormat format, const LevelTables& tables);

// Record index of a kind (index below the kind's count).
DataVertex VertexOf(const LevelData& level, std::uint32_t index);
DataLinedef LinedefOf(const LevelData& level, std::uint32_t index);
DataSidedef SidedefOf(const LevelData& level, std::uint32_t index);
DataSector SectorOf(const LevelData& level, std::uint32_t index);
DataThing ThingOf(const LevelData& level, std::uint32_t index);

// Whether a thing is in a single-player game on the skill bit (1 easy, 2 medium, 4
// hard): DOOM's bit 16 (multiplayer only) clear; in Hexen format its bit 256 (single) set.
bool InSinglePlay(const LevelData& level, const DataThing& thing, int skillBit);

// The numbers at a glance.
struct LevelStats {
    std::uint32_t Things[3];    // easy, medium, hard: things in single play
    std::uint32_t Monsters[3];  // of them, those the kill percentage counts
    std::uint32_t Secrets;      // sectors of special 9
    std::int32_t Left, Right, Bottom, Top;  // the vertexes' bounds; all 0 without vertexes
};
LevelStats StatsOf(const LevelData& level);

// The faults looked for, each a kind of level.json's problems.
enum class ProblemKind : std::uint8_t {
    VertexMissing,   // a linedef names a vertex past the table
    SidedefMissing,  // a linedef's front sidedef is none or past the table, or its back past the table
    SectorMissing,   // a sidedef names a sector past the table
    ZeroLength,      // a linedef's two vertexes stand on one point
    UnclosedSector,  // a vertex of the sector's boundary lines is the end of an odd count of them
    NoPlayerStart,   // no thing of type 1
};
constexpr std::string_view ProblemKindNames[] = {"vertex-missing", "sidedef-missing", "sector-missing",
                                                 "zero-length",    "unclosed-sector", "no-player-start"};

// One problem: its kind, the element it is found at (NoPlayerStart: none) and the
// number it is about (the vertex, sidedef or sector named; the open vertex).
struct Problem {
    ProblemKind Kind;
    DataKind Element;
    bool Back;  // SidedefMissing: the back sidedef's number is past the table (else the front is missing)
    std::uint32_t Index;
    std::int64_t Detail;
};

// The most problems listed; a level with more lists the first ones and counts the rest.
constexpr std::uint32_t ProblemLimit = 10000;
struct ProblemList {
    Problem Items[ProblemLimit];
    std::uint32_t Count;    // listed
    std::uint64_t Unlisted; // found past the limit
};

// Looks for every fault in the level, in the order of ProblemKind, each kind in
// element order. False when the work memory for the sector check cannot be had.
bool FindProblems(const LevelData& level, ProblemList& problems);

}  // namespace leveldump
