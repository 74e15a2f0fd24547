// SPDX-License-Identifier: GPL-2.0-or-later
// map.png's art: the IWAD chosen, the flats, sprites, PLAYPAL and COLORMAP looked up in
// the level's WAD and the IWAD, read and decoded.
#include "floormap.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "iwad.h"
#include "memory.h"
#include "messages.h"
#include "text.h"
#include "thingtypes.h"
#include "wad.h"
#include "wadfile.h"

namespace leveldump {

namespace {

// A lump name as one word: its 8 bytes, case folded, NUL-padded.
using NameKey = std::uint64_t;

NameKey KeyOf(std::string_view name) {
    NameKey key = 0;
    for (std::size_t i = 0; i < 8 && i < name.size() && name[i] != '\0'; ++i)
        key |= NameKey{static_cast<unsigned char>(platform::FoldCase(name[i]))} << (8 * i);
    return key;
}

// The key's name, its bytes that are no printable ASCII as "?", for the messages.
struct KeyName {
    char Text[9];
};
KeyName NameOf(NameKey key) {
    KeyName name{};
    for (int i = 0; i < 8; ++i) {
        const char c = static_cast<char>((key >> (8 * i)) & 0xFF);
        if (c == '\0') break;
        name.Text[i] = c >= ' ' && c <= '~' ? c : '?';
    }
    return name;
}

// Where a lump lies: in which of the two WADs (-1: not found), at which bytes.
struct Place {
    std::int8_t Wad;
    bool Mirrored;  // a sprite lump's second frame: the patch is drawn mirrored
    std::int64_t Offset, Size;
};
constexpr Place Nowhere{-1, false, 0, 0};

struct Wanted {
    NameKey Name;
    Place Where;
};

// The two WADs read: 0 the IWAD, 1 the level's own, when it is another file (32 KB each:
// module state).
wadfile::WadStream Wads[2];

Wanted* FindWanted(Wanted* table, std::size_t count, NameKey key) {
    Wanted* end = table + count;
    Wanted* at = std::lower_bound(table, end, key, [](const Wanted& w, NameKey k) { return w.Name < k; });
    return at != end && at->Name == key ? at : nullptr;
}

// What the walks look for.
struct Lookup {
    Wanted* Flats;
    std::size_t FlatCount;
    Wanted* Sprites;
    std::size_t SpriteCount;
    Place Playpal, Colormap;
};

enum class Range : std::uint8_t { Other, Flats, Sprites };

// Walks the open WAD's directory: each entry of a wanted name in its range, and PLAYPAL
// and COLORMAP anywhere, takes this WAD's place (a later one of the same name the
// earlier's). False after a break request.
bool WalkDirectory(int wad, Lookup& lookup) {
    wadfile::WadStream& stream = Wads[wad];
    wadfile::WadHeader header{};
    if (!wadfile::StartDirectory(stream, header)) return true;
    static const NameKey FlatStarts[] = {KeyOf("F_START"), KeyOf("FF_START")};
    static const NameKey FlatEnds[] = {KeyOf("F_END"), KeyOf("FF_END")};
    static const NameKey SpriteStarts[] = {KeyOf("S_START"), KeyOf("SS_START")};
    static const NameKey SpriteEnds[] = {KeyOf("S_END"), KeyOf("SS_END")};
    static const NameKey Playpal = KeyOf("PLAYPAL"), Colormap = KeyOf("COLORMAP");
    const auto isOneOf = [](NameKey key, const NameKey (&names)[2]) { return key == names[0] || key == names[1]; };
    Range range = Range::Other;
    wadfile::LumpEntry entry{};
    DirectoryWalk walk = StartWalk(stream, header.LumpCount);
    while (WalkEntry(walk, entry)) {
        const NameKey key = KeyOf(std::string_view(entry.Name, sizeof entry.Name));
        Place place{static_cast<std::int8_t>(wad), false, entry.LumpOffset, HeldLumpBytes(entry, stream.Size)};
        if (isOneOf(key, FlatStarts)) range = Range::Flats;
        else if (isOneOf(key, SpriteStarts)) range = Range::Sprites;
        else if (isOneOf(key, FlatEnds) || isOneOf(key, SpriteEnds)) range = Range::Other;
        else if (key == Playpal) lookup.Playpal = place;
        else if (key == Colormap) lookup.Colormap = place;
        else if (range == Range::Flats) {
            if (Wanted* w = FindWanted(lookup.Flats, lookup.FlatCount, key)) w->Where = place;
        } else if (range == Range::Sprites) {
            // A sprite lump is named by its four letters and one or two frames with
            // their rotation (TROOA2A8): the second is the first one mirrored.
            const char* n = entry.Name;
            if (Wanted* w = FindWanted(lookup.Sprites, lookup.SpriteCount, KeyOf(std::string_view(n, 6)))) w->Where = place;
            const char second[6] = {n[0], n[1], n[2], n[3], n[6], n[7]};
            place.Mirrored = true;
            if (n[6] != '\0' && n[7] != '\0')
                if (Wanted* w = FindWanted(lookup.Sprites, lookup.SpriteCount, KeyOf(std::string_view(second, 6))))
                    w->Where = place;
        }
    }
    return !walk.Broken;
}

// Reads up to count bytes of the lump at place; the bytes that came.
std::size_t ReadAt(const Place& place, void* out, std::size_t count) {
    wadfile::WadStream& stream = Wads[place.Wad];
    if (wadfile::SeekWad(stream, place.Offset) != 0) return 0;
    return wadfile::ReadWad(stream, out, std::min<std::size_t>(count, static_cast<std::size_t>(place.Size)));
}

bool IsIwadFile(const char* name) {
    wadfile::WadStream& stream = Wads[0];
    if (wadfile::OpenWad(stream, name) != 0) return false;
    wadfile::WadHeader header{};
    const bool iwad = wadfile::ReadWadHeader(stream, header) && wadfile::IsIwad(header);
    wadfile::CloseWad(stream);
    return iwad;
}

const char* MapPath() {
    static char path[40];
    std::snprintf(path, sizeof path, "%s/%s", DumpDirectory(), FloorMapFileName);
    return path;
}

// The biggest sprite drawn: some ten times the games' largest.
constexpr std::int32_t MostSpriteSide = 1024;
constexpr std::int64_t MostSpriteBytes = 4 << 20;

// The patch's width and height; false when it is no patch the picture can draw.
bool PatchSize(const std::uint8_t* lump, std::size_t size, std::int32_t& width, std::int32_t& height) {
    if (size < 8) return false;
    width = wadfile::Word16(lump);
    height = wadfile::Word16(lump + 2);
    return width > 0 && height > 0 && width <= MostSpriteSide && height <= MostSpriteSide &&
           8 + 4 * static_cast<std::size_t>(width) <= size;
}

// The patch's columns of posts into texels (TransparentTexel between the posts); a
// post or column offset outside the lump ends its column.
void DecodePatch(const std::uint8_t* lump, std::size_t size, bool mirrored, SpritePicture& sprite,
                 std::uint16_t* texels) {
    const std::int32_t w = sprite.Width, h = sprite.Height;
    for (std::int32_t i = 0; i < w * h; ++i) texels[i] = TransparentTexel;
    for (std::int32_t x = 0; x < w; ++x) {
        std::size_t at = static_cast<std::uint32_t>(wadfile::Signed32(lump + 8 + 4 * x));
        while (at < size && lump[at] != 0xFF) {
            if (at + 3 > size) break;
            const std::int32_t top = lump[at], length = lump[at + 1];
            const std::size_t data = at + 3;
            if (data + static_cast<std::size_t>(length) > size) break;
            const std::int32_t column = mirrored ? w - 1 - x : x;
            for (std::int32_t k = 0; k < length && top + k < h; ++k) texels[(top + k) * w + column] = lump[data + k];
            at = data + static_cast<std::size_t>(length) + 1;
        }
    }
}

}  // namespace

void ReleaseFloorArt(FloorArt& art) {
    for (void*& block : art.Blocks) {
        platform::ReleaseBlock(block);
        block = nullptr;
    }
    art.SectorFlat = nullptr;
    art.Things = nullptr;
}

const char* ChooseIwad(const char* wadName, const char* levelName, std::span<const std::string_view> systemFolders) {
    // The names given are taken as they are, of any length; only the search's own
    // result is copied here.
    static char searched[platform::LineText::Capacity + 1];
    if (IsIwadFile(wadName)) return wadName;
    if (IsIwadFile(WadFileName)) return WadFileName;
    const char* named = std::getenv(IwadVariable);
    if (named != nullptr && named[0] != '\0') return named;
    const std::string_view level(levelName, std::strlen(levelName));
    const wadfile::IwadNeed need = wadfile::IsEpisodeLevelName(level) ? wadfile::IwadNeed::Doom
                                   : wadfile::IsMapLevelName(level)   ? wadfile::IwadNeed::Doom2
                                                                      : wadfile::IwadNeed::None;
    platform::LineText found;
    if (!wadfile::FindIwad(need, systemFolders, found)) return nullptr;
    std::memcpy(searched, found.Chars, found.Size());
    searched[found.Size()] = '\0';
    return searched;
}

bool GatherFloorArt(const char* wadName, const char* levelName, const LevelDrawing& drawing, FloorArt& art,
                    std::span<const std::string_view> systemFolders) {
    std::FILE* err = Messages().Err;
    ReleaseFloorArt(art);
    const char* const iwadName = ChooseIwad(wadName, levelName, systemFolders);
    if (iwadName == nullptr) {
        std::fprintf(err, "%s: not written: no IWAD found for the flats, sprites and palette (%s names one)\n", MapPath(),
                     IwadVariable);
        return false;
    }

    // The names wanted: each sector's floor flat once, each sprite's two lumps once.
    const std::size_t sectors = drawing.SectorCount, things = drawing.ThingCount;
    const std::size_t bytes = sectors * sizeof(const std::uint8_t*) + things * sizeof(ThingArt) +
                              sectors * sizeof(Wanted) + 2 * things * sizeof(Wanted) + 64;
    auto* block = static_cast<unsigned char*>(platform::AllocateBlock(bytes));
    if (block == nullptr) {
        std::fprintf(err, "%s: not written: no memory\n", MapPath());
        return false;
    }
    art.Blocks[0] = block;
    auto* sectorFlat = reinterpret_cast<const std::uint8_t**>(block);
    auto* thingArt = reinterpret_cast<ThingArt*>(block + sectors * sizeof(const std::uint8_t*));
    auto* flats = reinterpret_cast<Wanted*>(reinterpret_cast<unsigned char*>(thingArt) + things * sizeof(ThingArt));
    Wanted* sprites = flats + sectors;
    art.SectorFlat = sectorFlat;
    art.Things = thingArt;
    Lookup lookup{flats, 0, sprites, 0, Nowhere, Nowhere};
    for (std::size_t i = 0; i < sectors; ++i)
        flats[lookup.FlatCount++] = Wanted{KeyOf(std::string_view(drawing.Sectors[i].Floor, 8)), Nowhere};
    const auto unique = [](Wanted* table, std::size_t& count) {
        std::sort(table, table + count, [](const Wanted& a, const Wanted& b) { return a.Name < b.Name; });
        count = static_cast<std::size_t>(
            std::unique(table, table + count, [](const Wanted& a, const Wanted& b) { return a.Name == b.Name; }) - table);
    };
    unique(flats, lookup.FlatCount);
    // A thing's sprite: the four letters and the frame, then the rotation 1 or 0.
    const auto spriteKey = [](const ThingKind& kind, char rotation) {
        const char name[6] = {kind.Sprite[0], kind.Sprite[1], kind.Sprite[2], kind.Sprite[3], kind.Frame, rotation};
        return KeyOf(std::string_view(name, 6));
    };
    for (std::size_t i = 0; i < things; ++i) {
        const ThingKind* kind = FindThingKind(drawing.Things[i].Type);
        thingArt[i] = ThingArt{nullptr, kind == nullptr ? UnknownThingColour : StartMarkColour};
        if (kind == nullptr || kind->Class == ThingClass::Start || kind->Sprite.size() != 4) continue;
        sprites[lookup.SpriteCount++] = Wanted{spriteKey(*kind, '1'), Nowhere};
        sprites[lookup.SpriteCount++] = Wanted{spriteKey(*kind, '0'), Nowhere};
    }
    unique(sprites, lookup.SpriteCount);

    // The IWAD's directory, then the level WAD's, whose lumps win.
    const bool levelIsIwad = std::strcmp(iwadName, wadName) == 0;
    // The WADs looked in, for the messages.
    char where[2 * (platform::LineText::Capacity + 8)];
    if (levelIsIwad) std::snprintf(where, sizeof where, "%s", wadName);
    else std::snprintf(where, sizeof where, "neither %s nor %s", wadName, iwadName);
    int opened = wadfile::OpenWad(Wads[0], iwadName);
    if (opened != 0) {
        std::fprintf(err, "%s: not written: the IWAD %s cannot be read: %s\n", MapPath(), iwadName,
                     platform::ErrorText(opened));
        return false;
    }
    bool walked = WalkDirectory(0, lookup);
    if (walked && !levelIsIwad && wadfile::OpenWad(Wads[1], wadName) == 0) walked = WalkDirectory(1, lookup);
    bool whole = walked;
    if (!walked) {
        // A break: nothing more is read.
    } else if (lookup.Playpal.Size < 768 || lookup.Colormap.Size < 32 * 256) {
        // WADs without the game's colours (levels alone, like those the tests make):
        // no picture, and nothing to say about one.
        whole = false;
    } else {
        whole = ReadAt(lookup.Playpal, art.Palette, sizeof art.Palette) == sizeof art.Palette &&
                ReadAt(lookup.Colormap, art.Colormap, sizeof art.Colormap) == sizeof art.Colormap;
    }

    // The flats found, 64 x 64 texels each.
    std::size_t found = 0;
    for (std::size_t k = 0; whole && k < lookup.FlatCount; ++k) found += lookup.Flats[k].Where.Size >= 4096 ? 1 : 0;
    auto* flatTexels = whole && found > 0 ? static_cast<std::uint8_t*>(platform::AllocateBlock(found * 4096)) : nullptr;
    art.Blocks[1] = flatTexels;
    if (whole && found > 0 && flatTexels == nullptr) whole = false;
    // Each flat's texels, in the order of the wanted table (its place's Offset is then
    // the texels' number); one that cannot be drawn is named and has no place.
    std::size_t next = 0;
    for (std::size_t k = 0; whole && k < lookup.FlatCount; ++k) {
        Wanted& w = lookup.Flats[k];
        if (w.Where.Size >= 4096 && ReadAt(w.Where, flatTexels + next * 4096, 4096) == 4096) {
            w.Where.Offset = static_cast<std::int64_t>(next++);  // from here on: the texels' number
        } else {
            std::fprintf(err, "%s: flat %s is %s %s: its floors are colour %d\n", MapPath(), NameOf(w.Name).Text,
                         levelIsIwad ? "not in" : "in", where, MissingArtColour);
            w.Where = Nowhere;
        }
    }
    for (std::size_t i = 0; whole && i < sectors; ++i) {
        const Wanted* w = FindWanted(lookup.Flats, lookup.FlatCount, KeyOf(std::string_view(drawing.Sectors[i].Floor, 8)));
        sectorFlat[i] = w != nullptr && w->Where.Wad >= 0 ? flatTexels + w->Where.Offset * 4096 : nullptr;
    }

    // The sprites: each pair's rotation 1, else its 0; read to find their sizes, then
    // decoded into one block.
    std::size_t texels = 0, largest = 0, drawn = 0;
    for (std::size_t k = 0; whole && k < lookup.SpriteCount; ++k) {
        const Wanted& w = lookup.Sprites[k];
        std::uint8_t head[8];
        std::int32_t width = 0, height = 0;
        if (w.Where.Wad < 0 || w.Where.Size > MostSpriteBytes) continue;
        if (ReadAt(w.Where, head, 8) != 8 || !PatchSize(head, static_cast<std::size_t>(w.Where.Size), width, height))
            continue;
        texels += static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
        largest = std::max(largest, static_cast<std::size_t>(w.Where.Size));
        ++drawn;
    }
    unsigned char* spriteBlock = nullptr;
    if (whole && drawn > 0) {
        spriteBlock = static_cast<unsigned char*>(
            platform::AllocateBlock(drawn * sizeof(SpritePicture) + texels * sizeof(std::uint16_t) + largest + 16));
        art.Blocks[2] = spriteBlock;
        if (spriteBlock == nullptr) whole = false;
    }
    if (whole) {
        auto* pictures = reinterpret_cast<SpritePicture*>(spriteBlock);
        auto* texelAt = reinterpret_cast<std::uint16_t*>(spriteBlock + drawn * sizeof(SpritePicture));
        std::uint16_t* const texelEnd = texelAt + texels;
        std::uint8_t* lump = reinterpret_cast<std::uint8_t*>(texelEnd);
        std::size_t picture = 0;
        // Each sprite's picture, by the key of its rotation 1 lump (Offset reused as its number).
        for (std::size_t k = 0; k < lookup.SpriteCount; ++k) {
            Wanted& w = lookup.Sprites[k];
            if (w.Where.Wad < 0 || w.Where.Size > MostSpriteBytes) {
                w.Where = Nowhere;
                continue;
            }
            const std::size_t size = ReadAt(w.Where, lump, static_cast<std::size_t>(w.Where.Size));
            std::int32_t width = 0, height = 0;
            if (picture >= drawn || !PatchSize(lump, size, width, height) ||
                static_cast<std::size_t>(texelEnd - texelAt) < static_cast<std::size_t>(width) * static_cast<std::size_t>(height)) {
                w.Where = Nowhere;
                continue;
            }
            pictures[picture] = SpritePicture{width, height, texelAt};
            DecodePatch(lump, size, w.Where.Mirrored, pictures[picture], texelAt);
            texelAt += static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            w.Where.Offset = static_cast<std::int64_t>(picture++);
        }
        for (std::size_t i = 0; i < things; ++i) {
            const ThingKind* kind = FindThingKind(drawing.Things[i].Type);
            if (kind == nullptr || kind->Class == ThingClass::Start || kind->Sprite.size() != 4) continue;
            Wanted* front = FindWanted(lookup.Sprites, lookup.SpriteCount, spriteKey(*kind, '1'));
            const Wanted* plain = FindWanted(lookup.Sprites, lookup.SpriteCount, spriteKey(*kind, '0'));
            const Wanted* use = front != nullptr && front->Where.Wad >= 0 ? front : plain;
            if (use != nullptr && use->Where.Wad >= 0) {
                thingArt[i] = ThingArt{&pictures[use->Where.Offset], 0};
                continue;
            }
            thingArt[i] = ThingArt{nullptr, MissingArtColour};
            // Named once: the first thing of the kind reports it, marking the pair said.
            if (front != nullptr && front->Where.Size != -1) {
                std::fprintf(err, "%s: sprite %s (or %s) is %s %s: its things are marks in colour %d\n", MapPath(),
                             NameOf(front->Name).Text, NameOf(spriteKey(*kind, '0')).Text, levelIsIwad ? "not in" : "in",
                             where, MissingArtColour);
                front->Where.Size = -1;
            }
        }
    }
    for (wadfile::WadStream& stream : Wads) {
        const int error = stream.IsOpen ? wadfile::CloseWad(stream) : 0;
        if (error != 0) {
            ReportFileError(stream.Name, error);
            whole = false;
        }
    }
    return whole;
}

}  // namespace leveldump
