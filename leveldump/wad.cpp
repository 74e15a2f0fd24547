// WAD reading: buffered stream, header and directory entries, the level lookup.
#include "wad.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "messages.h"

namespace leveldump {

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

// Refills the buffer from the stream's position. The file is positioned explicitly,
// so a seek costs nothing until the next read.
static void FillBuffer(WadStream& stream) {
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
static std::size_t ReadDirect(WadStream& stream, std::uint8_t* out, std::size_t count) {
    if (!stream.IsOpen || stream.Position >= stream.Size || stream.Error != 0) return 0;
    stream.Error = platform::SeekFile(stream.File, stream.Position);
    if (stream.Error != 0) return 0;
    std::size_t got = 0;
    stream.Error = platform::ReadSome(stream.File, out, count, got);
    stream.Position += static_cast<std::int64_t>(got);
    return got;
}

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

void CloseWad(WadStream& stream) {
    if (stream.IsOpen) platform::CloseFile(stream.File);  // read only: nothing to lose at the close
    if (stream.IsOpen && stream.Error != 0)
        ReportFileError(stream.Name, stream.Error);
    stream.IsOpen = false;
    stream.Filled = 0;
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

bool ReadLumpEntry(WadStream& stream, LumpEntry& entry) {
    std::uint8_t bytes[LumpEntryBytes];
    if (ReadWad(stream, bytes, sizeof bytes) != sizeof bytes) return false;
    entry.LumpOffset = Signed32(bytes);
    entry.LumpSize = Signed32(bytes + 4);
    std::memcpy(entry.Name, bytes + 8, sizeof entry.Name);
    return true;
}

void FormLevelName(const char* argument, char (&levelName)[LevelNameCapacity]) {
    std::size_t length = 0;
    // A longer argument is cut to 29 characters; it cannot name an entry of 8 anyway.
    while (length < LevelNameCapacity - 1 && argument[length] != '\0') {
        const char c = argument[length];
        levelName[length] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
        ++length;
    }
    levelName[length] = '\0';
}

bool PassesNameTest(const char* levelName) {
    if (levelName[0] == 'E') return true;
    // Only a name of three characters or more has a third one.
    return levelName[0] != '\0' && levelName[1] != '\0' && levelName[2] == 'M';
}

bool IsMapLevelName(const char* levelName) {
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    return std::strncmp(levelName, "MAP", 3) == 0 && digit(levelName[3]) && digit(levelName[4]) &&
           levelName[5] == '\0' && !(levelName[3] == '0' && levelName[4] == '0');  // no level MAP00
}

bool EntryNameIs(const LumpEntry& entry, const char* levelName) {
    std::size_t i = 0;
    for (; i < sizeof entry.Name && entry.Name[i] != '\0'; ++i)
        if (levelName[i] != entry.Name[i]) return false;
    return levelName[i] == '\0';
}

bool FindLevel(WadStream& stream, const char* levelName, LumpEntry& entry) {
    while (ReadLumpEntry(stream, entry))
        if (EntryNameIs(entry, levelName)) return true;
    return false;
}

}  // namespace leveldump
