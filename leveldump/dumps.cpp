// Level lump dumps: record lumps, the reject lump and the blockmap.
#include "dumps.h"

#include <cstring>

#include "dumptext.h"
#include "memory.h"
#include "run.h"

namespace leveldump {

LevelTables Level{};
BlockmapTable BlockmapWords{nullptr, 0};

namespace {

// What a record lump's dump file is called and the comment lines that open it.
struct RecordLumpRow {
    const char* FileName;
    const char* Comments;  // all comment lines, each ended by \n; "" for none
};

constexpr RecordLumpRow RecordLumpRows[RecordLumpCount] = {
    {"things.lev", "OPT=OPTION\n"},
    {"linedefs.lev",
     "SPCL=SPECIAL\n"
     "PSDB=Pointer to sidedef for the bottom\n"
     "PSDT=Pointer to sidedef for the TOP\n"},
    {"sidedefs.lev",
     "TINT=color remaping\n"
     "NAME1-3=texture for bottom middle and top respectivly\n"
     "?\?=Beats the hell outa me. Do you know?\n"},
    {"vertexes.lev", ""},
    {"segs.lev",
     "?\?=Beats the hell outa me. Do you know?\n"
     "LPTR=pointer to the accociated linedef\n"},
    {"ssector.lev", ""},
    {"nodes.lev",
     "NODES are still pretty much a mystery\n"
     "The last 2 numbers point to sectors\n"},
    {"sectors.lev",
     "FH=floor height CH=ceiling height\n"
     "FN=floor texture name FN=ceiling texture name\n"},
};

// The work areas of one dump: its WAD stream and its dump file (one dump at a time).
struct DumpWork {
    WadStream Stream;
    DumpFile File;
};
DumpWork Work;

// Field of a record as the dump lines print it: %d takes the signed value, %X the
// unsigned one.
int S(const std::uint8_t* record, int offset) { return Signed16(record + offset); }
unsigned U(const std::uint8_t* record, int offset) { return Word16(record + offset); }

void WriteRecordLine(DumpFile& file, RecordLump lump, int i, const std::uint8_t* r) {
    switch (lump) {
        case RecordLump::Things:
            WriteDump(file, "%05d:  X:%5d  Y:%5d  ANGLE:%3d  TYPE:%4d  OPT:%3d \n", i, S(r, 0), S(r, 2), S(r, 4),
                      S(r, 6), S(r, 8));
            break;
        case RecordLump::Linedefs:
            WriteDump(file, "%05d:\t A:%4d B:%4d FLAGS:%2X SPCL:%2d TAG:%2d PSDB:%4d PSDT:%4d \n", i, S(r, 0),
                      S(r, 2), U(r, 4), S(r, 6), S(r, 8), S(r, 10), S(r, 12));
            break;
        case RecordLump::Sidedefs:
            WriteDump(file, "%05d: FLAGS:%2X TINT:%3d NAME1:%-8s NAME2:%-8s NAME3:%-8s ??:%d\n", i, U(r, 0), S(r, 2),
                      NameTextOf(r + 4).Text, NameTextOf(r + 12).Text, NameTextOf(r + 20).Text, S(r, 28));
            break;
        case RecordLump::Vertexes:
            WriteDump(file, "%05d:\t X:%4d Y:%4d  \n", i, S(r, 0), S(r, 2));
            break;
        case RecordLump::Segs:
            // FLIP (offset 8) is printed before LPTR (offset 6), as the DOS program did.
            WriteDump(file, "%05d:\t A:%4d B:%4d ??:%4X FLIP:%4d LPTR:%4d ??:%4d \n", i, S(r, 0), S(r, 2), U(r, 4),
                      S(r, 8), S(r, 6), S(r, 10));
            break;
        case RecordLump::Subsectors:
            WriteDump(file, "%05d:\t SIDES:%4d START:%4d \n", i, S(r, 0), S(r, 2));
            break;
        case RecordLump::Nodes:
            WriteDump(file, "%05d:\t X:%4d Y:%4d ??:%4X ??:%4X\n", i, S(r, 0), S(r, 2), U(r, 4), U(r, 6));
            WriteDump(file, "        [%d,%d,%d,%d,%d,%d,%d,%d] ??:%4X ??:%4X  \n", S(r, 8), S(r, 10), S(r, 12),
                      S(r, 14), S(r, 16), S(r, 18), S(r, 20), S(r, 22), U(r, 24), U(r, 26));
            break;
        case RecordLump::Sectors:
            WriteDump(file, "%05d:  FH:%4d  CH:%4d  FN:%-8s  CN:%-8s  LIGHT:%2X  SPCL:%2d  TAG:%2d \n", i, S(r, 0),
                      S(r, 2), NameTextOf(r + 4).Text, NameTextOf(r + 12).Text, U(r, 20), S(r, 22), S(r, 24));
            break;
    }
}

// Opens the dump's WAD stream and positions it at the lump. Returns the bytes of the
// lump the file holds (0 when the WAD cannot be opened again or the lump lies outside it).
std::int64_t OpenLump(WadStream& stream, const LumpEntry& entry) {
    if (OpenWad(stream, WadName()) != 0) return 0;
    const std::int64_t held = HeldLumpBytes(entry, stream.Size);
    if (held > 0) SeekWad(stream, entry.LumpOffset);
    return held;
}

// Out of memory in the middle of a dump: the streams are closed (the dump file stays
// as written so far, empty), then the fatal-error exit.
[[noreturn]] void AbortDump(DumpWork& work) {
    CloseWad(work.Stream);
    CloseDump(work.File);
    AbortWithMessage("Out of Memory");
}

}  // namespace

// The bytes of record index of a table.
static const std::uint8_t* RecordAt(const LevelTables& level, RecordLump lump, std::uint32_t index) {
    return level.Tables[static_cast<int>(lump)].Storage + std::size_t{index} * RecordSizes[static_cast<int>(lump)];
}

MapThing ThingAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, RecordLump::Things, index);
    return MapThing{Signed16(r), Signed16(r + 2), Signed16(r + 4), Signed16(r + 6), Signed16(r + 8)};
}

MapLinedef LinedefAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, RecordLump::Linedefs, index);
    return MapLinedef{Word16(r),       Word16(r + 2),    Word16(r + 4),   Signed16(r + 6),
                      Signed16(r + 8), Signed16(r + 10), Signed16(r + 12)};
}

MapVertex VertexAt(const LevelTables& level, std::uint32_t index) {
    const std::uint8_t* r = RecordAt(level, RecordLump::Vertexes, index);
    return MapVertex{Signed16(r), Signed16(r + 2)};
}

NameText NameTextOf(const std::uint8_t* field) {
    NameText name{};
    for (int i = 0; i < 8 && field[i] != 0; ++i) name.Text[i] = static_cast<char>(field[i]);
    return name;
}

std::int64_t HeldLumpBytes(const LumpEntry& entry, std::int64_t fileSize) {
    if (entry.LumpOffset < 0 || entry.LumpSize < 0 || entry.LumpOffset > fileSize) return 0;
    const std::int64_t behind = fileSize - entry.LumpOffset;
    return entry.LumpSize < behind ? entry.LumpSize : behind;
}

void DumpRecords(LumpEntry entry, RecordLump lump) {
    const RecordLumpRow& row = RecordLumpRows[static_cast<int>(lump)];
    const std::uint32_t recordSize = RecordSizes[static_cast<int>(lump)];
    RecordTable& table = Level.Tables[static_cast<int>(lump)];

    const std::int64_t held = OpenLump(Work.Stream, entry);
    CreateDump(Work.File, row.FileName);
    table.Count = static_cast<std::uint32_t>(held / recordSize);
    // One byte more than the lump, as the DOS program took, so an empty lump has storage too.
    table.Storage = static_cast<std::uint8_t*>(platform::AllocateBlock(static_cast<std::size_t>(held) + 1));
    if (table.Storage == nullptr) {
        table.Count = 0;
        AbortDump(Work);
    }
    WriteDumpText(Work.File, row.Comments);

    if (held > 0) {
        // Whole records while the position is inside the lump. A lump whose size is not
        // a multiple of the record size gives a last record that takes bytes from behind
        // it: printed, not stored. At the end of the file the loop stops.
        const std::int64_t end = static_cast<std::int64_t>(entry.LumpOffset) + entry.LumpSize;
        std::uint8_t record[32];
        std::uint32_t stored = 0;
        for (std::uint32_t i = 0; Work.Stream.Position < end; ++i) {
            if (ReadWad(Work.Stream, record, recordSize) != recordSize) break;
            WriteRecordLine(Work.File, lump, static_cast<int>(i), record);
            if (i < table.Count) {
                std::memcpy(table.Storage + static_cast<std::size_t>(i) * recordSize, record, recordSize);
                stored = i + 1;
            }
        }
        // All of them, unless a read failed: the overview then sees only what was read.
        table.Count = stored;
    }
    CloseWad(Work.Stream);
    CloseDump(Work.File);
}

void DumpThings(LumpEntry entry) { DumpRecords(entry, RecordLump::Things); }
void DumpLinedefs(LumpEntry entry) { DumpRecords(entry, RecordLump::Linedefs); }
void DumpSidedefs(LumpEntry entry) { DumpRecords(entry, RecordLump::Sidedefs); }
void DumpVertexes(LumpEntry entry) { DumpRecords(entry, RecordLump::Vertexes); }
void DumpSegs(LumpEntry entry) { DumpRecords(entry, RecordLump::Segs); }
void DumpSubsectors(LumpEntry entry) { DumpRecords(entry, RecordLump::Subsectors); }
void DumpNodes(LumpEntry entry) { DumpRecords(entry, RecordLump::Nodes); }
void DumpSectors(LumpEntry entry) { DumpRecords(entry, RecordLump::Sectors); }

void DumpReject(LumpEntry) {
    // The lump's data is not read: the line below is all the file says.
    CreateDump(Work.File, "reject.lev");
    WriteDumpText(Work.File, "As far as I can tell this lump has no effect what so ever.\n");
    CloseDump(Work.File);
}

void DumpBlockmap(LumpEntry entry) {
    const std::int64_t held = OpenLump(Work.Stream, entry);
    CreateDump(Work.File, "blockm.lev");

    // The lump held whole: room for its words, and for one more word when an odd
    // size makes the last read take a byte from behind the lump. Behind the words, in
    // the same block, each word's "%4X," text: block lists overlap and are printed
    // many times over, so each is formatted once and copied.
    const std::size_t wordRoom = static_cast<std::size_t>(held) / 2 + 1;
    BlockmapWords.Count = 0;
    BlockmapWords.Words = static_cast<std::uint16_t*>(platform::AllocateBlock(wordRoom * (2 + ListWordChars)));
    if (BlockmapWords.Words == nullptr) AbortDump(Work);  // like the record dumps: the file stays empty
    WriteDumpText(Work.File,
                  "This puppy is really wierd. It has something to do with\n"
                  "collision with walls but I dont know how it works\n");
    if (held > 0) {
        const std::int64_t end = static_cast<std::int64_t>(entry.LumpOffset) + entry.LumpSize;
        std::uint8_t word[2];
        while (Work.Stream.Position < end && ReadWad(Work.Stream, word, 2) == 2)
            BlockmapWords.Words[BlockmapWords.Count++] = Word16(word);
    }

    const std::uint16_t* w = BlockmapWords.Words;
    const std::uint32_t count = BlockmapWords.Count;
    char* text = reinterpret_cast<char*>(BlockmapWords.Words + wordRoom);
    for (std::uint32_t j = 0; j < count; ++j) FormatListWord(text + j * ListWordChars, w[j]);

    if (count >= 4) WriteDump(Work.File, "%4X,%4X,%4X,%4X\n", w[0], w[1], w[2], w[3]);
    if (count >= 5) {
        // Block i's list runs from word (word i) up to the start of the next block's
        // list; the last block's list up to and including its first FFFF. Indices
        // outside the words read end a line early.
        const std::uint32_t firstList = w[4];
        int block = 0;
        for (std::uint32_t i = 4; i < firstList && i < count; ++i) {
            WriteDump(Work.File, "%4d: ", block++);
            const std::uint32_t start = w[i];
            std::uint32_t stop = count;
            if (i + 1 == firstList) {
                for (std::uint32_t j = start; j < count; ++j)
                    if (w[j] == 0xFFFF) {
                        stop = j + 1;
                        break;
                    }
            } else if (i + 1 < count && w[i + 1] < count) {
                stop = w[i + 1];
            }
            if (start < stop) WriteDumpBytes(Work.File, text + std::size_t{start} * ListWordChars,
                                             std::size_t{stop - start} * ListWordChars);
            WriteDumpText(Work.File, "\n");
        }
    }
    CloseWad(Work.Stream);
    CloseDump(Work.File);
}

void ReleaseLevelTables() {
    for (RecordTable& table : Level.Tables) {
        platform::ReleaseBlock(table.Storage);
        table = RecordTable{nullptr, 0};
    }
    platform::ReleaseBlock(BlockmapWords.Words);
    BlockmapWords = BlockmapTable{nullptr, 0};
}

}  // namespace leveldump
