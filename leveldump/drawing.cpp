// Level drawing: the record the pictures draw from, and its fill from DOOM-format tables.
#include "drawing.h"

#include <cstddef>

#include "memory.h"

namespace leveldump {

// Decoded level records are copied into one block that holds three tables, so the drawing keeps no
// pointer into the raw tables. The fill takes its counts from those tables, has the block
// allocated, then copies entry by entry, so the dumps must have loaded the tables first.
LevelDrawing Drawing{nullptr, 0, nullptr, 0, nullptr, 0, nullptr};

void ReleaseDrawing(LevelDrawing& drawing) {
    platform::ReleaseBlock(drawing.Block);
    // Clearing the pointers along with the counts keeps a second release from giving the same
    // block back twice.
    drawing = LevelDrawing{nullptr, 0, nullptr, 0, nullptr, 0, nullptr};
}

bool AllocateDrawing(LevelDrawing& drawing, std::uint32_t vertexes, std::uint32_t linedefs, std::uint32_t things) {
    ReleaseDrawing(drawing);
    // Checked after the release, so a refusal leaves the drawing empty. At the limit the block is
    // 2^20 * (28 + 20 + 8) bytes, 56 MiB.
    if (vertexes > RecordLimit || linedefs > RecordLimit || things > RecordLimit) return false;
    // The linedefs first, then the things and the vertexes: each table's entries are
    // 4-byte words, so every table starts aligned.
    const std::size_t linedefBytes = std::size_t{linedefs} * sizeof(DrawLinedef);
    const std::size_t thingBytes = std::size_t{things} * sizeof(DrawThing);
    const std::size_t vertexBytes = std::size_t{vertexes} * sizeof(DrawVertex);
    auto* block = static_cast<unsigned char*>(platform::AllocateBlock(linedefBytes + thingBytes + vertexBytes));
    if (block == nullptr) return false;
    drawing.Block = block;
    drawing.Linedefs = reinterpret_cast<DrawLinedef*>(block);
    drawing.LinedefCount = linedefs;
    // With 2 linedefs and 3 things, the things start at byte 56 and the vertexes at 56 + 60 = 116.
    drawing.Things = reinterpret_cast<DrawThing*>(block + linedefBytes);
    drawing.ThingCount = things;
    drawing.Vertexes = reinterpret_cast<DrawVertex*>(block + linedefBytes + thingBytes);
    drawing.VertexCount = vertexes;
    return true;
}

bool FillDrawingFromDoomTables(LevelDrawing& drawing, const LevelTables& level) {
    const std::uint32_t vertexes = level.Tables[static_cast<int>(LevelLump::Vertexes)].Count;
    const std::uint32_t linedefs = level.Tables[static_cast<int>(LevelLump::Linedefs)].Count;
    const std::uint32_t things = level.Tables[static_cast<int>(LevelLump::Things)].Count;
    if (!AllocateDrawing(drawing, vertexes, linedefs, things)) return false;
    for (std::uint32_t i = 0; i < vertexes; ++i) {
        const MapVertex v = VertexAt(level, i);
        drawing.Vertexes[i] = DrawVertex{v.X, v.Y};
    }
    for (std::uint32_t i = 0; i < linedefs; ++i) {
        const MapLinedef l = LinedefAt(level, i);
        // Vertex numbers are copied unchecked, so whoever reads them must compare them with
        // VertexCount.
        drawing.Linedefs[i] = DrawLinedef{l.A, l.B, l.Flags, l.Special, l.Tag, l.BottomSidedef, l.TopSidedef};
    }
    for (std::uint32_t i = 0; i < things; ++i) {
        const MapThing t = ThingAt(level, i);
        drawing.Things[i] = DrawThing{t.X, t.Y, t.Angle, t.Type, t.Options};
    }
    return true;
}

}  // namespace leveldump
