// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for the TEXTMAP parse: one input is one TEXTMAP text.
//
// Besides the sanitizers, each input checks what every parse must give: a first
// pass without room counts the blocks; a second with room for some of them stores
// exactly the first ones of each kind and finds the same counts, error line and
// cut; the drawing's linedefs and level.json's agree; no kept record names a dropped
// one, nor is one; every coordinate lies in -32768..32767; the error line lies in
// the text.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "textmap.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_textmap: %s\n", what);
    std::abort();
}

// Room for at most this many records of a kind: the rest is only counted.
constexpr std::uint32_t FuzzRoom = 4096;

template <typename Record>
std::uint32_t RoomFor(const leveldump::TextTable<Record>& counted) {
    return counted.Seen < FuzzRoom ? counted.Seen : FuzzRoom;
}

bool InRange(std::int32_t coordinate) { return coordinate >= -32768 && coordinate <= 32767; }

// Room for the records of each kind that a first parse counted, as the callers make it.
struct Tables {
    std::vector<leveldump::DataVertex> Vertexes;
    std::vector<leveldump::DataLinedef> Linedefs;
    std::vector<leveldump::DataSidedef> Sidedefs;
    std::vector<leveldump::DataSector> Sectors;
    std::vector<leveldump::DataThing> Things;
    leveldump::TextRecordTables Records;
};

template <typename Record>
leveldump::TextTable<Record> TableOf(std::vector<Record>& records, const leveldump::TextTable<Record>& counted) {
    records.resize(RoomFor(counted));
    return {records.data(), static_cast<std::uint32_t>(records.size()), 0, 0, 0};
}

void MakeRoom(Tables& t, const leveldump::TextRecordTables& counted) {
    t.Records = {TableOf(t.Vertexes, counted.Vertexes), TableOf(t.Linedefs, counted.Linedefs),
                 TableOf(t.Sidedefs, counted.Sidedefs), TableOf(t.Sectors, counted.Sectors),
                 TableOf(t.Things, counted.Things)};
}

// A name of a kept record is "-", empty or bytes of the text: never a dropped block's mark.
bool NameOfText(std::string_view name, std::string_view text) {
    return name.empty() || name == "-" || (name.data() >= text.data() && name.data() + name.size() <= text.data() + text.size());
}

// A number that names a record of a table after the parse: one kept (below count) or
// none that was stored (below 0, or at least the stored count before the drop).
bool NamesKeptOrNone(std::int64_t number, std::uint32_t count, std::uint32_t storedBefore) {
    return number < 0 || number < count || number >= storedBefore;
}

// A drawing's sidedef number as level.json gives it: every negative one is -1, none.
std::int64_t SideNumber(std::int32_t side) { return side < 0 ? -1 : side; }

template <typename Record, typename Other>
bool SameCounts(const leveldump::TextTable<Record>& a, const leveldump::TextTable<Other>& b) {
    return a.Seen == b.Seen && a.Dropped == b.Dropped;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    leveldump::TextRecordTables countedRecords{};
    leveldump::TextmapParse counted{};
    counted.Records = &countedRecords;
    leveldump::ParseTextmap(text, counted);
    if (counted.Vertexes.Count != 0 || counted.Linedefs.Count != 0 || counted.Things.Count != 0 ||
        countedRecords.Sidedefs.Count != 0 || countedRecords.Sectors.Count != 0)
        Fail("a parse without room stored records");

    std::vector<leveldump::DrawVertex> vertexes(RoomFor(counted.Vertexes));
    std::vector<leveldump::DrawLinedef> linedefs(RoomFor(counted.Linedefs));
    std::vector<leveldump::DrawThing> things(RoomFor(counted.Things));
    Tables tables;
    MakeRoom(tables, countedRecords);
    leveldump::TextmapParse parse{};
    parse.Vertexes = {vertexes.data(), static_cast<std::uint32_t>(vertexes.size()), 0, 0, 0};
    parse.Linedefs = {linedefs.data(), static_cast<std::uint32_t>(linedefs.size()), 0, 0, 0};
    parse.Things = {things.data(), static_cast<std::uint32_t>(things.size()), 0, 0, 0};
    parse.Records = &tables.Records;
    leveldump::ParseTextmap(text, parse);
    const leveldump::TextRecordTables& records = tables.Records;

    if (parse.Vertexes.Seen != counted.Vertexes.Seen || parse.Linedefs.Seen != counted.Linedefs.Seen ||
        parse.Things.Seen != counted.Things.Seen)
        Fail("the second parse counted other blocks than the first");
    if (parse.ErrorLine != counted.ErrorLine || parse.Cut != counted.Cut)
        Fail("the second parse found another error line or cut than the first");
    if (parse.Vertexes.Dropped != counted.Vertexes.Dropped || parse.Linedefs.Dropped != counted.Linedefs.Dropped ||
        parse.Things.Dropped != counted.Things.Dropped)
        Fail("the second parse dropped other blocks than the first");
    if (!SameCounts(records.Vertexes, countedRecords.Vertexes) || !SameCounts(records.Linedefs, countedRecords.Linedefs) ||
        !SameCounts(records.Sidedefs, countedRecords.Sidedefs) || !SameCounts(records.Sectors, countedRecords.Sectors) ||
        !SameCounts(records.Things, countedRecords.Things) || !SameCounts(records.Vertexes, parse.Vertexes) ||
        !SameCounts(records.Linedefs, parse.Linedefs) || !SameCounts(records.Things, parse.Things))
        Fail("the records for level.json counted or dropped other blocks than the drawing's");
    // The first blocks up to the room, less the spoiled ones (and the linedefs that
    // name a dropped vertex).
    const std::uint32_t goodThings = parse.Things.Seen - parse.Things.Dropped;
    if (parse.Things.Count != std::min<std::size_t>(goodThings, things.size()))
        Fail("the parse stored other than the first whole things up to its room");
    if (parse.Vertexes.Count > vertexes.size() || parse.Vertexes.Count + parse.Vertexes.Dropped < vertexes.size())
        Fail("the parse stored other than the first whole vertexes up to its room");
    if (parse.Linedefs.Count > std::min<std::size_t>(parse.Linedefs.Seen - parse.Linedefs.Dropped, linedefs.size()))
        Fail("the parse stored more linedefs than the whole ones up to its room");
    if (records.Sectors.Count > tables.Sectors.size() || records.Sectors.Count + records.Sectors.Dropped < tables.Sectors.size() ||
        records.Sidedefs.Count > tables.Sidedefs.size())
        Fail("the parse stored other than the first whole sectors and sidedefs up to its room");
    // Every vertex block is stored (a spoiled one as its place holder) up to the room.
    const auto vertexesStored = static_cast<std::uint32_t>(std::min<std::size_t>(parse.Vertexes.Seen, vertexes.size()));
    for (std::uint32_t i = 0; i < parse.Linedefs.Count && parse.Vertexes.Dropped > 0; ++i)
        for (const std::uint32_t end : {linedefs[i].V1, linedefs[i].V2})
            if (!NamesKeptOrNone(end, parse.Vertexes.Count, vertexesStored)) Fail("a linedef names a dropped vertex");
    // The drawing's linedefs and level.json's are the same lines, naming the same
    // vertexes and sidedefs, and a sidedef number names a kept sidedef or none stored.
    if (records.Linedefs.Count != parse.Linedefs.Count) Fail("the drawing and level.json keep other linedefs");
    const std::uint32_t sidedefsStored = static_cast<std::uint32_t>(tables.Sidedefs.size());
    for (std::uint32_t i = 0; i < parse.Linedefs.Count; ++i) {
        const leveldump::DataLinedef& line = tables.Linedefs[i];
        if (line.V1 != linedefs[i].V1 || line.V2 != linedefs[i].V2 || line.Front != SideNumber(linedefs[i].Front) ||
            line.Back != SideNumber(linedefs[i].Back))
            Fail("the drawing's linedef and level.json's differ");
        if (!NamesKeptOrNone(line.Front, records.Sidedefs.Count, sidedefsStored) ||
            !NamesKeptOrNone(line.Back, records.Sidedefs.Count, sidedefsStored))
            Fail("a linedef names a dropped sidedef");
    }
    const std::uint32_t sectorsStored = static_cast<std::uint32_t>(tables.Sectors.size());
    for (std::uint32_t i = 0; i < records.Sidedefs.Count; ++i) {
        const leveldump::DataSidedef& side = tables.Sidedefs[i];
        if (!NamesKeptOrNone(side.Sector, records.Sectors.Count, sectorsStored)) Fail("a sidedef names a dropped sector");
        if (!NameOfText(side.Upper, text) || !NameOfText(side.Lower, text) || !NameOfText(side.Middle, text))
            Fail("a kept sidedef is a dropped block's");
    }
    for (std::uint32_t i = 0; i < records.Sectors.Count; ++i)
        if (!NameOfText(tables.Sectors[i].FloorFlat, text) || !NameOfText(tables.Sectors[i].CeilingFlat, text))
            Fail("a kept sector is a dropped block's");
    vertexes.resize(parse.Vertexes.Count);
    things.resize(parse.Things.Count);
    for (const leveldump::DrawVertex& v : vertexes)
        if (!InRange(v.X) || !InRange(v.Y)) Fail("a vertex outside -32768..32767");
    for (const leveldump::DrawThing& t : things)
        if (!InRange(t.X) || !InRange(t.Y)) Fail("a thing outside -32768..32767");
    std::uint64_t lines = 1;
    for (const char c : text) lines += c == '\n';
    if (parse.ErrorLine > lines) Fail("an error line past the text's last line");
    return 0;
}
