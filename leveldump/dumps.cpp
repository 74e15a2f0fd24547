// SPDX-License-Identifier: GPL-2.0-or-later
// Level lump dumps: record lumps, the reject lump and the blockmap.
#include "dumps.h"

#include <cstddef>
#include <cstdio>

#include "dumptext.h"
#include "memory.h"
#include "messages.h"

namespace leveldump {

LevelTables Level{};
BlockmapTable BlockmapWords{nullptr, 0};

namespace {

// The work areas of one dump: its WAD stream, its dump file (one dump at a time), and
// the lines about its cuts, said on the error stream once the file stands whole.
struct DumpWork {
    WadStream Stream;
    DumpFile File;
    char Cuts[2][CutLineRoom];
    int CutCount;
};
DumpWork Work;

// Opens the dump file; no cut said yet.
void StartDump(DumpWork& work, const char* fileName) {
    work.CutCount = 0;
    CreateDump(work.File, fileName);
}

// Closes the dump file, then says its cuts if it stands whole: no line is said about
// a file that the break or a failed write removed.
void FinishDump(DumpWork& work) {
    if (!CloseDump(work.File)) return;
    for (int i = 0; i < work.CutCount; ++i) std::fprintf(Messages().Err, "%s: %s\n", work.File.Path, work.Cuts[i]);
}

// Opens the dump's WAD stream and positions it at the lump. Returns the bytes of the
// lump the file holds (0 when the WAD cannot be opened again or the lump lies outside it).
std::int64_t OpenLump(WadStream& stream, const char* wadName, const LumpEntry& entry) {
    if (OpenWad(stream, wadName) != 0) return 0;
    const std::int64_t held = HeldLumpBytes(entry, stream.Size);
    if (held > 0) SeekWad(stream, entry.LumpOffset);
    return held;
}

// Reads the lump's units of unit bytes into storage: each unit that starts inside
// the lump, as long as the file holds it whole, so that a lump whose size is no
// multiple of the unit ends in a unit that takes bytes from behind it. Returns the
// units read; a failed read ends them there.
std::uint32_t ReadUnits(WadStream& stream, std::int64_t held, std::uint32_t unit, std::uint8_t* storage) {
    const std::int64_t units = (held + unit - 1) / unit;
    const std::size_t got = ReadWad(stream, storage, static_cast<std::size_t>(units) * unit);
    return static_cast<std::uint32_t>(got / unit);
}

// Ends the dump file with the line that says where and why it was cut, and says the
// same on the error stream once the file is closed.
void ReportCut(DumpWork& work, const char* text) {
    char line[CutLineRoom];
    const int length = std::snprintf(line, sizeof line, "%s\r\n", text);
    if (length > 0) WriteDumpText(work.File, std::string_view(line, static_cast<std::size_t>(length)));
    if (work.CutCount < 2) std::snprintf(work.Cuts[work.CutCount++], CutLineRoom, "%s", text);
}

// blockm.lev's cut line at BlockmapTextLimit; where is "in the line of" or "before the
// line of" the block.
void ReportBlockLinesCut(DumpWork& work, const char* where, int block) {
    char cut[CutLineRoom];
    std::snprintf(cut, sizeof cut, "Cut at %llu bytes, %s block %d: no real level's blockmap prints this much",
                  static_cast<unsigned long long>(BlockmapTextLimit), where, block);
    ReportCut(work, cut);
}

// The cut line of a lump read only up to its limit: limit units of what (records,
// words) out of the lump's whole count.
void ReportCountCut(DumpWork& work, const char* what, std::uint32_t limit, std::int64_t whole) {
    char cut[CutLineRoom];
    std::snprintf(cut, sizeof cut, "Cut after %u %s: the lump holds %lld, more than any real level", limit, what,
                  static_cast<long long>(whole));
    ReportCut(work, cut);
}

// Out of memory in the middle of a dump: the streams are closed (the dump file stays
// as written so far, empty).
DumpEnd StopDump(DumpWork& work) {
    FinishDump(work);
    CloseWadReporting(work.Stream);
    return work.File.Broken ? DumpEnd::Broken : DumpEnd::OutOfMemory;
}

// The end of a dump that ran through: the streams closed.
DumpEnd EndDump(DumpWork& work) {
    FinishDump(work);
    CloseWadReporting(work.Stream);
    return work.File.Broken ? DumpEnd::Broken : DumpEnd::Written;
}

DumpEnd DumpRecords(const char* wadName, const LumpEntry& entry, const DumpFileRow& row) {
    const int layout = row.LayoutIndex;
    const std::uint32_t recordSize = RecordSizes[layout];
    RecordTable& table = Level.Tables[static_cast<int>(row.Lump)];

    const std::int64_t held = OpenLump(Work.Stream, wadName, entry);
    StartDump(Work, row.FileName);
    // A lump of more records than RecordLimit is read, printed and held up to the limit.
    const std::int64_t starting = (held + recordSize - 1) / recordSize;  // records that start inside the lump
    const bool cut = starting > RecordLimit;
    const std::int64_t taken = cut ? std::int64_t{RecordLimit} * recordSize : held;
    // Room for every record taken: the DOS program took one byte more than the lump,
    // so an empty lump has storage too, and a last record that takes bytes from behind
    // the lump fits.
    table.Count = 0;
    table.Storage = static_cast<std::uint8_t*>(platform::AllocateBlock(static_cast<std::size_t>(taken) + recordSize));
    if (table.Storage == nullptr) return StopDump(Work);
    WriteDumpText(Work.File, row.Comments);

    // Every record read is printed; a last record made partly of the bytes behind the
    // lump is printed but not counted. A failed read ends the records where it failed,
    // and the overview then sees only what was read.
    const std::uint32_t read = taken > 0 ? ReadUnits(Work.Stream, taken, recordSize, table.Storage) : 0;
    const std::uint32_t whole = static_cast<std::uint32_t>(taken / recordSize);
    table.Count = read < whole ? read : whole;
    WriteLayoutLines(Work.File, layout, table.Storage, read);
    if (cut && read == RecordLimit) ReportCountCut(Work, "records", RecordLimit, starting);
    return EndDump(Work);
}

DumpEnd DumpReject(const DumpFileRow& row) {
    // The lump's data is not read: the comment line is all the file says (the reject
    // lump's, or the line that names the form of a lump the records do not decode).
    StartDump(Work, row.FileName);
    WriteDumpText(Work.File, row.Comments);
    FinishDump(Work);
    return Work.File.Broken ? DumpEnd::Broken : DumpEnd::Written;
}

DumpEnd DumpBlockmap(const char* wadName, const LumpEntry& entry, const DumpFileRow& row) {
    const std::int64_t held = OpenLump(Work.Stream, wadName, entry);
    StartDump(Work, row.FileName);

    // The lump held whole up to BlockmapWordLimit words: room for its words, and for
    // one more word when an odd size makes the last read take a byte from behind the
    // lump. Behind the words, in the same block, each word's "%4X," text: block lists
    // overlap and are printed many times over, so each is formatted once and copied.
    const std::int64_t starting = (held + 1) / 2;  // words that start inside the lump
    const bool wordsCut = starting > BlockmapWordLimit;
    const std::int64_t taken = wordsCut ? 2 * std::int64_t{BlockmapWordLimit} : held;
    const std::size_t wordRoom = static_cast<std::size_t>(taken) / 2 + 1;
    BlockmapWords.Count = 0;
    BlockmapWords.Words = static_cast<std::uint16_t*>(platform::AllocateBlock(wordRoom * (2 + ListWordChars)));
    if (BlockmapWords.Words == nullptr) return StopDump(Work);  // like the record dumps: the file stays empty
    WriteDumpText(Work.File, row.Comments);
    std::uint16_t* w = BlockmapWords.Words;
    std::uint8_t* bytes = reinterpret_cast<std::uint8_t*>(w);
    const std::uint32_t count = taken > 0 ? ReadUnits(Work.Stream, taken, 2, bytes) : 0;
    // Decoded in place: each word is made from its own two bytes.
    for (std::uint32_t j = 0; j < count; ++j) w[j] = Word16(bytes + 2 * std::size_t{j});
    BlockmapWords.Count = count;

    char* text = reinterpret_cast<char*>(w + wordRoom);
    for (std::uint32_t j = 0; j < count; ++j) FormatListWord(text + j * ListWordChars, w[j]);

    // The header line always: a word the lump lacks is 0, as in the DOS program's
    // table, which was zero at the start.
    char* line = DumpRoom(Work.File);
    for (std::uint32_t k = 0; k < 4; ++k) {
        if (k > 0) *line++ = ',';
        line = PutHex(line, k < count ? w[k] : 0, 4);
    }
    *line++ = '\r';
    *line++ = '\n';
    DumpWritten(Work.File, line);
    if (count >= 5) {
        // Block i's list runs from word (word i) up to the start of the next block's
        // list; the last block's list up to and including its first FFFF. Indices
        // outside the words read end a line early. The lines end at BlockmapTextLimit
        // bytes: overlapping lists can make them run to gigabytes, and after long lines
        // even the labels of empty lists would carry the file past the limit.
        const std::uint32_t firstList = w[4];
        int block = 0;
        for (std::uint32_t i = 4; i < firstList && i < count; ++i) {
            char* const label = DumpRoom(Work.File);
            line = PutDecimal(label, block, 4);
            *line++ = ':';
            *line++ = ' ';
            if (Work.File.Total + static_cast<std::uint64_t>(line - label) + 2 > BlockmapTextLimit) {
                ReportBlockLinesCut(Work, "before the line of", block);
                break;
            }
            ++block;
            DumpWritten(Work.File, line);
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
            std::uint64_t listBytes = start < stop ? std::uint64_t{stop - start} * ListWordChars : 0;
            const std::uint64_t used = Work.File.Total + 2;  // the line end included
            const std::uint64_t room = used < BlockmapTextLimit ? BlockmapTextLimit - used : 0;
            const bool textCut = listBytes > room;
            if (textCut) listBytes = room / ListWordChars * ListWordChars;  // whole words only
            WriteDumpText(Work.File, std::string_view(text + std::size_t{start} * ListWordChars, listBytes));
            WriteDumpText(Work.File, "\r\n");
            if (textCut) {
                ReportBlockLinesCut(Work, "in the line of", block - 1);
                break;
            }
        }
    }
    if (wordsCut && count == BlockmapWordLimit) ReportCountCut(Work, "words", BlockmapWordLimit, starting);
    return EndDump(Work);
}

}  // namespace

std::int64_t HeldLumpBytes(const LumpEntry& entry, std::int64_t fileSize) {
    if (entry.LumpOffset < 0 || entry.LumpSize < 0 || entry.LumpOffset > fileSize) return 0;
    const std::int64_t behind = fileSize - entry.LumpOffset;
    return entry.LumpSize < behind ? entry.LumpSize : behind;
}

DumpEnd DumpLump(const char* wadName, LumpEntry entry, const DumpFileRow& row) {
    switch (row.Kind) {
        case DumpKind::Records: return DumpRecords(wadName, entry, row);
        case DumpKind::Reject:
        case DumpKind::NotDecoded: return DumpReject(row);
        case DumpKind::Blockmap: return DumpBlockmap(wadName, entry, row);
    }
    return DumpEnd::Written;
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
