// WAD reading for the level dumper: the header and directory entries as the file holds
// them (little-endian, decoded field by field), a buffered stream, and the level lookup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "files.h"

namespace leveldump {

// The WAD file, relative to the current directory, and its name in messages.
constexpr const char* WadFileName = "DOOM1.WAD";
// The environment variable that names another WAD file (any path) to read instead.
constexpr const char* WadVariable = "LUMPLOOK_WAD";

constexpr std::size_t WadHeaderBytes = 12;
constexpr std::size_t LumpEntryBytes = 16;

// The first 12 bytes of the WAD file.
struct WadHeader {
    char Identification[4];        // "IWAD" or "PWAD"; read, never examined
    std::int32_t LumpCount;        // directory entries; read, not used (the walk ends at the end of the file)
    std::int32_t DirectoryOffset;  // byte offset of the first directory entry
};

// One directory entry.
struct LumpEntry {
    std::int32_t LumpOffset;  // byte offset of the lump's data; may be anything in a broken file
    std::int32_t LumpSize;    // bytes of data; may be negative or past the file in a broken file
    char Name[8];             // NUL-padded; a name of exactly 8 characters has no NUL
};
static_assert(sizeof(LumpEntry::Name) == 8);

// A read stream on the WAD file with a buffer of its own, so that records and
// directory entries of a few bytes each do not cost a system call apiece.
struct WadStream {
    platform::FileHandle File;
    bool IsOpen;
    const char* Name;       // the name opened, for the report of a failed read
    int Error;              // the first failed read or seek: 0 while none; it ends the data like the end of the file
    std::int64_t Size;      // file size at open
    std::int64_t Position;  // byte the next read starts at
    std::int64_t BufferAt;  // file position of Buffer[0]
    std::size_t Filled;     // valid bytes in Buffer
    std::uint8_t Buffer[32768];
};

// Opens name for reading at position 0. Returns 0 or the system's error code.
int OpenWad(WadStream& stream, const char* name);
// Positions the stream at offset, counted from the start of the file. A negative
// offset is refused (EINVAL) and leaves the stream at the end of the file, so that
// nothing more is read from it. An offset past the end is accepted: reads give nothing.
int SeekWad(WadStream& stream, std::int64_t offset);
// Reads up to count bytes; returns how many came. Fewer than count means the end of
// the file (or a read error, which ends the data the same way and is kept in Error).
std::size_t ReadWad(WadStream& stream, void* out, std::size_t count);
// Closes the stream. A read that failed is reported here, once, on the error stream
// ("DOOM1.WAD: Input/output error"), so that a cut dump does not pass for a whole one.
void CloseWad(WadStream& stream);

// The three header fields, three 4-byte reads in file order. False when the file is
// shorter than the header.
bool ReadWadHeader(WadStream& stream, WadHeader& header);
// One 16-byte entry. False when a whole entry cannot be read; the entry is then unchanged.
bool ReadLumpEntry(WadStream& stream, LumpEntry& entry);

// The level name: the first argument, at most 29 characters, upper-cased (a to z only).
constexpr std::size_t LevelNameCapacity = 30;
void FormLevelName(const char* argument, char (&levelName)[LevelNameCapacity]);
// The name test: first character E, or third character M.
bool PassesNameTest(const char* levelName);
// A DOOM II level name: MAP and two digits (MAP01 ... MAP99).
bool IsMapLevelName(const char* levelName);
// The entry's name (up to its first NUL, at most 8 characters) equals levelName exactly.
bool EntryNameIs(const LumpEntry& entry, const char* levelName);
// Reads entries from the stream's position until one is named levelName. True with
// the entry holding the marker and the stream just behind it; false when a whole
// entry can no longer be read.
bool FindLevel(WadStream& stream, const char* levelName, LumpEntry& entry);

// Little-endian words and double words from bytes.
inline std::uint16_t Word16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}
inline std::int16_t Signed16(const std::uint8_t* bytes) { return static_cast<std::int16_t>(Word16(bytes)); }
inline std::int32_t Signed32(const std::uint8_t* bytes) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
                                     (static_cast<std::uint32_t>(bytes[2]) << 16) |
                                     (static_cast<std::uint32_t>(bytes[3]) << 24));
}

}  // namespace leveldump
