// Dump text: the field writers, the record lines and the buffered dump file.
#include "dumptext.h"

#include <cstdio>
#include <cstring>

#include "messages.h"
#include "wad.h"

namespace leveldump {
namespace {

// The short texts of a line: a plain loop beats a call to memcpy for a few bytes.
inline char* PutText(char* at, std::string_view text) {
    for (const char c : text) *at++ = c;
    return at;
}

inline char* PutSpaces(char* at, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) *at++ = ' ';
    return at;
}

// The characters made at the right end of a small buffer, right-aligned to width.
inline char* PutRightAligned(char* at, const char* first, const char* end, unsigned width) {
    const std::size_t length = static_cast<std::size_t>(end - first);
    if (width > length) at = PutSpaces(at, width - length);
    for (; first < end; ++first) *at++ = *first;
    return at;
}

void ReportDumpFailure(DumpFile& dump, int code) {
    ReportFileError(dump.Path, code);
    if (dump.IsOpen) {
        // A dump whose write failed (a full disk, the file size limit) is removed, so that
        // no part of one is taken for the whole. The close adds nothing to the report.
        platform::CloseFile(dump.File);
        platform::DeleteFile(dump.Path);
    }
    dump.IsOpen = false;
}

void Flush(DumpFile& dump) {
    if (dump.IsOpen && dump.Used > 0) {
        const int written = platform::WriteBytes(dump.File, dump.Buffer, dump.Used);
        if (written != 0) ReportDumpFailure(dump, written);
    }
    dump.Used = 0;
}

}  // namespace

char* PutDecimal(char* at, int value, unsigned width) {
    char digits[12];
    char* first = digits + sizeof digits;
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        *--first = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0) *--first = '-';
    return PutRightAligned(at, first, digits + sizeof digits, width);
}

char* PutIndex(char* at, std::uint32_t index) {
    char digits[12];
    char* first = digits + sizeof digits;
    do {
        *--first = static_cast<char>('0' + index % 10);
        index /= 10;
    } while (index != 0);
    while (digits + sizeof digits - first < 5) *--first = '0';
    return PutRightAligned(at, first, digits + sizeof digits, 0);
}

char* PutHex(char* at, unsigned value, unsigned width) {
    char digits[8];
    char* first = digits + sizeof digits;
    do {
        *--first = "0123456789ABCDEF"[value & 15u];
        value >>= 4;
    } while (value != 0);
    return PutRightAligned(at, first, digits + sizeof digits, width);
}

char* PutName(char* at, const std::uint8_t* field, unsigned width) {
    unsigned length = 0;
    for (; length < 8 && field[length] != 0; ++length) *at++ = static_cast<char>(field[length]);
    return width > length ? PutSpaces(at, width - length) : at;
}

char* PutRecordLine(char* at, const RecordDump& dump, std::uint32_t index, const std::uint8_t* record) {
    at = PutIndex(at, index);
    for (int f = 0; f < dump.FieldCount; ++f) {
        const LineField& field = dump.Fields[f];
        at = PutText(at, field.Before);
        const std::uint8_t* bytes = record + field.Offset;
        switch (field.Print) {
            case PrintDecimal: at = PutDecimal(at, Signed16(bytes), field.Width); break;
            case PrintHex: at = PutHex(at, Word16(bytes), field.Width); break;
            case PrintName: at = PutName(at, bytes, field.Width); break;
        }
    }
    return PutText(at, dump.After);
}

void FormatListWord(char* out, std::uint16_t word) {
    // Four characters, right-aligned hexadecimal digits (a word has at most four), then the comma.
    out[4] = ',';
    int at = 3;
    do {
        out[at--] = "0123456789ABCDEF"[word & 15u];
        word = static_cast<std::uint16_t>(word >> 4);
    } while (word != 0);
    while (at >= 0) out[at--] = ' ';
}

void CreateDump(DumpFile& dump, const char* name) {
    std::snprintf(dump.Path, sizeof dump.Path, "dump/%s", name);
    dump.Used = 0;
    dump.Total = 0;
    dump.IsOpen = false;
    // An older file is replaced by a new one rather than truncated: truncating a file
    // the file system is still writing back waits for that (measured: over a third of a
    // whole run on ext4, 15 of 38 ms). A failed delete (no old file) changes nothing.
    platform::DeleteFile(dump.Path);
    const int created = platform::CreateFile(dump.File, dump.Path);
    if (created != 0) {
        ReportDumpFailure(dump, created);
        return;
    }
    dump.IsOpen = true;
}

char* DumpRoom(DumpFile& dump, std::size_t count) {
    if (sizeof dump.Buffer - dump.Used < count) Flush(dump);
    return dump.Buffer + dump.Used;
}

void DumpWritten(DumpFile& dump, char* end) {
    const std::size_t added = static_cast<std::size_t>(end - (dump.Buffer + dump.Used));
    dump.Used += added;
    dump.Total += added;
}

void WriteDumpText(DumpFile& dump, std::string_view text) {
    while (!text.empty()) {
        std::size_t take = sizeof dump.Buffer - dump.Used;
        if (take == 0) {
            Flush(dump);
            take = sizeof dump.Buffer;
        }
        if (take > text.size()) take = text.size();
        std::memcpy(dump.Buffer + dump.Used, text.data(), take);
        dump.Used += take;
        dump.Total += take;
        text.remove_prefix(take);
    }
}

void CloseDump(DumpFile& dump) {
    Flush(dump);
    if (!dump.IsOpen) return;
    dump.IsOpen = false;
    const int closed = platform::CloseFile(dump.File);
    if (closed != 0) ReportFileError(dump.Path, closed);
}

}  // namespace leveldump
