// SPDX-License-Identifier: GPL-2.0-or-later
// Level formats: the lookahead behind the marker, the rows of each format.
#include "levelformat.h"

#include <cstdio>
#include <cstring>

namespace leveldump {
namespace {

// The lump names a level is made of: the walk behind the marker ends at the first other name.
constexpr const char* LevelLumpNames[] = {"THINGS", "LINEDEFS", "SIDEDEFS", "VERTEXES", "SEGS",    "SSECTORS",
                                          "NODES",  "SECTORS",  "REJECT",   "BLOCKMAP", "BEHAVIOR", "SCRIPTS"};

bool IsLevelLumpName(const LumpEntry& entry) {
    for (const char* name : LevelLumpNames)
        if (wadfile::EntryNameIs(entry, name)) return true;
    return false;
}

// The form of the lump's first four bytes; nullptr for none of NodeForms (or a lump
// too short or outside the file).
const NodeForm* FormOfLump(WadStream& stream, const LumpEntry& entry) {
    if (entry.LumpOffset < 0 || entry.LumpSize < 4 || entry.LumpOffset > stream.Size - 4) return nullptr;
    char first[4];
    SeekWad(stream, entry.LumpOffset);
    if (ReadWad(stream, first, sizeof first) != sizeof first) return nullptr;
    for (const NodeForm& form : NodeForms)
        if (std::memcmp(first, form.Signature, 4) == 0) return &form;
    return nullptr;
}

// The line of the last level whose form was asked for: the run asks once per level.
char FormLine[CutLineRoom];
// The stream that reads the node lumps' first bytes, apart from the directory's.
WadStream FormStream;

}  // namespace

void ReadLevelForm(WadStream& directory, const char* wadName, LevelForm& form) {
    // The entries once, in order: the directory stream never goes back, so it reads
    // nothing more than the walk on would have read.
    form.Format = LevelFormat::Doom;
    form.Nodes = nullptr;
    form.Subsectors = nullptr;
    LumpEntry* const entries = form.Entries;
    int count = 0;
    while (count < LevelFormLookahead && ReadLumpEntry(directory, entries[count])) ++count;
    form.EntryCount = count;

    if (count >= 1 && wadfile::EntryNameIs(entries[0], "TEXTMAP")) {
        form.Format = LevelFormat::Text;
    } else {
        for (int i = 0; i < count && IsLevelLumpName(entries[i]); ++i)
            if (wadfile::EntryNameIs(entries[i], "BEHAVIOR")) form.Format = LevelFormat::Hexen;
        // Extended nodes leave SEGS empty: only then are the node lumps' first bytes
        // read, so that a DOOM-format level's run reads what it always read.
        const int segs = static_cast<int>(LevelLump::Segs), subsectors = static_cast<int>(LevelLump::Subsectors),
                  nodes = static_cast<int>(LevelLump::Nodes);
        if (count > nodes && entries[segs].LumpSize == 0 && OpenWad(FormStream, wadName) == 0) {
            form.Nodes = FormOfLump(FormStream, entries[nodes]);
            form.Subsectors = FormOfLump(FormStream, entries[subsectors]);
            CloseWadReporting(FormStream);
        }
    }
}

std::string_view NodeFormLine(const LevelForm& form) {
    if (form.Nodes == nullptr && form.Subsectors == nullptr) return {};
    int length = 0;
    constexpr const char* tail = "; the segs, subsectors and nodes are not decoded\r\n";
    if (form.Subsectors == nullptr)
        length = std::snprintf(FormLine, sizeof FormLine, "NODES holds %s (%s)%s", form.Nodes->Name,
                               form.Nodes->Signature, tail);
    else if (form.Nodes == nullptr)
        length = std::snprintf(FormLine, sizeof FormLine, "NODES holds no extended nodes, SSECTORS %s (%s)%s",
                               form.Subsectors->Name, form.Subsectors->Signature, tail);
    else
        length = std::snprintf(FormLine, sizeof FormLine, "NODES holds %s (%s), SSECTORS %s (%s)%s", form.Nodes->Name,
                               form.Nodes->Signature, form.Subsectors->Name, form.Subsectors->Signature, tail);
    if (length < 0) return {};
    return std::string_view(FormLine, static_cast<std::size_t>(length) < sizeof FormLine ? length : sizeof FormLine - 1);
}

DumpFileRow DumpRowFor(const LevelForm& form, int position) {
    if (form.Format == LevelFormat::Hexen && position == static_cast<int>(LevelLump::Things)) return HexenThingsFile;
    if (form.Format == LevelFormat::Hexen && position == static_cast<int>(LevelLump::Linedefs)) return HexenLinedefsFile;
    DumpFileRow row = DumpFiles[position];
    const LevelLump lump = static_cast<LevelLump>(position);
    const std::string_view line = NodeFormLine(form);
    if (!line.empty() && (lump == LevelLump::Segs || lump == LevelLump::Subsectors || lump == LevelLump::Nodes)) {
        row.Kind = DumpKind::NotDecoded;
        row.Comments = line;
        row.Layout = nullptr;
        row.SizeBound = CutLineRoom;
    }
    return row;
}

}  // namespace leveldump
