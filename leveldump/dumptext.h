// Dump text: the formatted lines of the dump files, written through a buffer to a
// platform file with every line ended by CR LF, as the DOS program wrote them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files.h"

namespace leveldump {

// Formats like printf for the few conversions the dump lines use: %d (an int,
// decimal), %X (an unsigned int, upper-case hexadecimal), %s (a NUL-terminated
// text), each with an optional "-" (pad on the right), "0" (pad with zeros) and a
// width; "%%" is a percent sign. Each \n of the format becomes CR LF. Writes at most
// capacity bytes into out (no terminator) and returns how many were written.
std::size_t FormatDumpLine(char* out, std::size_t capacity, const char* format, ...);

// One dump file being written.
struct DumpFile {
    platform::FileHandle File;
    bool IsOpen;         // created, and no write has failed yet
    char Path[64];       // "dump/things.lev", for reports
    std::size_t Used;    // bytes waiting in Buffer
    char Buffer[32768];
};

// Creates "dump/<name>". When it cannot be created, or a later write fails, the file
// is reported once on the error stream and its further lines are dropped; the caller
// goes on as if it had been written.
void CreateDump(DumpFile& dump, const char* name);
// Appends one formatted piece (see FormatDumpLine).
void WriteDump(DumpFile& dump, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends a fixed text; each \n becomes CR LF.
void WriteDumpText(DumpFile& dump, const char* text);
// Appends bytes as they are (no line ends among them).
void WriteDumpBytes(DumpFile& dump, const char* bytes, std::size_t count);
// Formats a blockmap list word as "%4X," prints it: ListWordChars characters at out.
constexpr std::size_t ListWordChars = 5;
void FormatListWord(char* out, std::uint16_t word);
// Writes what is buffered and closes the file.
void CloseDump(DumpFile& dump);

}  // namespace leveldump
