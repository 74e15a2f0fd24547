// SPDX-License-Identifier: GPL-2.0-or-later
// The level's record lumps as the WAD lays them out: one record type per lump, its
// fields in file order (16-bit little-endian words, 8-byte names, no padding), and the
// table that says for each record lump how its dump line prints each field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace leveldump {

// The ten lumps after a level's marker, in directory order. The first eight are the
// record lumps, each read into a table of LevelTables; the reject lump and the
// blockmap follow.
enum class LevelLump : std::uint8_t {
    Things, Linedefs, Sidedefs, Vertexes, Segs, Subsectors, Nodes, Sectors, Reject, Blockmap
};
constexpr int LevelLumpCount = 10;
constexpr int RecordLumpCount = 8;  // LevelLump values 0 to 7
static_assert(static_cast<int>(LevelLump::Reject) == RecordLumpCount);

// The records. Each member is a field of the file's record at the member's offset;
// the tables hold the file's bytes, and the accessors of dumps.h decode them into these.
struct MapThing {
    std::int16_t X, Y;     // map position; drawn as a pixel
    std::int16_t Angle;    // facing, degrees
    std::int16_t Type;     // thing type; the pixel's colour
    std::int16_t Options;  // skill and flag bits
};
struct MapLinedef {
    std::uint16_t A, B;          // vertex numbers of the two ends
    std::uint16_t Flags;         // flag bits; the line's colour
    std::int16_t Special, Tag;   // action and sector tag
    std::int16_t BottomSidedef;  // printed as PSDB
    std::int16_t TopSidedef;     // printed as PSDT; -1 for none
};
struct MapSidedef {
    std::uint16_t Flags;
    std::int16_t Tint;
    char Names[3][8];  // bottom, middle, top texture
    std::int16_t Unknown;
};
struct MapVertex {
    std::int16_t X, Y;
};
struct MapSeg {
    std::int16_t A, B;  // vertex numbers
    std::uint16_t Unknown;
    std::int16_t Linedef;
    std::int16_t Flip;
    std::int16_t Unknown2;
};
struct MapSubsector {
    std::int16_t Sides, Start;
};
struct MapNode {
    std::int16_t X, Y;
    std::uint16_t Unknown[2];
    std::int16_t Box[8];
    std::uint16_t Children[2];  // "The last 2 numbers point to sectors"
};
struct MapSector {
    std::int16_t FloorHeight, CeilingHeight;
    char FloorName[8], CeilingName[8];
    std::uint16_t Light;
    std::int16_t Special, Tag;
};
// A Hexen-format level (one with a BEHAVIOR lump) has other THINGS and LINEDEFS
// records; its other lumps are DOOM's.
struct MapHexenThing {
    std::int16_t Tid;      // thing ID, for the level's scripts
    std::int16_t X, Y;     // map position; drawn as a pixel
    std::int16_t Height;   // above the floor
    std::int16_t Angle;    // facing, degrees
    std::int16_t Type;     // thing type; the pixel's colour
    std::int16_t Options;  // skill, mode and class bits
    std::uint8_t Special;  // action
    std::uint8_t Args[5];  // the action's arguments
};
struct MapHexenLinedef {
    std::uint16_t A, B;          // vertex numbers of the two ends
    std::uint16_t Flags;         // flag bits (DOOM's nine, then the activation); the line's colour
    std::uint8_t Special;        // action
    std::uint8_t Args[5];        // the action's arguments
    std::int16_t BottomSidedef;  // printed as PSDB
    std::int16_t TopSidedef;     // printed as PSDT; -1 for none
};
static_assert(sizeof(MapHexenThing) == 20 && sizeof(MapHexenLinedef) == 16);

static_assert(sizeof(MapThing) == 10 && sizeof(MapLinedef) == 14 && sizeof(MapSidedef) == 30 &&
              sizeof(MapVertex) == 4 && sizeof(MapSeg) == 12 && sizeof(MapSubsector) == 4 && sizeof(MapNode) == 28 &&
              sizeof(MapSector) == 26);

// The record layouts: the eight record lumps', indexed by LevelLump, then the Hexen
// format's things and linedefs.
constexpr int HexenThingsLayout = RecordLumpCount;
constexpr int HexenLinedefsLayout = RecordLumpCount + 1;
constexpr int RecordLayoutCount = RecordLumpCount + 2;

// Bytes per record of each layout.
constexpr std::uint32_t RecordSizes[RecordLayoutCount] = {
    sizeof(MapThing), sizeof(MapLinedef),   sizeof(MapSidedef), sizeof(MapVertex),     sizeof(MapSeg),
    sizeof(MapSubsector), sizeof(MapNode), sizeof(MapSector), sizeof(MapHexenThing), sizeof(MapHexenLinedef)};

// How a dump line prints a field.
enum FieldPrint : std::uint8_t {
    PrintDecimal,  // the word as a signed number, right-aligned to the width with spaces (%4d)
    PrintHex,      // the word as an unsigned number in upper-case hexadecimal, right-aligned (%4X)
    PrintName,     // the 8-byte name up to its first NUL, left-aligned to the width (%-8s)
    PrintByte,     // the byte as an unsigned number, right-aligned to the width with spaces (%3d)
};

// One field on a record's dump line: the text before it, where it is, how it prints.
struct LineField {
    std::string_view Before;  // as written: tabs and CR LF line ends included
    std::uint8_t Offset;      // byte offset in the record
    FieldPrint Print;
    std::uint8_t Width;  // fewer characters are padded up to it; more are never cut
};

// A record lump's line: the record index (%05d), then the fields in print order, then After.
struct RecordDump {
    int FieldCount;
    LineField Fields[14];
    std::string_view After;  // up to and with the line end
};

// The record line of each layout: the eight record lumps', indexed by LevelLump, then
// the Hexen format's things and linedefs.
constexpr RecordDump RecordDumps[RecordLayoutCount] = {
    {5,
     {{":  X:", offsetof(MapThing, X), PrintDecimal, 5},
      {"  Y:", offsetof(MapThing, Y), PrintDecimal, 5},
      {"  ANGLE:", offsetof(MapThing, Angle), PrintDecimal, 3},
      {"  TYPE:", offsetof(MapThing, Type), PrintDecimal, 4},
      {"  OPT:", offsetof(MapThing, Options), PrintDecimal, 3}},
     " \r\n"},
    {7,
     {{":\t A:", offsetof(MapLinedef, A), PrintDecimal, 4},
      {" B:", offsetof(MapLinedef, B), PrintDecimal, 4},
      {" FLAGS:", offsetof(MapLinedef, Flags), PrintHex, 2},
      {" SPCL:", offsetof(MapLinedef, Special), PrintDecimal, 2},
      {" TAG:", offsetof(MapLinedef, Tag), PrintDecimal, 2},
      {" PSDB:", offsetof(MapLinedef, BottomSidedef), PrintDecimal, 4},
      {" PSDT:", offsetof(MapLinedef, TopSidedef), PrintDecimal, 4}},
     " \r\n"},
    {6,
     {{": FLAGS:", offsetof(MapSidedef, Flags), PrintHex, 2},
      {" TINT:", offsetof(MapSidedef, Tint), PrintDecimal, 3},
      {" NAME1:", offsetof(MapSidedef, Names[0]), PrintName, 8},
      {" NAME2:", offsetof(MapSidedef, Names[1]), PrintName, 8},
      {" NAME3:", offsetof(MapSidedef, Names[2]), PrintName, 8},
      {" ??:", offsetof(MapSidedef, Unknown), PrintDecimal, 0}},
     "\r\n"},
    {2,
     {{":\t X:", offsetof(MapVertex, X), PrintDecimal, 4}, {" Y:", offsetof(MapVertex, Y), PrintDecimal, 4}},
     "  \r\n"},
    {6,
     {{":\t A:", offsetof(MapSeg, A), PrintDecimal, 4},
      {" B:", offsetof(MapSeg, B), PrintDecimal, 4},
      {" ??:", offsetof(MapSeg, Unknown), PrintHex, 4},
      // FLIP is printed before LPTR, although LPTR comes first in the record.
      {" FLIP:", offsetof(MapSeg, Flip), PrintDecimal, 4},
      {" LPTR:", offsetof(MapSeg, Linedef), PrintDecimal, 4},
      {" ??:", offsetof(MapSeg, Unknown2), PrintDecimal, 4}},
     " \r\n"},
    {2,
     {{":\t SIDES:", offsetof(MapSubsector, Sides), PrintDecimal, 4},
      {" START:", offsetof(MapSubsector, Start), PrintDecimal, 4}},
     " \r\n"},
    {14,
     {{":\t X:", offsetof(MapNode, X), PrintDecimal, 4},
      {" Y:", offsetof(MapNode, Y), PrintDecimal, 4},
      {" ??:", offsetof(MapNode, Unknown[0]), PrintHex, 4},
      {" ??:", offsetof(MapNode, Unknown[1]), PrintHex, 4},
      // Two lines per node: the eight box words on the second, in brackets.
      {"\r\n        [", offsetof(MapNode, Box[0]), PrintDecimal, 0},
      {",", offsetof(MapNode, Box[1]), PrintDecimal, 0},
      {",", offsetof(MapNode, Box[2]), PrintDecimal, 0},
      {",", offsetof(MapNode, Box[3]), PrintDecimal, 0},
      {",", offsetof(MapNode, Box[4]), PrintDecimal, 0},
      {",", offsetof(MapNode, Box[5]), PrintDecimal, 0},
      {",", offsetof(MapNode, Box[6]), PrintDecimal, 0},
      {",", offsetof(MapNode, Box[7]), PrintDecimal, 0},
      {"] ??:", offsetof(MapNode, Children[0]), PrintHex, 4},
      {" ??:", offsetof(MapNode, Children[1]), PrintHex, 4}},
     "  \r\n"},
    {7,
     {{":  FH:", offsetof(MapSector, FloorHeight), PrintDecimal, 4},
      {"  CH:", offsetof(MapSector, CeilingHeight), PrintDecimal, 4},
      {"  FN:", offsetof(MapSector, FloorName), PrintName, 8},
      {"  CN:", offsetof(MapSector, CeilingName), PrintName, 8},
      {"  LIGHT:", offsetof(MapSector, Light), PrintHex, 2},
      {"  SPCL:", offsetof(MapSector, Special), PrintDecimal, 2},
      {"  TAG:", offsetof(MapSector, Tag), PrintDecimal, 2}},
     " \r\n"},
    // Hexen-format things: the DOOM labels, and TID, Z, SPCL and ARGS for the fields
    // DOOM's records do not have.
    {13,
     {{":  TID:", offsetof(MapHexenThing, Tid), PrintDecimal, 5},
      {"  X:", offsetof(MapHexenThing, X), PrintDecimal, 5},
      {"  Y:", offsetof(MapHexenThing, Y), PrintDecimal, 5},
      {"  Z:", offsetof(MapHexenThing, Height), PrintDecimal, 4},
      {"  ANGLE:", offsetof(MapHexenThing, Angle), PrintDecimal, 3},
      {"  TYPE:", offsetof(MapHexenThing, Type), PrintDecimal, 4},
      {"  OPT:", offsetof(MapHexenThing, Options), PrintDecimal, 4},
      {"  SPCL:", offsetof(MapHexenThing, Special), PrintByte, 3},
      {"  ARGS:", offsetof(MapHexenThing, Args[0]), PrintByte, 3},
      {",", offsetof(MapHexenThing, Args[1]), PrintByte, 3},
      {",", offsetof(MapHexenThing, Args[2]), PrintByte, 3},
      {",", offsetof(MapHexenThing, Args[3]), PrintByte, 3},
      {",", offsetof(MapHexenThing, Args[4]), PrintByte, 3}},
     " \r\n"},
    // Hexen-format linedefs: the special and its five arguments where DOOM has
    // SPCL and TAG.
    {11,
     {{":\t A:", offsetof(MapHexenLinedef, A), PrintDecimal, 4},
      {" B:", offsetof(MapHexenLinedef, B), PrintDecimal, 4},
      {" FLAGS:", offsetof(MapHexenLinedef, Flags), PrintHex, 2},
      {" SPCL:", offsetof(MapHexenLinedef, Special), PrintByte, 3},
      {" ARGS:", offsetof(MapHexenLinedef, Args[0]), PrintByte, 3},
      {",", offsetof(MapHexenLinedef, Args[1]), PrintByte, 3},
      {",", offsetof(MapHexenLinedef, Args[2]), PrintByte, 3},
      {",", offsetof(MapHexenLinedef, Args[3]), PrintByte, 3},
      {",", offsetof(MapHexenLinedef, Args[4]), PrintByte, 3},
      {" PSDB:", offsetof(MapHexenLinedef, BottomSidedef), PrintDecimal, 4},
      {" PSDT:", offsetof(MapHexenLinedef, TopSidedef), PrintDecimal, 4}},
     " \r\n"},
};

}  // namespace leveldump
