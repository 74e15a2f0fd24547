// Dump text: the field writers, the record lines and the buffered dump file.
#include "dumptext.h"

#include <cstdio>
#include <cstring>
#include <utility>

#include "messages.h"
#include "wad.h"

namespace leveldump {
namespace {

constexpr char Spaces[16] = {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};

// The two digits of 0 to 99, "00" to "99".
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

// "%4d" of 0 to 9999: four characters each, spaces in front ("   7", "  42", "1234"),
// and four spaces behind the last so that any entry can be read 4 bytes from its end.
struct FourWide {
    char Text[4 * 10000 + 4];
    constexpr FourWide() : Text{} {
        for (int value = 0; value < 10000; ++value) {
            int v = value;
            for (int i = 3; i >= 0; --i) {
                Text[4 * value + i] = (i == 3 || v != 0) ? static_cast<char>('0' + v % 10) : ' ';
                v /= 10;
            }
        }
        for (int i = 0; i < 4; ++i) Text[4 * 10000 + i] = ' ';
    }
};
constexpr FourWide Four;

inline char* PutText(char* at, const FieldText& text) {
    std::memcpy(at, text.Bytes, sizeof text.Bytes);
    return at + text.Length;
}

// Up to 16 spaces.
inline char* PutSpaces(char* at, std::size_t count) {
    std::memcpy(at, Spaces, sizeof Spaces);
    return at + count;
}

// The number of decimal digits of value.
inline unsigned DecimalLength(std::uint32_t value) {
    unsigned length = 1;
    while (value >= 10) {
        value /= 10;
        ++length;
    }
    return length;
}

// The digits of value, length of them, ending at end (two at a time from the right).
inline void PutDigits(char* end, std::uint32_t value, unsigned length) {
    while (length >= 2) {
        end -= 2;
        std::memcpy(end, Digits.Pairs + 2 * (value % 100), 2);
        value /= 100;
        length -= 2;
    }
    if (length == 1) end[-1] = static_cast<char>('0' + value);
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

// Writes the pieces and the buffered text behind them in one gathered write; the buffer is then empty.
static void WritePieces(DumpFile& dump) {
    if (dump.Used > dump.Marked) dump.Pieces[dump.PieceCount++] = {dump.Buffer + dump.Marked, dump.Used - dump.Marked};
    if (dump.IsOpen) {
        const int written = platform::WritePieces(dump.File, dump.Pieces, dump.PieceCount);
        if (written != 0) ReportDumpFailure(dump, written);
    }
    dump.PieceCount = 0;
    dump.Used = 0;
    dump.Marked = 0;
}

// Writes count bytes from the front of the buffer; the rest moves to the front. With
// pieces waiting, everything waiting goes.
static void WriteOut(DumpFile& dump, std::size_t count) {
    if (dump.PieceCount > 0) {
        WritePieces(dump);
        return;
    }
    if (dump.IsOpen && count > 0) {
        const int written = platform::WriteBytes(dump.File, dump.Buffer, count);
        if (written != 0) ReportDumpFailure(dump, written);
    }
    std::memmove(dump.Buffer, dump.Buffer + count, dump.Used - count);
    dump.Used -= count;
}

void FlushDump(DumpFile& dump) { WriteOut(dump, DumpChunk); }

namespace {

// Any number at any width, digit by digit (beyond the table or the widths it serves).
[[gnu::noinline]] char* DecimalAnyWidth(char* at, int value, unsigned width) {
    const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    const unsigned digits = DecimalLength(magnitude);
    const unsigned length = digits + (value < 0 ? 1 : 0);
    if (width > length) at = PutSpaces(at, width - length);
    if (value < 0) *at++ = '-';
    at += digits;
    PutDigits(at, magnitude, digits);
    return at;
}

[[gnu::always_inline]] inline char* Decimal(char* at, int value, unsigned width) {
    const std::uint32_t magnitude = value < 0 ? 0u - static_cast<std::uint32_t>(value) : static_cast<std::uint32_t>(value);
    // Most fields of a level: -9999 to 9999 in a field of 2 to 5 that holds them. The
    // last `width` characters of a table entry ("%4d"), with a space before for a
    // width of 5, are the number at that width; a minus goes just before its digits.
    // Without branches on the value, which a level's numbers would mostly mispredict:
    // the minus is stored either before the digits or, for a positive number, on the
    // byte behind the field, which the next text writes over.
    if (magnitude < 10000 && width >= 2 && width <= 5) {
        const unsigned negative = value < 0 ? 1 : 0;
        const unsigned digits = 1 + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000);
        if (width >= digits + negative) {
            char* const start = at;
            if (width == 5) *at++ = ' ';
            const unsigned copied = width == 5 ? 4 : width;
            std::memcpy(at, Four.Text + 4 * magnitude + (4 - copied), 4);
            start[negative != 0 ? width - digits - 1 : width] = '-';
            return start + width;
        }
    }
    // A number that fills its field (a width of 0 or 1 above all, the nodes' boxes):
    // the minus, which the digits write over when there is none, then the digits.
    if (magnitude < 10000 && width <= 5) {
        const unsigned negative = value < 0 ? 1 : 0;
        const unsigned digits = 1 + (magnitude >= 10) + (magnitude >= 100) + (magnitude >= 1000);
        if (width <= digits + negative) {
            at[0] = '-';
            std::memcpy(at + negative, Four.Text + 4 * magnitude + (4 - digits), 4);
            return at + negative + digits;
        }
    }
    return DecimalAnyWidth(at, value, width);
}

inline char* Index(char* at, std::uint32_t index) {
    // Five digits for the first 100,000 records: one, then two pairs.
    if (index < 100000) {
        const std::uint32_t low = index % 10000;
        at[0] = static_cast<char>('0' + index / 10000);
        std::memcpy(at + 1, Digits.Pairs + 2 * (low / 100), 2);
        std::memcpy(at + 3, Digits.Pairs + 2 * (low % 100), 2);
        return at + 5;
    }
    const unsigned digits = DecimalLength(index);
    at += digits;
    PutDigits(at, index, digits);
    return at;
}

// "%02X" of 0 to 255.
struct HexPairs {
    char Pairs[512];
    constexpr HexPairs() : Pairs{} {
        for (int i = 0; i < 256; ++i) {
            Pairs[2 * i] = "0123456789ABCDEF"[i >> 4];
            Pairs[2 * i + 1] = "0123456789ABCDEF"[i & 15];
        }
    }
};
constexpr HexPairs Hexes;

#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
// "%4X" of a word of length digits as four bytes in memory order: its four digits
// from two pairs, the zeros in front turned into spaces in one move.
inline std::uint32_t FourHexDigits(unsigned word, unsigned length) {
    std::uint16_t high, low;  // read as words, kept in registers
    std::memcpy(&high, Hexes.Pairs + 2 * (word >> 8), 2);
    std::memcpy(&low, Hexes.Pairs + 2 * (word & 0xFF), 2);
    const std::uint32_t digits = high | (std::uint32_t{low} << 16);
    const std::uint32_t front = static_cast<std::uint32_t>((std::uint64_t{1} << (8 * (4 - length))) - 1);
    return (digits & ~front) | (0x20202020u & front);
}
#endif

[[gnu::always_inline]] inline char* Hex(char* at, unsigned value, unsigned width) {
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A word at a width of up to 4 (every hexadecimal field of a level): the last
    // `field` characters of four spaces and its "%4X" written.
    if (value <= 0xFFFF && width <= 4) {
        const unsigned length = 1 + (value >= 0x10) + (value >= 0x100) + (value >= 0x1000);
        const unsigned field = width > length ? width : length;
        // Four spaces and the four characters in one register, moved down to the
        // field's characters: built in memory, the unaligned read of it back stalled.
        const std::uint64_t text = (std::uint64_t{FourHexDigits(value, length)} << 32) | 0x20202020u;
        const std::uint64_t placed = text >> (8 * (8 - field));
        std::memcpy(at, &placed, 8);
        return at + field;
    }
#endif
    unsigned length = 1;
    while (length < 8 && (value >> (4 * length)) != 0) ++length;
    if (width > length) at = PutSpaces(at, width - length);
    for (unsigned i = length; i > 0; --i) *at++ = "0123456789ABCDEF"[(value >> (4 * (i - 1))) & 15u];
    return at;
}

inline char* Name(char* at, const std::uint8_t* field, unsigned width) {
    // All eight bytes, then spaces from the first NUL on; the end counts to the name's length.
    std::memcpy(at, field, 8);
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The first NUL of the eight bytes, found in them as one word: the lowest set bit
    // of the mask marks the first byte that is 0 (bits above it may be set by the
    // borrow, never below).
    std::uint64_t word;
    std::memcpy(&word, field, 8);
    const std::uint64_t zeros = (word - 0x0101010101010101ull) & ~word & 0x8080808080808080ull;
    const unsigned length = zeros == 0 ? 8 : static_cast<unsigned>(__builtin_ctzll(zeros)) / 8;
#else
    unsigned length = 0;
    while (length < 8 && field[length] != 0) ++length;
#endif
    std::memcpy(at + length, Spaces, 8);
    return at + (width > length ? width : length);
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

void WriteRecordLines(DumpFile& file, LevelLump lump, const std::uint8_t* records, std::uint32_t count) {
    WriteLayoutLines(file, static_cast<int>(lump), records, count);
}

void FormatListWord(char* out, std::uint16_t word) {
    // Four characters, right-aligned hexadecimal digits (a word has at most four), then the comma.
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    const unsigned length = 1 + (word >= 0x10) + (word >= 0x100) + (word >= 0x1000);
    const std::uint32_t digits = FourHexDigits(word, length);
    std::memcpy(out, &digits, 4);
    out[4] = ',';
#else
    out[4] = ',';
    int at = 3;
    do {
        out[at--] = "0123456789ABCDEF"[word & 15u];
        word = static_cast<std::uint16_t>(word >> 4);
    } while (word != 0);
    while (at >= 0) out[at--] = ' ';
#endif
}

namespace {
char DumpDirectoryName[16] = "dump";
}  // namespace

const char* DumpDirectory() { return DumpDirectoryName; }
void SetDumpDirectory(const char* name) { std::snprintf(DumpDirectoryName, sizeof DumpDirectoryName, "%s", name); }

void CreateDump(DumpFile& dump, const char* name) {
    std::snprintf(dump.Path, sizeof dump.Path, "%s/%s", DumpDirectory(), name);
    dump.Used = 0;
    dump.Total = 0;
    dump.Marked = 0;
    dump.PieceCount = 0;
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

void WriteDumpText(DumpFile& dump, std::string_view text) {
    while (!text.empty()) {
        // Up to the end of the chunk, which then goes out.
        const std::size_t take = text.size() < DumpChunk - dump.Used ? text.size() : DumpChunk - dump.Used;
        std::memcpy(dump.Buffer + dump.Used, text.data(), take);
        dump.Used += take;
        dump.Total += take;
        text.remove_prefix(take);
        if (dump.Used >= DumpChunk) FlushDump(dump);
    }
}

void WriteDumpShared(DumpFile& dump, std::string_view text) {
    if (text.size() < SharedTextMinimum) {
        WriteDumpText(dump, text);
        return;
    }
    // Room for the buffered text before it, the text, and the buffered text behind.
    if (dump.PieceCount + 3 > DumpPieceLimit) WritePieces(dump);
    if (dump.Used > dump.Marked) dump.Pieces[dump.PieceCount++] = {dump.Buffer + dump.Marked, dump.Used - dump.Marked};
    dump.Marked = dump.Used;
    dump.Pieces[dump.PieceCount++] = {text.data(), text.size()};
    dump.Total += text.size();
}

void CloseDump(DumpFile& dump) {
    WriteOut(dump, dump.Used);
    if (!dump.IsOpen) return;
    dump.IsOpen = false;
    const int closed = platform::CloseFile(dump.File);
    if (closed != 0) ReportWriteError(dump.Path, closed);
}

}  // namespace leveldump
