// SPDX-License-Identifier: GPL-2.0-or-later
// WAD builder: makes WAD files from lumps given as bytes, for the tests, the demo and
// the fuzz seeds. Header-only so that any test can include it without a library.
//
// Layout written: the 12-byte header, the lumps' data one after the other, then the
// directory of 16-byte entries, then any trailer bytes. All integers little-endian.
// Every directory value can be overridden to build broken WADs on purpose.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace wadbuild {

using Bytes = std::vector<std::uint8_t>;

inline void Put16(Bytes& out, int value) {
    out.push_back(static_cast<std::uint8_t>(value & 0xFF));
    out.push_back(static_cast<std::uint8_t>((value >> 8) & 0xFF));
}

inline void Put32(Bytes& out, std::int64_t value) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<std::uint8_t>((value >> shift) & 0xFF));
}

// An 8-byte name field: the characters, NUL bytes up to 8; longer names are cut, and a
// name of exactly 8 characters has no NUL.
inline void PutName(Bytes& out, std::string_view name) {
    for (std::size_t i = 0; i < 8; ++i) out.push_back(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
}

inline void Patch32(Bytes& bytes, std::size_t at, std::int64_t value) {
    for (int k = 0; k < 4; ++k) bytes.at(at + k) = static_cast<std::uint8_t>((value >> (8 * k)) & 0xFF);
}

struct Lump {
    std::string Name;  // up to 8 characters
    Bytes Data;
    // Directory values written instead of the true ones (broken WADs).
    bool OverrideOffset = false;
    std::int64_t Offset = 0;
    bool OverrideSize = false;
    std::int64_t Size = 0;
};

struct Wad {
    std::string Identification = "PWAD";  // written as its first 4 bytes, NUL-padded
    std::vector<Lump> Lumps;
    bool OverrideLumpCount = false;
    std::int64_t LumpCount = 0;
    bool OverrideDirectoryOffset = false;
    std::int64_t DirectoryOffset = 0;
    Bytes Trailer;  // bytes after the directory
};

inline Lump MakeLump(std::string_view name, Bytes data = {}) {
    Lump lump;
    lump.Name = std::string(name);
    lump.Data = std::move(data);
    return lump;
}

inline Bytes Build(const Wad& wad) {
    Bytes out;
    for (std::size_t i = 0; i < 4; ++i)
        out.push_back(i < wad.Identification.size() ? static_cast<std::uint8_t>(wad.Identification[i]) : 0);
    Put32(out, 0);  // lump count, patched below
    Put32(out, 0);  // directory offset, patched below
    std::vector<std::int64_t> offsets;
    for (const Lump& lump : wad.Lumps) {
        offsets.push_back(static_cast<std::int64_t>(out.size()));
        out.insert(out.end(), lump.Data.begin(), lump.Data.end());
    }
    const std::int64_t directory = static_cast<std::int64_t>(out.size());
    for (std::size_t i = 0; i < wad.Lumps.size(); ++i) {
        const Lump& lump = wad.Lumps[i];
        Put32(out, lump.OverrideOffset ? lump.Offset : offsets[i]);
        Put32(out, lump.OverrideSize ? lump.Size : static_cast<std::int64_t>(lump.Data.size()));
        PutName(out, lump.Name);
    }
    out.insert(out.end(), wad.Trailer.begin(), wad.Trailer.end());
    Patch32(out, 4, wad.OverrideLumpCount ? wad.LumpCount : static_cast<std::int64_t>(wad.Lumps.size()));
    Patch32(out, 8, wad.OverrideDirectoryOffset ? wad.DirectoryOffset : directory);
    return out;
}

// Writes bytes to path; false when the file cannot be written whole.
inline bool WriteFile(const std::string& path, const Bytes& bytes) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file) return false;
    const bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    const bool closed = std::fclose(file) == 0;
    return written && closed;
}

// Writes bytes to path and makes the file size bytes long, the rest a hole that reads
// as zeros and takes no disk space (a WAD whose lump lies in it is huge on paper only).
inline bool WriteSparseFile(const std::string& path, const Bytes& bytes, std::uint64_t size) {
    if (!WriteFile(path, bytes)) return false;
    std::error_code failed;
    std::filesystem::resize_file(path, size, failed);
    return !failed;
}

// ---- Level records -------------------------------------------------------------

inline void AddThing(Bytes& out, int x, int y, int angle, int type, int options) {
    Put16(out, x); Put16(out, y); Put16(out, angle); Put16(out, type); Put16(out, options);
}
inline void AddLinedef(Bytes& out, int a, int b, int flags, int special, int tag, int right, int left) {
    Put16(out, a); Put16(out, b); Put16(out, flags); Put16(out, special); Put16(out, tag);
    Put16(out, right); Put16(out, left);
}
inline void AddSidedef(Bytes& out, int xOffset, int yOffset, std::string_view upper, std::string_view lower,
                       std::string_view middle, int sector) {
    Put16(out, xOffset); Put16(out, yOffset);
    PutName(out, upper); PutName(out, lower); PutName(out, middle);
    Put16(out, sector);
}
inline void AddVertex(Bytes& out, int x, int y) { Put16(out, x); Put16(out, y); }
inline void AddSeg(Bytes& out, int a, int b, int angle, int linedef, int direction, int offset) {
    Put16(out, a); Put16(out, b); Put16(out, angle); Put16(out, linedef); Put16(out, direction); Put16(out, offset);
}
inline void AddSubsector(Bytes& out, int count, int first) { Put16(out, count); Put16(out, first); }
inline void AddNode(Bytes& out, const int (&words)[14]) {
    for (int word : words) Put16(out, word);
}
inline void AddSector(Bytes& out, int floor, int ceiling, std::string_view floorName, std::string_view ceilingName,
                      int light, int special, int tag) {
    Put16(out, floor); Put16(out, ceiling);
    PutName(out, floorName); PutName(out, ceilingName);
    Put16(out, light); Put16(out, special); Put16(out, tag);
}

// The ten lumps of a level, in directory order.
struct Level {
    Bytes Things, Linedefs, Sidedefs, Vertexes, Segs, Subsectors, Nodes, Sectors, Reject, Blockmap;
};

// Appends the level's marker and its ten lumps under their usual names.
inline void AddLevel(Wad& wad, std::string_view marker, const Level& level) {
    wad.Lumps.push_back(MakeLump(marker));
    wad.Lumps.push_back(MakeLump("THINGS", level.Things));
    wad.Lumps.push_back(MakeLump("LINEDEFS", level.Linedefs));
    wad.Lumps.push_back(MakeLump("SIDEDEFS", level.Sidedefs));
    wad.Lumps.push_back(MakeLump("VERTEXES", level.Vertexes));
    wad.Lumps.push_back(MakeLump("SEGS", level.Segs));
    wad.Lumps.push_back(MakeLump("SSECTORS", level.Subsectors));
    wad.Lumps.push_back(MakeLump("NODES", level.Nodes));
    wad.Lumps.push_back(MakeLump("SECTORS", level.Sectors));
    wad.Lumps.push_back(MakeLump("REJECT", level.Reject));
    wad.Lumps.push_back(MakeLump("BLOCKMAP", level.Blockmap));
}

// The Hexen format's THINGS (20 bytes) and LINEDEFS (16 bytes) records; special and
// arguments are bytes.
inline void AddHexenThing(Bytes& out, int tid, int x, int y, int height, int angle, int type, int options,
                          int special, const int (&args)[5]) {
    Put16(out, tid); Put16(out, x); Put16(out, y); Put16(out, height); Put16(out, angle); Put16(out, type);
    Put16(out, options);
    out.push_back(static_cast<std::uint8_t>(special));
    for (int arg : args) out.push_back(static_cast<std::uint8_t>(arg));
}
inline void AddHexenLinedef(Bytes& out, int a, int b, int flags, int special, const int (&args)[5], int right,
                            int left) {
    Put16(out, a); Put16(out, b); Put16(out, flags);
    out.push_back(static_cast<std::uint8_t>(special));
    for (int arg : args) out.push_back(static_cast<std::uint8_t>(arg));
    Put16(out, right); Put16(out, left);
}

// The signed 16-bit little-endian word at byte at.
inline int Word16At(const Bytes& bytes, std::size_t at) {
    return static_cast<int>(static_cast<std::int16_t>(bytes.at(at) | (bytes.at(at + 1) << 8)));
}

// A blockmap of 128-unit blocks over the vertexes: header (origin x, origin y,
// columns, rows), the offset table, then per block the list 0, the linedefs whose
// bounding box touches the block, FFFF.
inline Bytes MakeBlockmap(const Bytes& vertexes, const Bytes& linedefs) {
    const std::size_t vertexCount = vertexes.size() / 4;
    int minX = 0, minY = 0, maxX = 0, maxY = 0;
    for (std::size_t v = 0; v < vertexCount; ++v) {
        const int x = Word16At(vertexes, 4 * v), y = Word16At(vertexes, 4 * v + 2);
        if (v == 0 || x < minX) minX = x;
        if (v == 0 || y < minY) minY = y;
        if (v == 0 || x > maxX) maxX = x;
        if (v == 0 || y > maxY) maxY = y;
    }
    const int originX = minX - 8, originY = minY - 8;
    const int columns = (maxX - originX) / 128 + 1, rows = (maxY - originY) / 128 + 1;
    std::vector<std::vector<int>> lists(static_cast<std::size_t>(columns * rows));
    for (std::size_t l = 0; l < linedefs.size() / 14; ++l) {
        const std::size_t a = static_cast<std::uint16_t>(Word16At(linedefs, 14 * l));
        const std::size_t b = static_cast<std::uint16_t>(Word16At(linedefs, 14 * l + 2));
        if (a >= vertexCount || b >= vertexCount) continue;
        const int x1 = Word16At(vertexes, 4 * a), y1 = Word16At(vertexes, 4 * a + 2);
        const int x2 = Word16At(vertexes, 4 * b), y2 = Word16At(vertexes, 4 * b + 2);
        const int c1 = (std::min(x1, x2) - originX) / 128, c2 = (std::max(x1, x2) - originX) / 128;
        const int r1 = (std::min(y1, y2) - originY) / 128, r2 = (std::max(y1, y2) - originY) / 128;
        for (int r = r1; r <= r2; ++r)
            for (int c = c1; c <= c2; ++c) lists[static_cast<std::size_t>(r * columns + c)].push_back(static_cast<int>(l));
    }
    Bytes out;
    Put16(out, originX); Put16(out, originY); Put16(out, columns); Put16(out, rows);
    int next = 4 + columns * rows;
    for (const auto& list : lists) {
        Put16(out, next);
        next += static_cast<int>(list.size()) + 2;
    }
    for (const auto& list : lists) {
        Put16(out, 0);
        for (int l : list) Put16(out, l);
        Put16(out, 0xFFFF);
    }
    return out;
}

// ---- Other level formats, made from a DOOM-format level --------------------------

// The level's lumps in a WAD (the ten after the marker); false when the WAD has no
// entry named marker or fewer than ten entries behind it.
inline bool ReadLevel(const Bytes& wad, std::string_view marker, Level& level) {
    if (wad.size() < 12) return false;
    auto at32 = [&wad](std::size_t i) {
        return static_cast<std::int32_t>(wad.at(i) | (wad.at(i + 1) << 8) | (wad.at(i + 2) << 16) |
                                         (static_cast<std::uint32_t>(wad.at(i + 3)) << 24));
    };
    const std::size_t count = static_cast<std::size_t>(at32(4)), directory = static_cast<std::size_t>(at32(8));
    Bytes* lumps[] = {&level.Things, &level.Linedefs, &level.Sidedefs, &level.Vertexes, &level.Segs,
                      &level.Subsectors, &level.Nodes, &level.Sectors, &level.Reject, &level.Blockmap};
    for (std::size_t e = 0; e + 10 < count; ++e) {
        const std::size_t entry = directory + 16 * e;
        std::string name(reinterpret_cast<const char*>(&wad.at(entry + 8)), 8);
        name = name.substr(0, name.find('\0'));
        if (name != marker) continue;
        for (std::size_t k = 0; k < 10; ++k) {
            const std::size_t lump = entry + 16 * (k + 1);
            const std::size_t offset = static_cast<std::size_t>(at32(lump)), size = static_cast<std::size_t>(at32(lump + 4));
            if (offset + size > wad.size()) return false;
            lumps[k]->assign(wad.begin() + static_cast<std::ptrdiff_t>(offset),
                             wad.begin() + static_cast<std::ptrdiff_t>(offset + size));
        }
        return true;
    }
    return false;
}

// A BEHAVIOR lump with no scripts and no strings: the ACS header and an empty directory.
inline Bytes EmptyBehavior() {
    Bytes out{'A', 'C', 'S', 0};
    Put32(out, 8);  // the directory right behind the header
    Put32(out, 0);  // scripts
    Put32(out, 0);  // strings
    return out;
}

// The level with its things and linedefs as Hexen records: the same positions, types,
// vertexes and sidedefs; a thing's DOOM options keep their skill and ambush bits and
// give the Hexen class and play-mode bits (all classes; single play unless the DOOM
// thing is for multiplayer only); a line keeps its nine DOOM flag bits, its special
// as the special byte and its tag as the first argument.
inline Level HexenLevel(const Level& doom) {
    Level hexen = doom;
    hexen.Things.clear();
    for (std::size_t t = 0; t + 10 <= doom.Things.size(); t += 10) {
        const int options = Word16At(doom.Things, t + 8) & 0xFFFF;
        const int hexenOptions = (options & 0x0F) | 0xE0 | ((options & 0x10) ? 0 : 0x100) | 0x200 | 0x400;
        AddHexenThing(hexen.Things, 0, Word16At(doom.Things, t), Word16At(doom.Things, t + 2), 0,
                      Word16At(doom.Things, t + 4), Word16At(doom.Things, t + 6), hexenOptions, 0, {0, 0, 0, 0, 0});
    }
    hexen.Linedefs.clear();
    for (std::size_t l = 0; l + 14 <= doom.Linedefs.size(); l += 14) {
        AddHexenLinedef(hexen.Linedefs, Word16At(doom.Linedefs, l), Word16At(doom.Linedefs, l + 2),
                        Word16At(doom.Linedefs, l + 4) & 0x1FF, Word16At(doom.Linedefs, l + 6),
                        {Word16At(doom.Linedefs, l + 8), 0, 0, 0, 0}, Word16At(doom.Linedefs, l + 10),
                        Word16At(doom.Linedefs, l + 12));
    }
    return hexen;
}

// Appends a Hexen-format level: the marker, the ten lumps, BEHAVIOR.
inline void AddHexenLevel(Wad& wad, std::string_view marker, const Level& hexen) {
    AddLevel(wad, marker, hexen);
    wad.Lumps.push_back(MakeLump("BEHAVIOR", EmptyBehavior()));
}

// A DOOM-format level as a TEXTMAP in the doom namespace: one block per vertex,
// linedef, sidedef, sector and thing, in table order, with the DOOM fields as keys
// (vertex coordinates written as floats, as editors write them).
inline std::string TextmapOf(const Level& doom) {
    std::string text = "// made by wadbuild from a DOOM-format level\nnamespace = \"doom\";\n";
    auto num = [](int value) { return std::to_string(value); };
    auto name = [](const Bytes& lump, std::size_t at) {
        std::string n(reinterpret_cast<const char*>(&lump.at(at)), 8);
        n = n.substr(0, n.find('\0'));
        std::string quoted = "\"";
        for (char c : n) {
            if (c == '"' || c == '\\') quoted += '\\';
            quoted += c;
        }
        return quoted + "\"";
    };
    for (std::size_t v = 0; v + 4 <= doom.Vertexes.size(); v += 4)
        text += "\nvertex // " + num(static_cast<int>(v / 4)) + "\n{\nx = " + num(Word16At(doom.Vertexes, v)) +
                ".000;\ny = " + num(Word16At(doom.Vertexes, v + 2)) + ".000;\n}\n";
    const char* const lineFlags[] = {"blocking", "blockmonsters", "twosided", "dontpegtop", "dontpegbottom",
                                     "secret", "blocksound", "dontdraw", "mapped"};
    for (std::size_t l = 0; l + 14 <= doom.Linedefs.size(); l += 14) {
        text += "\nlinedef // " + num(static_cast<int>(l / 14)) + "\n{\n";
        text += "v1 = " + num(Word16At(doom.Linedefs, l) & 0xFFFF) + ";\nv2 = " + num(Word16At(doom.Linedefs, l + 2) & 0xFFFF) + ";\n";
        const int flags = Word16At(doom.Linedefs, l + 4) & 0xFFFF;
        for (int bit = 0; bit < 9; ++bit)
            if (flags & (1 << bit)) text += std::string(lineFlags[bit]) + " = true;\n";
        if (Word16At(doom.Linedefs, l + 6) != 0) text += "special = " + num(Word16At(doom.Linedefs, l + 6)) + ";\n";
        // The tag always: a line's id is -1 where the block has none, a DOOM line's tag 0.
        text += "id = " + num(Word16At(doom.Linedefs, l + 8)) + ";\n";
        text += "sidefront = " + num(Word16At(doom.Linedefs, l + 10)) + ";\n";
        if (Word16At(doom.Linedefs, l + 12) != -1) text += "sideback = " + num(Word16At(doom.Linedefs, l + 12)) + ";\n";
        text += "}\n";
    }
    for (std::size_t s = 0; s + 30 <= doom.Sidedefs.size(); s += 30) {
        text += "\nsidedef\n{\n";
        if (Word16At(doom.Sidedefs, s) != 0) text += "offsetx = " + num(Word16At(doom.Sidedefs, s)) + ";\n";
        if (Word16At(doom.Sidedefs, s + 2) != 0) text += "offsety = " + num(Word16At(doom.Sidedefs, s + 2)) + ";\n";
        text += "texturetop = " + name(doom.Sidedefs, s + 4) + ";\ntexturebottom = " + name(doom.Sidedefs, s + 12) +
                ";\ntexturemiddle = " + name(doom.Sidedefs, s + 20) + ";\nsector = " + num(Word16At(doom.Sidedefs, s + 28)) +
                ";\n}\n";
    }
    for (std::size_t s = 0; s + 26 <= doom.Sectors.size(); s += 26) {
        text += "\nsector\n{\nheightfloor = " + num(Word16At(doom.Sectors, s)) + ";\nheightceiling = " +
                num(Word16At(doom.Sectors, s + 2)) + ";\ntexturefloor = " + name(doom.Sectors, s + 4) +
                ";\ntextureceiling = " + name(doom.Sectors, s + 12) + ";\nlightlevel = " + num(Word16At(doom.Sectors, s + 20)) +
                ";\n";
        if (Word16At(doom.Sectors, s + 22) != 0) text += "special = " + num(Word16At(doom.Sectors, s + 22)) + ";\n";
        if (Word16At(doom.Sectors, s + 24) != 0) text += "id = " + num(Word16At(doom.Sectors, s + 24)) + ";\n";
        text += "}\n";
    }
    for (std::size_t t = 0; t + 10 <= doom.Things.size(); t += 10) {
        const int options = Word16At(doom.Things, t + 8) & 0xFFFF;
        text += "\nthing // " + num(static_cast<int>(t / 10)) + "\n{\nx = " + num(Word16At(doom.Things, t)) +
                ".000;\ny = " + num(Word16At(doom.Things, t + 2)) + ".000;\nangle = " + num(Word16At(doom.Things, t + 4)) +
                ";\ntype = " + num(Word16At(doom.Things, t + 6)) + ";\n";
        if (options & 1) text += "skill1 = true;\nskill2 = true;\n";
        if (options & 2) text += "skill3 = true;\n";
        if (options & 4) text += "skill4 = true;\nskill5 = true;\n";
        if (options & 8) text += "ambush = true;\n";
        if (!(options & 16)) text += "single = true;\n";
        text += "dm = true;\ncoop = true;\n}\n";
    }
    return text;
}

// Appends a UDMF level: the marker, TEXTMAP, ENDMAP.
inline void AddTextmapLevel(Wad& wad, std::string_view marker, const std::string& textmap) {
    wad.Lumps.push_back(MakeLump(marker));
    wad.Lumps.push_back(MakeLump("TEXTMAP", Bytes(textmap.begin(), textmap.end())));
    wad.Lumps.push_back(MakeLump("ENDMAP"));
}

// A UDMF level: cells x cells square sectors of 64 units, each wall between two of
// them one two-sided line, the border one-sided; a thing in every fourth cell, a
// player start in the first. Floors rise across the grid so that the lines are steps.
inline std::string GridTextmap(int cells) {
    std::string t = "namespace = \"doom\";\n";
    t.reserve(static_cast<std::size_t>(cells) * cells * 400);
    const int side = cells + 1;
    auto vertex = [side](int x, int y) { return y * side + x; };
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x <= cells; ++x)
            t += "vertex { x = " + std::to_string(x * 64 - cells * 32) + ".0; y = " +
                 std::to_string(y * 64 - cells * 32) + ".0; }\n";
    int sidedefs = 0;
    auto sidedef = [&t, &sidedefs](int sector) {
        t += "sidedef { sector = " + std::to_string(sector) + "; texturemiddle = \"STARTAN3\"; }\n";
        return sidedefs++;
    };
    auto line = [&t](int v1, int v2, int front, int back) {
        t += "linedef { v1 = " + std::to_string(v1) + "; v2 = " + std::to_string(v2) +
             "; sidefront = " + std::to_string(front);
        t += back < 0 ? "; blocking = true; }\n" : "; sideback = " + std::to_string(back) + "; twosided = true; }\n";
    };
    auto cell = [cells](int x, int y) { return y * cells + x; };
    // Horizontal walls (y fixed), then vertical ones; the front faces the cell on the right.
    for (int y = 0; y <= cells; ++y)
        for (int x = 0; x < cells; ++x) {
            const int above = y < cells ? cell(x, y) : -1, below = y > 0 ? cell(x, y - 1) : -1;
            if (above >= 0 && below >= 0) line(vertex(x + 1, y), vertex(x, y), sidedef(above), sidedef(below));
            else if (above >= 0) line(vertex(x + 1, y), vertex(x, y), sidedef(above), -1);
            else line(vertex(x, y), vertex(x + 1, y), sidedef(below), -1);
        }
    for (int x = 0; x <= cells; ++x)
        for (int y = 0; y < cells; ++y) {
            const int right = x < cells ? cell(x, y) : -1, left = x > 0 ? cell(x - 1, y) : -1;
            if (right >= 0 && left >= 0) line(vertex(x, y), vertex(x, y + 1), sidedef(right), sidedef(left));
            else if (right >= 0) line(vertex(x, y), vertex(x, y + 1), sidedef(right), -1);
            else line(vertex(x, y + 1), vertex(x, y), sidedef(left), -1);
        }
    for (int y = 0; y < cells; ++y)
        for (int x = 0; x < cells; ++x)
            t += "sector { heightfloor = " + std::to_string((x + y) % 8 * 8) +
                 "; heightceiling = 128; texturefloor = \"FLOOR4_8\"; textureceiling = \"CEIL3_5\"; lightlevel = 160; }\n";
    for (int y = 0; y < cells; y += 2)
        for (int x = 0; x < cells; x += 2)
            t += "thing { x = " + std::to_string(x * 64 - cells * 32 + 32) + ".0; y = " +
                 std::to_string(y * 64 - cells * 32 + 32) + ".0; type = " + (x == 0 && y == 0 ? "1" : "3001") +
                 "; skill1 = true; skill2 = true; skill3 = true; skill4 = true; skill5 = true; single = true; }\n";
    return t;
}

// A small made-up level for the demo when no real WAD is at hand: three rooms joined
// by passages, a few things. It shows the dumper's output; it is not a playable map
// (its segs, subsectors and nodes are only plausible records).
inline Level SampleLevel() {
    Level level;
    // Outline vertexes of three rooms side by side, joined in one outline.
    const int outline[][2] = {
        {0, 0},     {1024, 0},  {1024, 384}, {1280, 384}, {1280, 0},    {2304, 0},
        {2304, 1024}, {1280, 1024}, {1280, 640}, {1024, 640}, {1024, 1024}, {0, 1024},
    };
    constexpr int outlineCount = 12;
    for (const auto& v : outline) AddVertex(level.Vertexes, v[0], v[1]);
    // A pillar in the first room, a raised box in the third.
    const int pillar[][2] = {{448, 448}, {576, 448}, {576, 576}, {448, 576}};
    for (const auto& v : pillar) AddVertex(level.Vertexes, v[0], v[1]);
    const int box[][2] = {{1664, 384}, {1920, 384}, {1920, 640}, {1664, 640}};
    for (const auto& v : box) AddVertex(level.Vertexes, v[0], v[1]);

    int sidedef = 0;
    // Outline: one-sided, impassable (flag 1).
    for (int i = 0; i < outlineCount; ++i) {
        AddLinedef(level.Linedefs, i, (i + 1) % outlineCount, 1, 0, 0, sidedef++, -1);
        AddSidedef(level.Sidedefs, 0, 0, "-", "-", i % 2 ? "STARTAN3" : "BROWN1", 0);
    }
    // Pillar: one-sided, impassable, drawn in another colour (flags 1 + 4 = 5).
    for (int i = 0; i < 4; ++i) {
        AddLinedef(level.Linedefs, 12 + i, 12 + (i + 1) % 4, 5, 0, 0, sidedef++, -1);
        AddSidedef(level.Sidedefs, 0, 0, "-", "-", "SUPPORT2", 0);
    }
    // Box: two-sided (flag 4), a raised floor sector 1, a lift special on one side.
    for (int i = 0; i < 4; ++i) {
        AddLinedef(level.Linedefs, 16 + i, 16 + (i + 1) % 4, 4, i == 0 ? 62 : 0, i == 0 ? 1 : 0, sidedef, sidedef + 1);
        AddSidedef(level.Sidedefs, 0, 0, "-", "STEP6", "-", 0);
        AddSidedef(level.Sidedefs, 0, 0, "-", "-", "-", 1);
        sidedef += 2;
    }
    AddSector(level.Sectors, 0, 128, "FLOOR4_8", "CEIL3_5", 160, 0, 0);
    AddSector(level.Sectors, 64, 128, "FLAT20", "CEIL3_5", 192, 0, 1);

    AddThing(level.Things, 256, 512, 0, 1, 7);       // player 1 start
    AddThing(level.Things, 320, 512, 0, 2, 7);       // player 2 start
    AddThing(level.Things, 1792, 800, 270, 3004, 7); // former human
    AddThing(level.Things, 2048, 256, 90, 3001, 6);  // imp
    AddThing(level.Things, 1152, 512, 0, 2011, 7);   // stimpack in the passage
    AddThing(level.Things, 1792, 512, 0, 44, 7);     // tall blue firestick on the box

    // One seg per linedef side, one subsector over them, one node: plausible only.
    const int linedefCount = static_cast<int>(level.Linedefs.size() / 14);
    for (int l = 0; l < linedefCount; ++l) {
        const int a = level.Linedefs[14 * l] | (level.Linedefs[14 * l + 1] << 8);
        const int b = level.Linedefs[14 * l + 2] | (level.Linedefs[14 * l + 3] << 8);
        AddSeg(level.Segs, a, b, 0, l, 0, 0);
    }
    AddSubsector(level.Subsectors, linedefCount, 0);
    AddNode(level.Nodes, {1152, 0, 0, 1024, 1024, 0, 0, 1152, 1024, 0, 1280, 2304, -32768, -32768});
    level.Reject.assign(1, 0);
    level.Blockmap = MakeBlockmap(level.Vertexes, level.Linedefs);
    return level;
}

// The demo's WAD: an IWAD holding the sample level as E1M1.
inline Bytes SampleWad() {
    Wad wad;
    wad.Identification = "IWAD";
    AddLevel(wad, "E1M1", SampleLevel());
    return Build(wad);
}

// A WAD of the identification ("IWAD" or "PWAD") with one empty lump of each name, in
// order: what a directory says (its level markers) without any level data.
inline Bytes EmptyLumpsWad(std::string_view identification, const std::vector<std::string_view>& names) {
    Wad wad;
    wad.Identification = std::string(identification);
    for (std::string_view name : names) wad.Lumps.push_back(MakeLump(name));
    return Build(wad);
}

}  // namespace wadbuild
