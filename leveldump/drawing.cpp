// SPDX-License-Identifier: GPL-2.0-or-later
// Level drawing: the record the pictures draw from, and its fills from the three formats.
#include "drawing.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "memory.h"
#include "textmap.h"

namespace leveldump {

// Builds the in-memory level that the pictures draw from, held in two heap blocks: one for
// linedefs, things and vertexes, one for sides and sectors. The three fill functions size both
// blocks from the record counts, then convert the source records into them; the two binary formats
// share the steps that don't differ, while the text format is parsed twice, first to count and
// then to store. The tables are pointers into the blocks, so they live only until the next fill or
// ReleaseDrawing. This shared instance starts empty, with null pointers and zero counts.
LevelDrawing Drawing{nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr};

// Resets the whole record after giving back both blocks, because each table pointer leads into one
// of them and would otherwise dangle.
void ReleaseDrawing(LevelDrawing& drawing) {
    platform::ReleaseBlock(drawing.Block);
    platform::ReleaseBlock(drawing.FloorBlock);
    drawing = LevelDrawing{nullptr, 0, nullptr, 0, nullptr, 0, nullptr, nullptr, 0, nullptr, 0, nullptr};
}

// Replaces the side and sector tables with uninitialised room for the given counts. The old block
// goes first, so its contents are lost even when this returns false; the pointers are then null
// and the counts zero.
bool AllocateFloors(LevelDrawing& drawing, std::uint32_t sides, std::uint32_t sectors) {
    platform::ReleaseBlock(drawing.FloorBlock);
    drawing.FloorBlock = nullptr;
    drawing.Sides = nullptr;
    drawing.Sectors = nullptr;
    drawing.SideCount = drawing.SectorCount = 0;
    // Tested before any size is worked out, which keeps the multiplications and the sum below
    // bounded by RecordLimit.
    if (sides > RecordLimit || sectors > RecordLimit) return false;
    const std::size_t sideBytes = std::size_t{sides} * sizeof(DrawSide);
    auto* block = static_cast<unsigned char*>(platform::AllocateBlock(sideBytes + std::size_t{sectors} * sizeof(DrawSector)));
    if (block == nullptr) return false;
    drawing.FloorBlock = block;
    drawing.Sides = reinterpret_cast<DrawSide*>(block);
    drawing.SideCount = sides;
    // The sectors begin directly behind the last side with no padding, so the size of DrawSide has
    // to stay a multiple of DrawSector's alignment.
    drawing.Sectors = reinterpret_cast<DrawSector*>(block + sideBytes);
    drawing.SectorCount = sectors;
    return true;
}

// The counterpart of AllocateFloors for the other three tables, with the same order of release,
// limit check and allocation. After a failure the counts are zero, and it is by them that a reader
// knows the tables are empty.
bool AllocateDrawing(LevelDrawing& drawing, std::uint32_t vertexes, std::uint32_t linedefs, std::uint32_t things) {
    platform::ReleaseBlock(drawing.Block);
    drawing.Block = nullptr;
    drawing.VertexCount = drawing.LinedefCount = drawing.ThingCount = 0;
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
    drawing.Things = reinterpret_cast<DrawThing*>(block + linedefBytes);
    drawing.ThingCount = things;
    drawing.Vertexes = reinterpret_cast<DrawVertex*>(block + linedefBytes + thingBytes);
    drawing.VertexCount = vertexes;
    return true;
}

namespace {

// Room for the tables' records, and the vertexes, sidedefs and sectors, which both
// record formats share.
bool AllocateFromTables(LevelDrawing& drawing, const LevelTables& level) {
    const auto count = [&](LevelLump lump) { return level.Tables[static_cast<int>(lump)].Count; };
    const std::uint32_t vertexes = count(LevelLump::Vertexes);
    // The floors are tried only once the first block is there. If they fail, that block stays
    // owned by the drawing, and the next AllocateDrawing or ReleaseDrawing gives it back.
    if (!AllocateDrawing(drawing, vertexes, count(LevelLump::Linedefs), count(LevelLump::Things)) ||
        !AllocateFloors(drawing, count(LevelLump::Sidedefs), count(LevelLump::Sectors)))
        return false;
    for (std::uint32_t i = 0; i < vertexes; ++i) {
        const MapVertex v = VertexAt(level, i);
        drawing.Vertexes[i] = DrawVertex{v.X, v.Y};
    }
    for (std::uint32_t i = 0; i < drawing.SideCount; ++i) drawing.Sides[i] = DrawSide{SidedefSectorAt(level, i)};
    for (std::uint32_t i = 0; i < drawing.SectorCount; ++i) {
        const MapSector sector = SectorAt(level, i);
        DrawSector& to = drawing.Sectors[i];
        // Copies the name field at its full width, so a name that fills it has no terminating
        // zero.
        std::memcpy(to.Floor, sector.FloorName, sizeof to.Floor);
        to.Light = static_cast<std::int16_t>(sector.Light);  // the game reads the word as signed
        to.FloorHeight = sector.FloorHeight;
        to.CeilingHeight = sector.CeilingHeight;
    }
    return true;
}

}  // namespace

// False means that there was no room or a table exceeded RecordLimit. The initialisers below go by
// position, so they must follow the field order of DrawLinedef and DrawThing.
bool FillDrawingFromDoomTables(LevelDrawing& drawing, const LevelTables& level) {
    if (!AllocateFromTables(drawing, level)) return false;
    for (std::uint32_t i = 0; i < drawing.LinedefCount; ++i) {
        const MapLinedef l = LinedefAt(level, i);
        drawing.Linedefs[i] = DrawLinedef{l.A, l.B, l.Flags, l.Special, l.Tag, l.BottomSidedef, l.TopSidedef};
    }
    for (std::uint32_t i = 0; i < drawing.ThingCount; ++i) {
        const MapThing t = ThingAt(level, i);
        drawing.Things[i] = DrawThing{t.X, t.Y, t.Angle, t.Type, t.Options};
    }
    return true;
}

bool FillDrawingFromHexenTables(LevelDrawing& drawing, const LevelTables& level) {
    if (!AllocateFromTables(drawing, level)) return false;
    for (std::uint32_t i = 0; i < drawing.LinedefCount; ++i) {
        const MapHexenLinedef l = HexenLinedefAt(level, i);
        // The first argument is the tag, for most specials.
        drawing.Linedefs[i] = DrawLinedef{l.A, l.B, l.Flags, l.Special, l.Args[0], l.BottomSidedef, l.TopSidedef};
    }
    for (std::uint32_t i = 0; i < drawing.ThingCount; ++i) {
        const MapHexenThing t = HexenThingAt(level, i);
        drawing.Things[i] = DrawThing{t.X, t.Y, t.Angle, t.Type, t.Options};
    }
    return true;
}

namespace {

// The smaller of a kind's block count and what the drawing takes.
std::uint32_t Taken(std::uint32_t seen) { return seen < RecordLimit ? seen : RecordLimit; }

// Says nothing when seen equals RecordLimit, since every block then had room; one block more
// brings the message.
void ReportMoreThanTaken(const char* kind, std::uint32_t seen) {
    if (seen <= RecordLimit) return;
    char line[CutLineRoom];
    std::snprintf(line, sizeof line, "%u %s blocks, more than any real level: the picture shows the first %u", seen, kind,
                  RecordLimit);
    ReportTextmap(line);
}

}  // namespace

// False stands for missing room only. A break in the parse, a grammar error or a cut text all give
// true, so true does not promise a complete picture.
bool FillDrawingFromTextmap(LevelDrawing& drawing, const HeldTextmap& textmap) {
    // The blocks counted, room made, the text parsed into it. The sidedef and sector
    // blocks come as the level's records (their names in the text), from which the
    // sides' sectors and the floors are taken.
    const std::string_view source(textmap.Text, textmap.Size);
    // With no arrays or capacity given, the first pass can only count, and its Seen values decide
    // how much room is made.
    TextRecordTables records{};
    TextmapParse parse{};
    parse.Records = &records;
    ParseTextmap(source, parse);
    // Nothing has been allocated at this point, so the drawing still holds whatever it held before
    // the call.
    if (parse.Broken) return true;  // the run takes the break
    const std::uint32_t sides = Taken(records.Sidedefs.Seen), sectors = Taken(records.Sectors.Seen);
    if (!AllocateDrawing(drawing, Taken(parse.Vertexes.Seen), Taken(parse.Linedefs.Seen), Taken(parse.Things.Seen)) ||
        !AllocateFloors(drawing, sides, sectors))
        return false;
    const std::size_t sideBytes = std::size_t{sides} * sizeof(DataSidedef);
    // A temporary block for the full sidedef and sector records, of which the drawing keeps only a
    // part. The added byte keeps the request above zero for a text with neither kind.
    auto* held = static_cast<unsigned char*>(platform::AllocateBlock(sideBytes + std::size_t{sectors} * sizeof(DataSector) + 1));
    if (held == nullptr) return false;
    // Each table now gets its array and capacity, and its other fields return to zero, so the Seen
    // and Count values read below belong to the second pass alone.
    parse.Vertexes = {drawing.Vertexes, drawing.VertexCount, 0, 0, 0};
    parse.Linedefs = {drawing.Linedefs, drawing.LinedefCount, 0, 0, 0};
    parse.Things = {drawing.Things, drawing.ThingCount, 0, 0, 0};
    records.Sidedefs = {reinterpret_cast<DataSidedef*>(held), sides, 0, 0, 0};
    records.Sectors = {reinterpret_cast<DataSector*>(held + sideBytes), sectors, 0, 0, 0};
    ParseTextmap(source, parse);
    // Until here the counts stated the room made; now they state the records stored, so that
    // readers stop before unwritten entries.
    drawing.VertexCount = parse.Vertexes.Count;
    drawing.LinedefCount = parse.Linedefs.Count;
    drawing.ThingCount = parse.Things.Count;
    drawing.SideCount = records.Sidedefs.Count;
    drawing.SectorCount = records.Sectors.Count;
    for (std::uint32_t i = 0; i < drawing.SideCount; ++i) {
        const std::uint32_t sector = records.Sidedefs.Records[i].Sector;
        // The text's number is unsigned and the drawing's signed: 0x7FFFFFFF is kept, while
        // 0x80000000 becomes -1. The index is not compared with SectorCount here.
        drawing.Sides[i] = DrawSide{sector <= 0x7FFFFFFFu ? static_cast<std::int32_t>(sector) : -1};
    }
    for (std::uint32_t i = 0; i < drawing.SectorCount; ++i) {
        const DataSector& from = records.Sectors.Records[i];
        DrawSector& to = drawing.Sectors[i];
        // The flat's name has a length of its own, so it is cut or padded with zeros to fit. In an
        // eight-byte Floor, FLAT1 is followed by three zeros and a ninth letter would be dropped.
        for (std::size_t k = 0; k < sizeof to.Floor; ++k) to.Floor[k] = k < from.FloorFlat.size() ? from.FloorFlat[k] : '\0';
        to.Light = from.Light;
        to.FloorHeight = from.Floor;
        to.CeilingHeight = from.Ceiling;
    }
    // Both loops above read from this block, so it can't go sooner; afterwards only the Seen
    // counts of records are used.
    platform::ReleaseBlock(held);
    // Tested only after the counts are set and the temporary block is released, so a break leaks
    // nothing and leaves counts that match the stored records.
    if (parse.Broken) return true;  // nothing more is said after the break

    if (parse.ErrorLine != 0) {
        char line[CutLineRoom];
        std::snprintf(line, sizeof line, "line %u is not in the UDMF grammar: the picture leaves out what it spoils",
                      parse.ErrorLine);
        ReportTextmap(line);
    }
    // A text held only up to the limit may well stop inside a block, so that case is kept out of
    // this message.
    if (parse.Cut && !textmap.CutAtLimit)
        ReportTextmap("the text ends inside a block, a string or a comment: the picture leaves it out");
    ReportMoreThanTaken("vertex", parse.Vertexes.Seen);
    ReportMoreThanTaken("linedef", parse.Linedefs.Seen);
    ReportMoreThanTaken("thing", parse.Things.Seen);
    ReportMoreThanTaken("sidedef", records.Sidedefs.Seen);
    ReportMoreThanTaken("sector", records.Sectors.Seen);
    return true;
}

}  // namespace leveldump
