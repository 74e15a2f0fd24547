// SPDX-License-Identifier: GPL-2.0-or-later
// The WAD file format, read: buffered stream, header and directory entries, the walk
// over the directory, level names.
#include "wadfile.h"

#include <cerrno>
#include <cstring>

#include "console.h"
#include "text.h"

namespace wadfile {

int OpenWad(WadStream& stream, const char* name) {
    stream.IsOpen = false;
    stream.Name = name;
    stream.Error = 0;
    stream.Size = 0;
    stream.Position = 0;
    stream.BufferAt = 0;
    stream.Filled = 0;
    const int opened = platform::OpenFile(stream.File, name, platform::FileAccess::Read);
    if (opened != 0) return opened;
    stream.IsOpen = true;
    const int sized = platform::FileSize(stream.File, stream.Size);
    if (sized != 0) {
        CloseWad(stream);
        return sized;
    }
    return 0;
}

int SeekWad(WadStream& stream, std::int64_t offset) {
    if (offset < 0) {
        stream.Position = stream.Size;
        return EINVAL;
    }
    stream.Position = offset;
    return 0;
}

namespace {

// Refills the buffer from the stream's position. The file is positioned explicitly,
// so a seek costs nothing until the next read.
void FillBuffer(WadStream& stream) {
    stream.BufferAt = stream.Position;
    stream.Filled = 0;
    if (!stream.IsOpen || stream.Position >= stream.Size) return;
    if (stream.Error != 0) return;
    stream.Error = platform::SeekFile(stream.File, stream.Position);
    if (stream.Error != 0) return;
    std::size_t got = 0;
    stream.Error = platform::ReadSome(stream.File, stream.Buffer, sizeof stream.Buffer, got);
    if (stream.Error != 0) return;
    stream.Filled = got;
}

// Reads up to count bytes from the stream's position straight into out, as far as the
// file holds them; the buffer is left as it was. Returns the bytes read.
std::size_t ReadDirect(WadStream& stream, std::uint8_t* out, std::size_t count) {
    if (!stream.IsOpen || stream.Position >= stream.Size || stream.Error != 0) return 0;
    stream.Error = platform::SeekFile(stream.File, stream.Position);
    if (stream.Error != 0) return 0;
    std::size_t got = 0;
    stream.Error = platform::ReadSome(stream.File, out, count, got);
    stream.Position += static_cast<std::int64_t>(got);
    return got;
}

}  // namespace

std::size_t ReadWad(WadStream& stream, void* out, std::size_t count) {
    std::uint8_t* to = static_cast<std::uint8_t*>(out);
    std::size_t done = 0;
    while (done < count) {
        const std::int64_t inBuffer = stream.Position - stream.BufferAt;
        if (inBuffer < 0 || inBuffer >= static_cast<std::int64_t>(stream.Filled)) {
            // A part of a buffer's size or more goes straight to its place: a lump is
            // read in one call instead of being copied through the buffer in pieces.
            if (count - done >= sizeof stream.Buffer) {
                done += ReadDirect(stream, to + done, count - done);
                break;
            }
            FillBuffer(stream);
            if (stream.Filled == 0) break;  // end of the file, or the file cannot be read on
            continue;
        }
        std::size_t take = stream.Filled - static_cast<std::size_t>(inBuffer);
        if (take > count - done) take = count - done;
        std::memcpy(to + done, stream.Buffer + inBuffer, take);
        done += take;
        stream.Position += static_cast<std::int64_t>(take);
    }
    return done;
}

int CloseWad(WadStream& stream) {
    const int error = stream.IsOpen ? stream.Error : 0;
    if (stream.IsOpen) platform::CloseFile(stream.File);  // read only: nothing to lose at the close
    stream.IsOpen = false;
    stream.Filled = 0;
    return error;
}

bool ReadWadHeader(WadStream& stream, WadHeader& header) {
    std::uint8_t identification[4], count[4], directory[4];
    if (ReadWad(stream, identification, 4) != 4) return false;
    if (ReadWad(stream, count, 4) != 4) return false;
    if (ReadWad(stream, directory, 4) != 4) return false;
    std::memcpy(header.Identification, identification, 4);
    header.LumpCount = Signed32(count);
    header.DirectoryOffset = Signed32(directory);
    return true;
}

bool StartDirectory(WadStream& stream, WadHeader& header) {
    if (ReadWadHeader(stream, header)) {
        SeekWad(stream, header.DirectoryOffset);
        return true;
    }
    SeekWad(stream, stream.Size);
    return false;
}

bool ReadLumpEntry(WadStream& stream, LumpEntry& entry) {
    std::uint8_t bytes[LumpEntryBytes];
    if (ReadWad(stream, bytes, sizeof bytes) != sizeof bytes) return false;
    entry.LumpOffset = Signed32(bytes);
    entry.LumpSize = Signed32(bytes + 4);
    std::memcpy(entry.Name, bytes + 8, sizeof entry.Name);
    return true;
}

DirectoryWalk StartWalk(WadStream& stream, std::int64_t limit) {
    const std::int64_t behind = stream.Size > stream.Position ? stream.Size - stream.Position : 0;
    const std::int64_t held = behind / static_cast<std::int64_t>(LumpEntryBytes);
    return DirectoryWalk{&stream, limit < held ? (limit > 0 ? limit : 0) : held, 0, false};
}

bool WalkEntry(DirectoryWalk& walk, LumpEntry& entry) {
    if (walk.Broken || walk.Left <= 0) return false;
    if (walk.Walked % BreakCheckEntries == BreakCheckEntries - 1 && platform::BreakPending()) {
        walk.Broken = true;
        return false;
    }
    if (!ReadLumpEntry(*walk.Stream, entry)) return false;
    --walk.Left;
    ++walk.Walked;
    return true;
}

std::string_view EntryName(const LumpEntry& entry) {
    std::size_t length = 0;
    while (length < sizeof entry.Name && entry.Name[length] != '\0') ++length;
    return std::string_view(entry.Name, length);
}

bool EntryNameIs(const LumpEntry& entry, const char* name) {
    std::size_t i = 0;
    for (; i < sizeof entry.Name && entry.Name[i] != '\0'; ++i)
        if (name[i] != entry.Name[i]) return false;
    return name[i] == '\0';
}

bool IsIwad(const WadHeader& header) { return std::memcmp(header.Identification, "IWAD", 4) == 0; }

using platform::IsDigit;

bool IsEpisodeLevelName(std::string_view name) {
    return name.size() == 4 && name[0] == 'E' && IsDigit(name[1]) && name[1] != '0' && name[2] == 'M' &&
           IsDigit(name[3]) && name[3] != '0';
}

bool IsMapLevelName(std::string_view name) {
    return name.size() == 5 && name.substr(0, 3) == "MAP" && IsDigit(name[3]) && IsDigit(name[4]) &&
           name.substr(3) != "00";
}

}  // namespace wadfile
