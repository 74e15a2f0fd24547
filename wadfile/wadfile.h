// SPDX-License-Identifier: GPL-2.0-or-later
// The WAD file format, read: the 12-byte header, the 16-byte directory entries (both
// little-endian, decoded field by field), a buffered read stream, and the level names
// of the two games (iwad.h: the IWAD a WAD needs). Shared by LUMPLOOK and wadpicker;
// it uses no heap.
//
// Reading a directory:
//   wadfile::WadStream stream;                       // 32 KB: module state, not the stack
//   if (wadfile::OpenWad(stream, name) != 0) ...     // the system's error code
//   wadfile::WadHeader header;
//   wadfile::StartDirectory(stream, header);         // at the first entry, or at the end
//   wadfile::DirectoryWalk walk = wadfile::StartWalk(stream, header.LumpCount);
//   for (wadfile::LumpEntry entry{}; wadfile::WalkEntry(walk, entry);) ... wadfile::EntryName(entry) ...
//   int error = wadfile::CloseWad(stream);           // a read that failed on the way
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "files.h"

namespace wadfile {

constexpr std::size_t WadHeaderBytes = 12;
constexpr std::size_t LumpEntryBytes = 16;

// The first 12 bytes of the WAD file.
struct WadHeader {
    char Identification[4];        // "IWAD" (a game's own WAD) or "PWAD" (one played with it)
    std::int32_t LumpCount;        // directory entries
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
// Closes the stream. Returns the first read or seek that failed while it was open
// (0 when none), so that the caller can say a cut reading was cut.
int CloseWad(WadStream& stream);

// The three header fields, three 4-byte reads in file order. False when the file is
// shorter than the header.
bool ReadWadHeader(WadStream& stream, WadHeader& header);
// Reads the header from the stream's start and positions the stream at the first
// directory entry. A file too short for a header, or a negative directory offset,
// has no directory: the stream is left at the end of the file, where no entry can
// be read. False when there is no header.
bool StartDirectory(WadStream& stream, WadHeader& header);
// One 16-byte entry. False when a whole entry cannot be read; the entry is then unchanged.
bool ReadLumpEntry(WadStream& stream, LumpEntry& entry);
// A walk over the directory's entries from the stream's position: at most as many as
// the file holds behind it (its size at the open: a lying count in a huge sparse file
// would otherwise read gigabytes of nothing), and at most a limit (the header's count,
// for a walk that keeps to it; a negative limit walks nothing). A directory can run for
// gigabytes, so the break is looked at every BreakCheckEntries entries
// (platform::BreakPending).
//   wadfile::DirectoryWalk walk = wadfile::StartWalk(stream, header.LumpCount);
//   for (wadfile::LumpEntry entry{}; wadfile::WalkEntry(walk, entry);) ...
//   if (walk.Broken) ...                             // the caller takes the break
struct DirectoryWalk {
    WadStream* Stream;
    std::int64_t Left;     // entries still to be read
    std::uint32_t Walked;  // entries read
    bool Broken;           // a break request came in: the walk ended there
};
constexpr std::uint32_t BreakCheckEntries = 4096;
DirectoryWalk StartWalk(WadStream& stream, std::int64_t limit);
// The next entry: false at the end of the walk (a whole entry can no longer be read,
// or Left reached 0) or after a break request (Broken), which the caller then takes.
bool WalkEntry(DirectoryWalk& walk, LumpEntry& entry);

// The entry's name: up to its first NUL, at most 8 characters.
std::string_view EntryName(const LumpEntry& entry);
// The entry's name equals name exactly.
bool EntryNameIs(const LumpEntry& entry, const char* name);
// The header names an IWAD, a game's own WAD.
bool IsIwad(const WadHeader& header);

// A DOOM level name: E, a digit 1 to 9, M, a digit 1 to 9 (E1M1 ... E9M9).
bool IsEpisodeLevelName(std::string_view name);
// A DOOM II level name: MAP and two digits (MAP01 ... MAP99; there is no MAP00).
bool IsMapLevelName(std::string_view name);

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

}  // namespace wadfile
