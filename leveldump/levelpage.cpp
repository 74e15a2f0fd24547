// SPDX-License-Identifier: GPL-2.0-or-later
// The level page and the run's two level files.
#include "levelpage.h"

#include "memory.h"
#include "outputs.h"
#include "textlevel.h"
#include "textmap.h"
#include "thingtypes.h"

namespace leveldump {
namespace {

DumpFile Page;      // one large buffer: module state, not the stack
ProblemList Found;  // the level's problems
void* TextBlock;    // the TEXTMAP's records, released at the next run's level files

// Room for count records of a kind from the block at *at.
template <typename Record>
TextTable<Record> Room(unsigned char*& at, std::uint32_t count) {
    const TextTable<Record> table{reinterpret_cast<Record*>(at), count, 0, 0, 0};
    at += std::size_t{count} * sizeof(Record);
    return table;
}

std::uint32_t Taken(std::uint32_t seen) { return seen < RecordLimit ? seen : RecordLimit; }

// The TEXTMAP's records: the blocks counted, room made, the text parsed into it.
bool TextLevelData(const HeldTextmap& textmap, LevelData& level) {
    const std::string_view source(textmap.Text, textmap.Size);
    TextRecordTables tables{};
    TextmapParse parse{};
    parse.Records = &tables;
    ParseTextmap(source, parse);
    const std::uint32_t vertexes = Taken(tables.Vertexes.Seen), linedefs = Taken(tables.Linedefs.Seen),
                        sidedefs = Taken(tables.Sidedefs.Seen), sectors = Taken(tables.Sectors.Seen),
                        things = Taken(tables.Things.Seen);
    platform::ReleaseBlock(TextBlock);
    // Each record is of 4- and 8-byte fields: the largest alignment first.
    TextBlock = platform::AllocateBlock(std::size_t{linedefs} * sizeof(DataLinedef) +
                                        std::size_t{sidedefs} * sizeof(DataSidedef) +
                                        std::size_t{sectors} * sizeof(DataSector) +
                                        std::size_t{things} * sizeof(DataThing) +
                                        std::size_t{vertexes} * sizeof(DataVertex) + 1);
    if (TextBlock == nullptr) return false;
    auto* at = static_cast<unsigned char*>(TextBlock);
    tables.Linedefs = Room<DataLinedef>(at, linedefs);
    tables.Sidedefs = Room<DataSidedef>(at, sidedefs);
    tables.Sectors = Room<DataSector>(at, sectors);
    tables.Things = Room<DataThing>(at, things);
    tables.Vertexes = Room<DataVertex>(at, vertexes);
    ParseTextmap(source, parse);
    level = LevelData{LevelFormat::Text,
                      {tables.Vertexes.Count, tables.Linedefs.Count, tables.Sidedefs.Count, tables.Sectors.Count,
                       tables.Things.Count},
                      nullptr,
                      {tables.Vertexes.Records, tables.Linedefs.Records, tables.Sidedefs.Records,
                       tables.Sectors.Records, tables.Things.Records}};
    return true;
}

}  // namespace

std::uint64_t LevelPageBound() {
    // The columns hold level.json's records without their keys, but each "<" of a name
    // as six bytes; a radius entry: the type's 4 digits, 3 of the radius and 4 marks.
    return LevelPageTemplateSize + 6 * LevelJsonBound + 16 * ThingKinds.size();
}

void WriteLevelPage(const LevelJsonInput& input, const LevelJsonWritten& written) {
    const std::string_view page(reinterpret_cast<const char*>(LevelPageTemplate), LevelPageTemplateSize);
    const std::size_t data = page.find(LevelPageDataMark);
    const std::size_t radii = page.find(LevelPageRadiiMark, data);
    CreateDump(Page, LevelPageFileName);
    if (data == std::string_view::npos || radii == std::string_view::npos) {
        WriteDumpText(Page, page);  // a template without its two marks, as it is
    } else {
        WriteDumpText(Page, page.substr(0, data));
        WriteLevelColumnsText(Page, input, written);
        WriteDumpText(Page, page.substr(data + LevelPageDataMark.size(), radii - data - LevelPageDataMark.size()));
        WriteThingRadiiText(Page);
        WriteDumpText(Page, page.substr(radii + LevelPageRadiiMark.size()));
    }
    CloseDump(Page);
}

bool WriteLevelFiles(LevelFormat format, const char* wadName, const char* levelName) {
    LevelData level = DataOfTables(format, Level);
    if (format == LevelFormat::Text && !TextLevelData(Textmap, level)) return false;
    if (!FindProblems(level, Found)) return false;
    const LevelStats stats = StatsOf(level);
    const LevelJsonInput input{&level, &stats, &Found, wadName, levelName};
    WriteLevelPage(input, WriteLevelJson(input));
    return true;
}

void ReleaseLevelData() {
    platform::ReleaseBlock(TextBlock);
    TextBlock = nullptr;
}

}  // namespace leveldump
