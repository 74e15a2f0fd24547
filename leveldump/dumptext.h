// SPDX-License-Identifier: GPL-2.0-or-later
// Dump text: the dump files' lines, made by writers for their fields (no format text
// is read per value), and the dump file they go to through one large buffer. Every
// line ends in CR LF, as the DOS program wrote them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files.h"
#include "records.h"

namespace leveldump {

// Field writers. Each puts its characters at `at` and returns the end; a value wider
// than the width is written whole, never cut.
// %*d: a signed number in decimal, right-aligned with spaces to the width.
char* PutDecimal(char* at, int value, unsigned width);
// %05d: the record index, zeros in front up to five digits (tests only: the record
// lines write it themselves).
char* PutIndex(char* at, std::uint32_t index);
// %*X: an unsigned number in upper-case hexadecimal, right-aligned with spaces.
char* PutHex(char* at, unsigned value, unsigned width);
// %0*X: the same with zeros in front.
char* PutHexZeros(char* at, unsigned value, unsigned width);
// %-*s: the 8-byte name field up to its first NUL (all 8 without one), spaces behind
// up to the width.
char* PutName(char* at, const std::uint8_t* field, unsigned width);
// The most characters of a record's line (a node's two lines) for a lump: the texts, the widest index
// (ten digits) and each field at its widest (a name 8, a word 6 as in "-32768").
constexpr std::size_t LongestLineOf(const RecordDump& dump) {
    std::size_t length = 10 + dump.After.size();
    for (int f = 0; f < dump.FieldCount; ++f)
        length += dump.Fields[f].Before.size() + (dump.Fields[f].Width > 8 ? dump.Fields[f].Width : 8);
    return length;
}
constexpr std::size_t LongestRecordLine = 256;
static_assert([] {
    for (const RecordDump& dump : RecordDumps)
        if (LongestLineOf(dump) > LongestRecordLine) return false;
    return true;
}());

// A blockmap list word as "%4X," prints it: ListWordChars characters at out.
constexpr std::size_t ListWordChars = 5;
void FormatListWord(char* out, std::uint16_t word);

// The text goes to the file in writes of DumpChunk bytes, each at a multiple of
// DumpChunk in the file, the last one shorter: the file system then takes whole large
// pages (bench/README.md).
constexpr std::size_t DumpChunk = std::size_t{1} << 18;
// The most a caller asks DumpRoom for at once.
constexpr std::size_t DumpRoomLimit = 4096;
static_assert(LongestRecordLine <= DumpRoomLimit);

// One dump file being written.
struct DumpFile {
    platform::FileHandle File;
    bool IsOpen;          // created, and no write has failed yet
    bool Broken;          // a break request came in while it was written: the rest is dropped, the close removes it
    char Path[64];        // "dump/things.lev", for reports
    std::size_t Used;     // bytes waiting in Buffer; below DumpChunk between calls
    std::uint64_t Total;  // bytes the file has been given since it was created, all waiting ones included
    char Buffer[DumpChunk + DumpRoomLimit];
};

// The dump directory the files go into: "dump", or an existing one of that name in
// another case ("DUMP"). Set once by the run before the dumps; not usable when it
// could not be made (the run has said so), and then no output is written.
const char* DumpDirectory();
bool DumpDirectoryUsable();
void SetDumpDirectory(const char* name, bool usable);  // at most 15 characters

// Creates "dump/<name>" as a new file in place of an older one (outputs.h). When the
// older one cannot be removed, the new one cannot be created, or a later write fails,
// the file is reported once on the error stream and its further text is dropped; the
// caller goes on as if it had been written. In a dump directory that is not usable,
// the text is dropped without a word. Each write of the buffer and the close look at
// the break (platform::BreakPending): after a break request the rest is dropped and
// the close removes the file (Broken).
void CreateDump(DumpFile& dump, const char* name);
// Writes the first DumpChunk bytes of the buffer (a full chunk) and moves the rest to
// the front.
void FlushDump(DumpFile& dump);
// Room for up to DumpRoomLimit bytes at the end of the buffered text (Used stays below
// DumpChunk); the caller writes there and hands the end back to DumpWritten.
inline char* DumpRoom(DumpFile& dump) { return dump.Buffer + dump.Used; }
inline void DumpWritten(DumpFile& dump, char* end) {
    const std::size_t added = static_cast<std::size_t>(end - (dump.Buffer + dump.Used));
    dump.Used += added;
    dump.Total += added;
    if (dump.Used >= DumpChunk) FlushDump(dump);
}
// Appends bytes as they are (the texts carry their CR LF).
void WriteDumpText(DumpFile& dump, std::string_view text);
// The lines of count records lying one after the other, indexed from 0, in a record
// layout of RecordDumps (0 .. RecordLayoutCount - 1; a record lump's own is its LevelLump).
void WriteLayoutLines(DumpFile& dump, int layout, const std::uint8_t* records, std::uint32_t count);
// Writes what is buffered and closes the file (removes it when Broken). True when the
// file stands whole: a report about its text (a cut) is made only then.
bool CloseDump(DumpFile& dump);

}  // namespace leveldump
