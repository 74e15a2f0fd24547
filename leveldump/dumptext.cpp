// SPDX-License-Identifier: GPL-2.0-or-later
// Dump text: the field writers, the record lines and the buffered dump file.
#include "dumptext.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "console.h"
#include "messages.h"
#include "wad.h"

namespace leveldump {
namespace {

constexpr char HexDigits[] = "0123456789ABCDEF";

inline char* PutText(char* at, std::string_view text) {
    std::memcpy(at, text.data(), text.size());
    return at + text.size();
}

// count copies of fill.
inline char* PutFill(char* at, unsigned count, char fill) {
    for (unsigned i = 0; i < count; ++i) *at++ = fill;
    return at;
}

void ReportDumpFailure(DumpFile& dump, int code) {
    ReportWriteError(dump.Path, code);
    if (dump.IsOpen) {
        // A dump whose write failed (a full disk, the file size limit) is removed, so that
        // no part of one is taken for the whole. The close adds nothing to the report.
        platform::CloseFile(dump.File);
        platform::DeleteFile(dump.Path);
    }
    dump.IsOpen = false;
}

}  // namespace

// Writes count bytes from the front of the buffer; the rest moves to the front.
// Once a break request has come in, nothing more is written (the close removes the file).
static void WriteOut(DumpFile& dump, std::size_t count) {
    if (!dump.Broken && platform::BreakPending()) dump.Broken = true;
    if (dump.IsOpen && !dump.Broken && count > 0) {
        const int written = platform::WriteBytes(dump.File, dump.Buffer, count);
        if (written != 0) ReportDumpFailure(dump, written);
    }
    std::memmove(dump.Buffer, dump.Buffer + count, dump.Used - count);
    dump.Used -= count;
}

void FlushDump(DumpFile& dump) { WriteOut(dump, DumpChunk); }

namespace {

// The dump's own integer writer, two digits at a time from a table of the pairs
// "00" to "99", in place of the platform's (platform::Decimal, a digit at a time
// into a text of its own): the record lines are nearly all numbers, and the
// platform's writer makes a whole LUMPLOOK run measurably slower (bench/README.md).
struct DigitPairs {
    char Pairs[200];
    constexpr DigitPairs() : Pairs{} {
        for (int i = 0; i < 100; ++i) {
            Pairs[2 * i] = static_cast<char>('0' + i / 10);
            Pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
        }
    }
};
constexpr DigitPairs Digits;

// The number of decimal digits of value.
inline unsigned DecimalLength(std::uint32_t value) {
    unsigned length = 1;
    while (value >= 10) {
        value /= 10;
        ++length;
    }
    return length;
}

// value in decimal, a minus before a negative one, right-aligned with fill to width.
inline char* PutNumber(char* at, std::uint32_t magnitude, bool negative, unsigned width, char fill) {
    const unsigned digits = DecimalLength(magnitude);
    const unsigned length = digits + (negative ? 1 : 0);
    if (width > length) at = PutFill(at, width - length, fill);
    if (negative) *at++ = '-';
    char* const end = at + digits;
    char* d = end;
    while (magnitude >= 100) {
        d -= 2;
        std::memcpy(d, Digits.Pairs + 2 * (magnitude % 100), 2);
        magnitude /= 100;
    }
    if (magnitude >= 10) std::memcpy(d - 2, Digits.Pairs + 2 * magnitude, 2);
    else d[-1] = static_cast<char>('0' + magnitude);
    return end;
}

inline char* Decimal(char* at, int value, unsigned width) {
    const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    return PutNumber(at, magnitude, value < 0, width, ' ');
}

inline char* Index(char* at, std::uint32_t index) { return PutNumber(at, index, false, 5, '0'); }

inline char* Hex(char* at, unsigned value, unsigned width, char fill = ' ') {
    unsigned length = 1;
    while (length < 8 && (value >> (4 * length)) != 0) ++length;
    if (width > length) at = PutFill(at, width - length, fill);
    for (unsigned i = length; i > 0; --i) *at++ = HexDigits[(value >> (4 * (i - 1))) & 15u];
    return at;
}

inline char* Name(char* at, const std::uint8_t* field, unsigned width) {
    unsigned length = 0;
    while (length < 8 && field[length] != 0) *at++ = static_cast<char>(field[length++]);
    return width > length ? PutFill(at, width - length, ' ') : at;
}

// A record lump's line with its layout known when compiled: each field's text, offset,
// kind and width are constants of the table, so the line is written without looking
// anything up (the record lines are most of the dump's work).
template <int Lump, int F>
inline char* Field(char* at, const std::uint8_t* record) {
    constexpr LineField field = RecordDumps[Lump].Fields[F];
    at = PutText(at, field.Before);
    if constexpr (field.Print == PrintDecimal) return Decimal(at, Signed16(record + field.Offset), field.Width);
    else if constexpr (field.Print == PrintHex) return Hex(at, Word16(record + field.Offset), field.Width);
    else if constexpr (field.Print == PrintByte) return Decimal(at, record[field.Offset], field.Width);
    else return Name(at, record + field.Offset, field.Width);
}

template <int Lump, std::size_t... F>
inline char* LineOf(char* at, std::uint32_t index, const std::uint8_t* record, std::index_sequence<F...>) {
    at = Index(at, index);
    ((at = Field<Lump, static_cast<int>(F)>(at, record)), ...);
    return PutText(at, RecordDumps[Lump].After);
}

template <int Lump>
char* Line(char* at, std::uint32_t index, const std::uint8_t* record) {
    return LineOf<Lump>(at, index, record, std::make_index_sequence<RecordDumps[Lump].FieldCount>{});
}

template <int Lump>
void Lines(DumpFile& file, const std::uint8_t* records, std::uint32_t count) {
    constexpr std::size_t size = RecordSizes[Lump];
    for (std::uint32_t i = 0; i < count; ++i) {
        char* line = DumpRoom(file);
        DumpWritten(file, Line<Lump>(line, i, records + std::size_t{i} * size));
    }
}

}  // namespace

char* PutDecimal(char* at, int value, unsigned width) { return Decimal(at, value, width); }
char* PutIndex(char* at, std::uint32_t index) { return Index(at, index); }
char* PutHex(char* at, unsigned value, unsigned width) { return Hex(at, value, width); }
char* PutHexZeros(char* at, unsigned value, unsigned width) { return Hex(at, value, width, '0'); }
char* PutName(char* at, const std::uint8_t* field, unsigned width) { return Name(at, field, width); }

namespace {

template <std::size_t... Layout>
void LinesOfLayout(DumpFile& file, int layout, const std::uint8_t* records, std::uint32_t count,
                   std::index_sequence<Layout...>) {
    ((layout == static_cast<int>(Layout) ? Lines<static_cast<int>(Layout)>(file, records, count) : void()), ...);
}

}  // namespace

void WriteLayoutLines(DumpFile& file, int layout, const std::uint8_t* records, std::uint32_t count) {
    LinesOfLayout(file, layout, records, count, std::make_index_sequence<RecordLayoutCount>{});
}

void FormatListWord(char* out, std::uint16_t word) {
    Hex(out, word, 4)[0] = ',';
}

namespace {
char DumpDirectoryName[16] = "dump";
bool DirectoryUsable = true;
}  // namespace

const char* DumpDirectory() { return DumpDirectoryName; }
bool DumpDirectoryUsable() { return DirectoryUsable; }
void SetDumpDirectory(const char* name, bool usable) {
    std::snprintf(DumpDirectoryName, sizeof DumpDirectoryName, "%s", name);
    DirectoryUsable = usable;
}

void CreateDump(DumpFile& dump, const char* name) {
    std::snprintf(dump.Path, sizeof dump.Path, "%s/%s", DumpDirectory(), name);
    dump.Used = 0;
    dump.Total = 0;
    dump.IsOpen = false;
    dump.Broken = false;
    if (!DirectoryUsable) return;
    // An older file is replaced by a new one rather than truncated: truncating a file
    // the file system is still writing back waits for that write-back (bench/README.md),
    // and an old file that cannot be removed is not written into (outputs.h).
    const int deleted = platform::DeleteFile(dump.Path);
    if (deleted != 0 && deleted != platform::ErrorFileNotFound) {
        ReportDumpFailure(dump, deleted);
        return;
    }
    const int created = platform::CreateFile(dump.File, dump.Path);
    if (created != 0) {
        ReportDumpFailure(dump, created);
        return;
    }
    dump.IsOpen = true;
}

void WriteDumpText(DumpFile& dump, std::string_view text) {
    while (!text.empty() && !dump.Broken) {
        // Up to the end of the chunk, which then goes out.
        const std::size_t take = text.size() < DumpChunk - dump.Used ? text.size() : DumpChunk - dump.Used;
        std::memcpy(dump.Buffer + dump.Used, text.data(), take);
        dump.Used += take;
        dump.Total += take;
        text.remove_prefix(take);
        if (dump.Used >= DumpChunk) FlushDump(dump);
    }
}

bool CloseDump(DumpFile& dump) {
    WriteOut(dump, dump.Used);
    if (!dump.IsOpen) return false;
    dump.IsOpen = false;
    if (dump.Broken) {
        // Left unfinished by the break: no part of a dump passes for the whole.
        platform::CloseFile(dump.File);
        platform::DeleteFile(dump.Path);
        return false;
    }
    const int closed = platform::CloseFile(dump.File);
    if (closed != 0) ReportWriteError(dump.Path, closed);
    return closed == 0;
}

}  // namespace leveldump
