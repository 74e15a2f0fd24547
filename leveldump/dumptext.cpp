// Dump text: a small formatter for the dump lines and the buffered dump file.
#include "dumptext.h"

#include <cstdarg>
#include <cstring>

#include "messages.h"

namespace leveldump {
namespace {

// Output cursor over a fixed buffer; bytes past its end are dropped.
struct TextOut {
    char* Out;
    std::size_t Capacity;
    std::size_t Used;
};

void Put(TextOut& text, char c) {
    if (text.Used < text.Capacity) text.Out[text.Used] = c;
    ++text.Used;
}

// Puts digits (most significant first, count of them) with sign, padding and width.
void PutField(TextOut& text, const char* digits, std::size_t count, bool negative, bool leftAlign, bool zeroPad,
              std::size_t width) {
    const std::size_t length = count + (negative ? 1 : 0);
    const std::size_t pad = width > length ? width - length : 0;
    if (!leftAlign && !zeroPad)
        for (std::size_t i = 0; i < pad; ++i) Put(text, ' ');
    if (negative) Put(text, '-');
    if (!leftAlign && zeroPad)
        for (std::size_t i = 0; i < pad; ++i) Put(text, '0');
    for (std::size_t i = 0; i < count; ++i) Put(text, digits[i]);
    if (leftAlign)
        for (std::size_t i = 0; i < pad; ++i) Put(text, ' ');
}

std::size_t FormatList(char* out, std::size_t capacity, const char* format, va_list args) {
    TextOut text{out, capacity, 0};
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f == '\n') {
            Put(text, '\r');
            Put(text, '\n');
            continue;
        }
        if (*f != '%') {
            Put(text, *f);
            continue;
        }
        ++f;
        if (*f == '%') {
            Put(text, '%');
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
        char digits[16];
        std::size_t count = 0;
        char reversed[16];
        if (*f == 'd') {
            const int value = va_arg(args, int);
            const bool negative = value < 0;
            unsigned magnitude = negative ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
            do {
                reversed[count++] = static_cast<char>('0' + magnitude % 10);
                magnitude /= 10;
            } while (magnitude != 0);
            for (std::size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
            PutField(text, digits, count, negative, leftAlign, zeroPad, width);
        } else if (*f == 'X') {
            unsigned value = va_arg(args, unsigned);
            do {
                reversed[count++] = "0123456789ABCDEF"[value & 15u];
                value >>= 4;
            } while (value != 0);
            for (std::size_t i = 0; i < count; ++i) digits[i] = reversed[count - 1 - i];
            PutField(text, digits, count, false, leftAlign, zeroPad, width);
        } else if (*f == 's') {
            const char* s = va_arg(args, const char*);
            PutField(text, s, std::strlen(s), false, leftAlign, false, width);
        } else {
            // Not a conversion of the dump lines: the format ends here.
            break;
        }
    }
    return text.Used < capacity ? text.Used : capacity;
}

void ReportDumpFailure(DumpFile& dump, int code) {
    std::fprintf(Messages().Err, "%s: %s\n", dump.Path, platform::ErrorText(code));
    if (dump.IsOpen) platform::CloseFile(dump.File);  // already failed: the close adds nothing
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

void CloseDump(DumpFile& dump) {
    Flush(dump);
    if (!dump.IsOpen) return;
    dump.IsOpen = false;
    const int closed = platform::CloseFile(dump.File);
    if (closed != 0) std::fprintf(Messages().Err, "%s: %s\n", dump.Path, platform::ErrorText(closed));
}

}  // namespace leveldump
