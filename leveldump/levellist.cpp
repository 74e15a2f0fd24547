// SPDX-License-Identifier: GPL-2.0-or-later
// The level list: the directory walk, each level's form and its record counts.
#include "levellist.h"

#include <cstdint>

#include "console.h"
#include "levelformat.h"
#include "records.h"
#include "textlevel.h"

namespace leveldump {
namespace {

// The level's form (its entries behind the marker) for the list.
LevelForm Form;

// The whole records the lump at the place holds inside the file.
std::uint32_t RecordCount(const LevelForm& form, LevelLump lump, std::int64_t fileSize) {
    const int position = static_cast<int>(lump);
    if (position >= form.EntryCount) return 0;
    const std::int64_t held = HeldLumpBytes(form.Entries[position], fileSize);
    return static_cast<std::uint32_t>(held / RecordSizes[DumpRowFor(form, position).LayoutIndex]);
}

const char* FormatName(LevelFormat format) {
    switch (format) {
        case LevelFormat::Doom: return "DOOM";
        case LevelFormat::Hexen: return "Hexen";
        case LevelFormat::Text: return "UDMF";
    }
    return "";
}

}  // namespace

int LevelSlot(std::string_view name) {
    if (wadfile::IsEpisodeLevelName(name)) return (name[1] - '1') * 9 + (name[3] - '1');
    if (wadfile::IsMapLevelName(name)) return 81 + (name[3] - '0') * 10 + (name[4] - '0') - 1;
    return -1;
}

ListEnd ListLevels(WadStream& stream, const char* wadName, std::FILE* out) {
    // The lookup's walk (wad.h): it looks at the break, and reads no more entries than
    // the file holds.
    bool seen[LevelSlotCount] = {};
    WadHeader header{};
    StartDirectory(stream, header);
    DirectoryWalk walk = StartWalk(stream, INT64_MAX);
    for (LumpEntry entry{}; WalkEntry(walk, entry);) {
        const std::string_view name = wadfile::EntryName(entry);
        const int slot = LevelSlot(name);
        if (slot < 0 || seen[slot]) continue;
        seen[slot] = true;
        // The entries behind the marker are read for the form, then the walk goes on
        // from the marker, so that a level right behind another is found too.
        const std::int64_t behindMarker = stream.Position;
        ReadLevelForm(stream, wadName, Form);
        std::uint32_t things, linedefs, sectors;
        if (Form.Format == LevelFormat::Text) {
            TextLevelCounts counts{};
            if (!CountTextLevel(wadName, Form.Entries[0], counts)) return ListEnd::OutOfMemory;
            things = counts.Things;
            linedefs = counts.Linedefs;
            sectors = counts.Sectors;
        } else {
            things = RecordCount(Form, LevelLump::Things, stream.Size);
            linedefs = RecordCount(Form, LevelLump::Linedefs, stream.Size);
            sectors = RecordCount(Form, LevelLump::Sectors, stream.Size);
        }
        std::fprintf(out, "%.*s\t%s\t%u\t%u\t%u\n", static_cast<int>(name.size()), name.data(),
                     FormatName(Form.Format), things, linedefs, sectors);
        SeekWad(stream, behindMarker);
    }
    return walk.Broken ? ListEnd::Broken : ListEnd::Listed;
}

}  // namespace leveldump
