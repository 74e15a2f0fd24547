// SPDX-License-Identifier: GPL-2.0-or-later
// Level drawing: the level as the pictures draw it (overview.png, overview.svg, the
// window, the terminal picture, map.png), whatever map format it came from: its
// vertexes, the linedefs between them and its things, and for map.png the sidedefs'
// sectors and the sectors' floors, decoded into one record that the pictures alone
// read. The fills of the three formats stand side by side here: DOOM's and
// Hexen's from the record tables the dumps kept, the text format's from the TEXTMAP
// text its dump kept.
#pragma once

#include <cstdint>

#include "dumps.h"
#include "textlevel.h"

namespace leveldump {

struct DrawVertex {
    std::int32_t X, Y;  // map position
};
struct DrawLinedef {
    std::uint32_t V1, V2;      // vertex numbers of the two ends; a line with one past the vertexes is not drawn
    std::uint32_t Flags;       // flag bits; the low four are the line's colour
    std::int32_t Special, Tag; // action and sector tag
    std::int32_t Front, Back;  // sidedef numbers, -1 for none
};
struct DrawThing {
    std::int32_t X, Y;   // map position
    std::int32_t Angle;  // facing, degrees
    std::int32_t Type;   // thing type; the low four bits are its colour
    std::int32_t Options;
};

struct DrawSide {
    std::int32_t Sector;  // the sector it faces; one past the sectors is no sector
};
struct DrawSector {
    char Floor[8];  // the floor flat's name, NUL-padded (no NUL at 8 characters), as the level gives it
    std::int32_t Light;          // light level, 0 (dark) to 255
    std::int32_t FloorHeight, CeilingHeight;
};

// The three tables, each Count entries, in one block of platform memory; the sides
// and sectors in a second block (FloorBlock), empty until a fill gives them.
struct LevelDrawing {
    DrawVertex* Vertexes;
    std::uint32_t VertexCount;
    DrawLinedef* Linedefs;
    std::uint32_t LinedefCount;
    DrawThing* Things;
    std::uint32_t ThingCount;
    void* Block;
    DrawSide* Sides;
    std::uint32_t SideCount;
    DrawSector* Sectors;
    std::uint32_t SectorCount;
    void* FloorBlock;
};

// The run's drawing; empty until a format's fill fills it. The run releases it.
extern LevelDrawing Drawing;

// Room for the three tables (entries undefined until filled); each count at most
// RecordLimit, so that a hostile level cannot make the pictures unbounded. The
// earlier block is released first. False (drawing empty) when the block cannot be had
// or a count is over the limit.
bool AllocateDrawing(LevelDrawing& drawing, std::uint32_t vertexes, std::uint32_t linedefs, std::uint32_t things);
// Room for the sides and the sectors (entries undefined until filled), each count at
// most RecordLimit; the earlier floor block is released first. False (no sides nor
// sectors) when the block cannot be had or a count is over the limit.
bool AllocateFloors(LevelDrawing& drawing, std::uint32_t sides, std::uint32_t sectors);
// Gives the blocks back; the drawing is empty again.
void ReleaseDrawing(LevelDrawing& drawing);

// The fills, one per level format. Each is false when the drawing's blocks cannot be had.
// A DOOM-format level from its record tables (THINGS, LINEDEFS, VERTEXES, SIDEDEFS, SECTORS).
bool FillDrawingFromDoomTables(LevelDrawing& drawing, const LevelTables& level);
// A Hexen-format level from its record tables, whose things and linedefs are Hexen's.
bool FillDrawingFromHexenTables(LevelDrawing& drawing, const LevelTables& level);
// A text-format level from its TEXTMAP's vertex, linedef, thing, sidedef and sector
// blocks (a vertex, linedef or thing block the text spoils is left out, and so is a
// linedef that names a vertex left out). Says on the
// error stream where the text leaves the grammar, where it ends inside a block (unless
// the dump cut it at its limit, which the dump said), and when it holds more blocks of
// a kind than the drawing takes (RecordLimit).
bool FillDrawingFromTextmap(LevelDrawing& drawing, const HeldTextmap& textmap);

}  // namespace leveldump
