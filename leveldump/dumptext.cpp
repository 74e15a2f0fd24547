// Dump text: a small formatter for the dump lines and the buffered dump file.
#include "dumptext.h"

#include <cstdarg>
#include <cstring>

#include "messages.h"

namespace leveldump {
namespace {

// Output cursor over a fixed buffer; bytes past its end are dropped.
struct TextOut {
    char* At;
    char* End;
};

inline void Put(TextOut& text, char c) {
    if (text.At < text.End) *text.At++ = c;
}

inline void PutRun(TextOut& text, const char* bytes, std::size_t count) {
    const std::size_t room = static_cast<std::size_t>(text.End - text.At);
    if (count > room) count = room;
    // The runs are a few characters: a plain loop beats a call to memcpy.
    for (std::size_t i = 0; i < count; ++i) text.At[i] = bytes[i];
    text.At += count;
}

inline void PutPad(TextOut& text, char c, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Put(text, c);
}

// Puts a field of count characters (after an optional minus sign) padded to width.
inline void PutField(TextOut& text, const char* chars, std::size_t count, bool negative, bool leftAlign, bool zeroPad,
              std::size_t width) {
    const std::size_t length = count + (negative ? 1 : 0);
    const std::size_t pad = width > length ? width - length : 0;
    if (!leftAlign && !zeroPad) PutPad(text, ' ', pad);
    if (negative) Put(text, '-');
    if (!leftAlign && zeroPad) PutPad(text, '0', pad);
    PutRun(text, chars, count);
    if (leftAlign) PutPad(text, ' ', pad);
}

std::size_t FormatList(char* out, std::size_t capacity, const char* format, va_list args) {
    TextOut text{out, out + capacity};
    const char* f = format;
    while (*f != '\0') {
        // The literal run up to the next conversion or line end.
        const char* run = f;
        while (*f != '\0' && *f != '%' && *f != '\n') ++f;
        PutRun(text, run, static_cast<std::size_t>(f - run));
        if (*f == '\0') break;
        if (*f == '\n') {
            Put(text, '\r');
            Put(text, '\n');
            ++f;
            continue;
        }
        ++f;  // the '%'
        if (*f == '%') {
            Put(text, '%');
            ++f;
            continue;
        }
        bool leftAlign = false, zeroPad = false;
        for (;; ++f) {
            if (*f == '-') leftAlign = true;
            else if (*f == '0') zeroPad = true;
            else break;
        }
        std::size_t width = 0;
        while (*f >= '0' && *f <= '9') width = width * 10 + static_cast<std::size_t>(*f++ - '0');
        // Digits are made from the right end of the buffer leftward.
        char digits[16];
        char* first = digits + sizeof digits;
        if (*f == 'd') {
            const int value = va_arg(args, int);
            unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
            do {
                *--first = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            PutField(text, first, static_cast<std::size_t>(digits + sizeof digits - first), value < 0, leftAlign,
                     zeroPad, width);
        } else if (*f == 'X') {
            unsigned value = va_arg(args, unsigned);
            do {
                *--first = "0123456789ABCDEF"[value & 15u];
                value >>= 4;
            } while (value != 0);
            PutField(text, first, static_cast<std::size_t>(digits + sizeof digits - first), false, leftAlign, zeroPad,
                     width);
        } else if (*f == 's') {
            const char* s = va_arg(args, const char*);
            PutField(text, s, std::strlen(s), false, leftAlign, false, width);
        } else {
            // Not a conversion of the dump lines: the format ends here.
            break;
        }
        ++f;
    }
    return static_cast<std::size_t>(text.At - out);
}

void ReportDumpFailure(DumpFile& dump, int code) {
    std::fprintf(Messages().Err, "%s: %s\n", dump.Path, platform::ErrorText(code));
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

std::size_t FormatDumpLine(char* out, std::size_t capacity, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::size_t used = FormatList(out, capacity, format, args);
    va_end(args);
    return used;
}

void CreateDump(DumpFile& dump, const char* name) {
    std::snprintf(dump.Path, sizeof dump.Path, "dump/%s", name);
    dump.Used = 0;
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

void WriteDump(DumpFile& dump, const char* format, ...) {
    // No line of the dumps comes near this; a longer one would be cut.
    constexpr std::size_t LongestLine = 512;
    if (!dump.IsOpen) return;
    if (sizeof dump.Buffer - dump.Used < LongestLine) Flush(dump);
    if (!dump.IsOpen) return;
    va_list args;
    va_start(args, format);
    dump.Used += FormatList(dump.Buffer + dump.Used, LongestLine, format, args);
    va_end(args);
}

void WriteDumpText(DumpFile& dump, const char* text) {
    for (; *text != '\0'; ++text) {
        if (sizeof dump.Buffer - dump.Used < 2) Flush(dump);
        if (!dump.IsOpen) return;
        if (*text == '\n') dump.Buffer[dump.Used++] = '\r';
        dump.Buffer[dump.Used++] = *text;
    }
}

void WriteDumpBytes(DumpFile& dump, const char* bytes, std::size_t count) {
    while (count > 0 && dump.IsOpen) {
        if (dump.Used == sizeof dump.Buffer) Flush(dump);
        std::size_t take = sizeof dump.Buffer - dump.Used;
        if (take > count) take = count;
        std::memcpy(dump.Buffer + dump.Used, bytes, take);
        dump.Used += take;
        bytes += take;
        count -= take;
    }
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

void CloseDump(DumpFile& dump) {
    Flush(dump);
    if (!dump.IsOpen) return;
    dump.IsOpen = false;
    const int closed = platform::CloseFile(dump.File);
    if (closed != 0) std::fprintf(Messages().Err, "%s: %s\n", dump.Path, platform::ErrorText(closed));
}

}  // namespace leveldump
