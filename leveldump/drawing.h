// Level drawing: the level as the pictures draw it (overview.png, overview.svg, the
// window, the terminal picture), whatever map format it came from: its vertexes, the
// linedefs between them and its things, decoded into one record that each format's
// reader fills and the pictures alone read.
#pragma once

#include <cstdint>

#include "dumps.h"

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

// The run's drawing; empty until a format's reader fills it.
extern LevelDrawing Drawing;

// Room for the three tables (entries undefined until filled); each count at most
// RecordLimit, so that a hostile level cannot make the pictures unbounded. The
// earlier block is released first. False (drawing empty) when the block cannot be had
// or a count is over the limit.
bool AllocateDrawing(LevelDrawing& drawing, std::uint32_t vertexes, std::uint32_t linedefs, std::uint32_t things);
// Gives the block back; the drawing is empty again.
void ReleaseDrawing(LevelDrawing& drawing);
// The drawing of a DOOM-format level from its record tables (THINGS, LINEDEFS,
// VERTEXES). False when its block cannot be had.
bool FillDrawingFromDoomTables(LevelDrawing& drawing, const LevelTables& level);

}  // namespace leveldump
