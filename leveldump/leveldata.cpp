// SPDX-License-Identifier: GPL-2.0-or-later
// The level as data: the records of each format in one form, the stats and the problems.
#include "leveldata.h"

#include <algorithm>
#include <cstddef>

#include "memory.h"
#include "thingtypes.h"

namespace leveldump {
namespace {

// Turns the raw DOOM and Hexen tables, or the already decoded TEXTMAP records, into one set of
// record structs, and computes the stats and the problems from those. Each accessor picks its
// source by level.Format on every call and returns a decoded copy, so StatsOf and FindProblems
// need no knowledge of byte layouts. A LevelData borrows its tables and text: they must outlive it
// and the names taken from its records. The accessors do not check the index, so the problem
// search tests each vertex, sidedef and sector number before following it.
constexpr std::int64_t NoSidedef = -1;

// A 16-bit sidedef number: 65535 is none.
std::int64_t SidedefNumber(std::uint16_t word) { return word == 0xFFFF ? NoSidedef : std::int64_t{word}; }

// An 8-byte name field up to its first NUL.
std::string_view NameField(const std::uint8_t* field) {
    // A name that fills the field has no NUL: FLOOR4_8 gives length 8, and the bound keeps the
    // loop out of the next field.
    std::size_t length = 0;
    while (length < 8 && field[length] != 0) ++length;
    // A view of the record's own bytes, not a copy: it is valid only as long as the lump's table
    // is.
    return {reinterpret_cast<const char*>(field), length};
}

// Gives the raw bytes of a record whose fields are picked out by offset. It reads level.Tables, so
// both callers deal with the Text format first.
const std::uint8_t* Record(const LevelData& level, LevelLump lump, std::uint32_t index) {
    return RecordAt(*level.Tables, lump, index);
}

}  // namespace

// Only five tables are counted here; the address of tables is kept, so passing a temporary would
// leave the level with a dangling pointer.
LevelData DataOfTables(LevelFormat format, const LevelTables& tables) {
    LevelData level{format, {}, &tables, {}};
    level.Counts[static_cast<int>(DataKind::Vertex)] = tables.Tables[static_cast<int>(LevelLump::Vertexes)].Count;
    level.Counts[static_cast<int>(DataKind::Linedef)] = tables.Tables[static_cast<int>(LevelLump::Linedefs)].Count;
    level.Counts[static_cast<int>(DataKind::Sidedef)] = tables.Tables[static_cast<int>(LevelLump::Sidedefs)].Count;
    level.Counts[static_cast<int>(DataKind::Sector)] = tables.Tables[static_cast<int>(LevelLump::Sectors)].Count;
    level.Counts[static_cast<int>(DataKind::Thing)] = tables.Tables[static_cast<int>(LevelLump::Things)].Count;
    return level;
}

DataVertex VertexOf(const LevelData& level, std::uint32_t index) {
    // The Text test comes first in each accessor, because these records come from level.Text and
    // not from the tables.
    if (level.Format == LevelFormat::Text) return level.Text.Vertexes[index];
    const MapVertex v = VertexAt(*level.Tables, index);
    return {v.X, v.Y};
}

DataLinedef LinedefOf(const LevelData& level, std::uint32_t index) {
    if (level.Format == LevelFormat::Text) return level.Text.Linedefs[index];
    if (level.Format == LevelFormat::Hexen) {
        const MapHexenLinedef l = HexenLinedefAt(*level.Tables, index);
        // A Hexen linedef has five args and no tag, so Tag is set to 0.
        return {l.A,
                l.B,
                l.Flags,
                l.Special,
                0,
                {l.Args[0], l.Args[1], l.Args[2], l.Args[3], l.Args[4]},
                SidedefNumber(static_cast<std::uint16_t>(l.BottomSidedef)),
                SidedefNumber(static_cast<std::uint16_t>(l.TopSidedef))};
    }
    const MapLinedef l = LinedefAt(*level.Tables, index);
    // The cast to 16 unsigned bits comes before the test for none: a stored -1 becomes 65535 and
    // so NoSidedef, while a stored -2 becomes 65534, an ordinary number that FindProblems can
    // report as past the table.
    return {l.A,
            l.B,
            l.Flags,
            l.Special,
            l.Tag,
            {},
            SidedefNumber(static_cast<std::uint16_t>(l.BottomSidedef)),
            SidedefNumber(static_cast<std::uint16_t>(l.TopSidedef))};
}

DataSidedef SidedefOf(const LevelData& level, std::uint32_t index) {
    if (level.Format == LevelFormat::Text) return level.Text.Sidedefs[index];
    // The record's words: x offset, y offset, the upper, lower and middle textures, the sector.
    const std::uint8_t* r = Record(level, LevelLump::Sidedefs, index);
    // The members Flags, Tint and Unknown serve only as offsets of the words named above. The two
    // texture offsets are signed, the sector number unsigned: a word of 0xFFFF is sector 65535,
    // not -1.
    return {Signed16(r + offsetof(MapSidedef, Flags)),         Signed16(r + offsetof(MapSidedef, Tint)),
            NameField(r + offsetof(MapSidedef, Names[0])), NameField(r + offsetof(MapSidedef, Names[1])),
            NameField(r + offsetof(MapSidedef, Names[2])), Word16(r + offsetof(MapSidedef, Unknown))};
}

DataSector SectorOf(const LevelData& level, std::uint32_t index) {
    if (level.Format == LevelFormat::Text) return level.Text.Sectors[index];
    const std::uint8_t* r = Record(level, LevelLump::Sectors, index);
    // The numbers are read as signed words, so a floor below zero keeps its sign: 0xFFF8 is -8.
    return {Signed16(r + offsetof(MapSector, FloorHeight)),
            Signed16(r + offsetof(MapSector, CeilingHeight)),
            NameField(r + offsetof(MapSector, FloorName)),
            NameField(r + offsetof(MapSector, CeilingName)),
            Signed16(r + offsetof(MapSector, Light)),
            Signed16(r + offsetof(MapSector, Special)),
            Signed16(r + offsetof(MapSector, Tag))};
}

DataThing ThingOf(const LevelData& level, std::uint32_t index) {
    if (level.Format == LevelFormat::Text) return level.Text.Things[index];
    if (level.Format == LevelFormat::Hexen) {
        const MapHexenThing t = HexenThingAt(*level.Tables, index);
        return {t.X,   t.Y,      t.Angle,
                t.Type, t.Options, t.Tid,
                t.Height, t.Special, {t.Args[0], t.Args[1], t.Args[2], t.Args[3], t.Args[4]}};
    }
    const MapThing t = ThingAt(*level.Tables, index);
    // The zeros stand for Tid, Z and Special, which a DOOM thing record lacks.
    return {t.X, t.Y, t.Angle, t.Type, t.Options, 0, 0, 0, {}};
}

bool InSinglePlay(const LevelData& level, const DataThing& thing, int skillBit) {
    // A thing without the skill's bit is out whatever the mode bits say; only then does the format
    // decide which mode bit counts, and with which sense.
    if ((thing.Flags & skillBit) == 0) return false;
    return level.Format == LevelFormat::Hexen ? (thing.Flags & 0x100) != 0 : (thing.Flags & 0x10) == 0;
}

LevelStats StatsOf(const LevelData& level) {
    LevelStats stats{};
    for (std::uint32_t i = 0; i < level.Counts[static_cast<int>(DataKind::Thing)]; ++i) {
        const DataThing thing = ThingOf(level, i);
        // Null for a type the table does not know: such a thing still counts in Things, but not as
        // a monster.
        const ThingKind* kind = FindThingKind(thing.Type);
        // A thing counts once for each skill it is on: flags 3 in DOOM format add to easy and
        // medium, not to hard.
        for (int skill = 0; skill < 3; ++skill) {
            if (!InSinglePlay(level, thing, 1 << skill)) continue;
            ++stats.Things[skill];
            if (kind != nullptr && kind->CountsAsKill) ++stats.Monsters[skill];
        }
    }
    for (std::uint32_t i = 0; i < level.Counts[static_cast<int>(DataKind::Sector)]; ++i)
        if (SectorOf(level, i).Special == 9) ++stats.Secrets;
    for (std::uint32_t i = 0; i < level.Counts[static_cast<int>(DataKind::Vertex)]; ++i) {
        const DataVertex v = VertexOf(level, i);
        // The bounds start at the first vertex, not at 0: with vertexes at x 64 and 128, Left must
        // come out as 64.
        if (i == 0) {
            stats.Left = stats.Right = v.X;
            stats.Bottom = stats.Top = v.Y;
        }
        stats.Left = std::min(stats.Left, v.X);
        stats.Right = std::max(stats.Right, v.X);
        stats.Bottom = std::min(stats.Bottom, v.Y);
        stats.Top = std::max(stats.Top, v.Y);
    }
    return stats;
}

namespace {

void Note(ProblemList& problems, ProblemKind kind, DataKind element, std::uint32_t index, std::int64_t detail,
          bool back = false) {
    // Past the limit a problem is counted but its details are dropped, so Items is never written
    // beyond its end.
    if (problems.Count < ProblemLimit) {
        problems.Items[problems.Count++] = Problem{kind, element, back, index, detail};
    } else {
        ++problems.Unlisted;
    }
}

// One end of a boundary line of a sector: sorted by sector, then vertex, the ends of
// each sector's vertexes lie together, and a vertex with an odd run is open.
struct SectorEnd {
    std::uint32_t Sector, Vertex;
};

// The sectors whose boundary does not close: each line with both vertexes gives its
// two ends to the sector of each of its sides (to one sector twice when both sides
// face it, which changes no count's parity).
bool FindOpenSectors(const LevelData& level, ProblemList& problems) {
    const std::uint32_t lines = level.Counts[static_cast<int>(DataKind::Linedef)];
    const std::uint32_t vertexes = level.Counts[static_cast<int>(DataKind::Vertex)];
    const std::uint32_t sidedefs = level.Counts[static_cast<int>(DataKind::Sidedef)];
    const std::uint32_t sectors = level.Counts[static_cast<int>(DataKind::Sector)];
    // Room for the most ends possible, two sides with two vertexes each a line. The extra byte
    // keeps the request above zero for a level without linedefs.
    auto* ends = static_cast<SectorEnd*>(platform::AllocateBlock(std::size_t{lines} * 4 * sizeof(SectorEnd) + 1));
    if (ends == nullptr) return false;
    std::size_t count = 0;
    for (std::uint32_t i = 0; i < lines; ++i) {
        const DataLinedef line = LinedefOf(level, i);
        // A skipped line gives no ends, so its neighbours' ends may stay unpaired and its sector
        // be reported as unclosed as well.
        if (line.V1 >= vertexes || line.V2 >= vertexes) continue;
        for (const std::int64_t side : {line.Front, line.Back}) {
            if (side < 0 || side >= sidedefs) continue;
            const std::uint32_t sector = SidedefOf(level, static_cast<std::uint32_t>(side)).Sector;
            if (sector >= sectors) continue;
            ends[count++] = SectorEnd{sector, line.V1};
            ends[count++] = SectorEnd{sector, line.V2};
        }
    }
    // The sort brings equal ends together, so that one pass can count them without a table for
    // each sector.
    std::sort(ends, ends + count, [](const SectorEnd& a, const SectorEnd& b) {
        return a.Sector != b.Sector ? a.Sector < b.Sector : a.Vertex < b.Vertex;
    });
    for (std::size_t at = 0; at < count;) {
        const std::uint32_t sector = ends[at].Sector;
        std::int64_t open = -1;  // the sector's first vertex with an odd count of ends
        for (; at < count && ends[at].Sector == sector;) {
            std::size_t run = at;
            while (run < count && ends[run].Sector == sector && ends[run].Vertex == ends[at].Vertex) ++run;
            if ((run - at) % 2 != 0 && open < 0) open = ends[at].Vertex;
            at = run;
        }
        // One problem a sector, however many of its vertexes are open; the sort makes the sectors
        // come in rising order.
        if (open >= 0) Note(problems, ProblemKind::UnclosedSector, DataKind::Sector, sector, open);
    }
    platform::ReleaseBlock(ends);
    return true;
}

}  // namespace

bool FindProblems(const LevelData& level, ProblemList& problems) {
    // Resetting the two counts is enough to reuse a list: Items behind Count is never read.
    problems.Count = 0;
    problems.Unlisted = 0;
    const std::uint32_t lines = level.Counts[static_cast<int>(DataKind::Linedef)];
    const std::uint32_t vertexes = level.Counts[static_cast<int>(DataKind::Vertex)];
    const std::uint32_t sidedefs = level.Counts[static_cast<int>(DataKind::Sidedef)];
    const std::uint32_t sectors = level.Counts[static_cast<int>(DataKind::Sector)];
    for (std::uint32_t i = 0; i < lines; ++i) {
        const DataLinedef line = LinedefOf(level, i);
        // Each end is tested by itself, so a line with both vertexes missing gives two problems.
        for (const std::uint32_t vertex : {line.V1, line.V2})
            if (vertex >= vertexes) Note(problems, ProblemKind::VertexMissing, DataKind::Linedef, i, vertex);
    }
    // A second pass over the same lines, so that all missing vertexes are noted before the first
    // missing sidedef.
    for (std::uint32_t i = 0; i < lines; ++i) {
        const DataLinedef line = LinedefOf(level, i);
        if (line.Front < 0 || line.Front >= sidedefs)
            Note(problems, ProblemKind::SidedefMissing, DataKind::Linedef, i, line.Front);
        // The comparison is made in signed 64 bits, so the -1 of a one-sided line is below any
        // count and passes.
        if (line.Back >= sidedefs) Note(problems, ProblemKind::SidedefMissing, DataKind::Linedef, i, line.Back, true);
    }
    for (std::uint32_t i = 0; i < sidedefs; ++i) {
        const std::uint32_t sector = SidedefOf(level, i).Sector;
        if (sector >= sectors) Note(problems, ProblemKind::SectorMissing, DataKind::Sidedef, i, sector);
    }
    for (std::uint32_t i = 0; i < lines; ++i) {
        const DataLinedef line = LinedefOf(level, i);
        // VertexOf must not be called with a number past the table; such lines were noted in the
        // first pass.
        if (line.V1 >= vertexes || line.V2 >= vertexes) continue;
        const DataVertex a = VertexOf(level, line.V1), b = VertexOf(level, line.V2);
        // Compares positions, not numbers: two different vertexes on one point count as well.
        if (a.X == b.X && a.Y == b.Y) Note(problems, ProblemKind::ZeroLength, DataKind::Linedef, i, line.V1);
    }
    // On failure the problems noted so far stay in the list, but the player start has not been
    // looked for.
    if (!FindOpenSectors(level, problems)) return false;
    bool start = false;
    for (std::uint32_t i = 0; i < level.Counts[static_cast<int>(DataKind::Thing)] && !start; ++i)
        start = ThingOf(level, i).Type == 1;
    // Noted last, so in a list that is already full it only raises Unlisted.
    if (!start) Note(problems, ProblemKind::NoPlayerStart, DataKind::Thing, 0, 0);
    return true;
}

}  // namespace leveldump
