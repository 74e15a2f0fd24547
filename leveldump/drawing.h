// Level drawing: the level as the pictures draw it (overview.png, overview.svg, the
// window, the terminal picture), whatever map format it came from: its vertexes, the
// linedefs between them and its things, decoded into one record that the pictures
// alone read. The fills of the three formats stand side by side here: DOOM's and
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

// The three tables, each Count entries, in one block of platform memory.
struct LevelDrawing {
    DrawVertex* Vertexes;
    std::uint32_t VertexCount;
    DrawLinedef* Linedefs;
    std::uint32_t LinedefCount;
    DrawThing* Things;
    std::uint32_t ThingCount;
    void* Block;
};

// The run's drawing; empty until a format's fill fills it. The run releases it.
extern LevelDrawing Drawing;

// Room for the three tables (entries undefined until filled); each count at most
// RecordLimit, so that a hostile level cannot make the pictures unbounded. The
// earlier block is released first. False (drawing empty) when the block cannot be had
// or a count is over the limit.
bool AllocateDrawing(LevelDrawing& drawing, std::uint32_t vertexes, std::uint32_t linedefs, std::uint32_t things);
// Gives the block back; the drawing is empty again.
void ReleaseDrawing(LevelDrawing& drawing);

// The fills, one per level format. Each is false when the drawing's block cannot be had.
// A DOOM-format level from its record tables (THINGS, LINEDEFS, VERTEXES).
bool FillDrawingFromDoomTables(LevelDrawing& drawing, const LevelTables& level);
// A Hexen-format level from its record tables, whose things and linedefs are Hexen's.
bool FillDrawingFromHexenTables(LevelDrawing& drawing, const LevelTables& level);
// A text-format level from its TEXTMAP's vertex, linedef and thing blocks. Says on the
// error stream where the text leaves the grammar, where it ends inside a block (unless
// the dump cut it at its limit, which the dump said), and when it holds more blocks of
// a kind than the drawing takes (RecordLimit).
bool FillDrawingFromTextmap(LevelDrawing& drawing, const HeldTextmap& textmap);

}  // namespace leveldump
