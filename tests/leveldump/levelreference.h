// SPDX-License-Identifier: GPL-2.0-or-later
// The overview as the test itself computes it from a WAD's lumps, apart from the
// level dumper's code: the level's THINGS, LINEDEFS and VERTEXES decoded from the
// WAD's own directory, the DOS transform, the scale search and a drawing made with the
// platform's line and pixel.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "graphics.h"
#include "lumplook_fixture.h"

namespace lumplooktest {

inline std::uint64_t Fnv(const std::uint8_t* bytes, std::size_t count, std::uint64_t hash = 1469598103934665603ull) {
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

using Picture = std::uint8_t[platform::GraphicsHeight][platform::GraphicsWidth];

inline std::uint64_t PictureHash(const Picture& pixels) { return Fnv(&pixels[0][0], sizeof(Picture)); }

// The level's three lumps, decoded by the test from the WAD's own directory.
struct Lumps {
    std::vector<std::pair<int, int>> Vertexes;
    struct Line {
        unsigned A, B, Flags;
        int Special, Tag, Front, Back;
    };
    std::vector<Line> Lines;
    struct Thing {
        int X, Y, Angle, Type, Options;
    };
    std::vector<Thing> Things;
    std::uint64_t Data;
};

inline int S16(const std::string& b, std::size_t at) {
    return static_cast<std::int16_t>(static_cast<std::uint8_t>(b[at]) | static_cast<std::uint8_t>(b[at + 1]) << 8);
}
inline unsigned U16(const std::string& b, std::size_t at) { return static_cast<std::uint16_t>(S16(b, at)); }
inline std::int32_t S32(const std::string& b, std::size_t at) {
    return static_cast<std::int32_t>(U16(b, at) | U16(b, at + 2) << 16);
}

// Every level of the WAD (a marker of the name pattern) with its lumps.
inline std::vector<std::pair<std::string, Lumps>> ReadLevels(const char* wad, bool mapNames) {
    const std::string b = ReadWhole(wad);
    const std::size_t count = static_cast<std::size_t>(S32(b, 4)), directory = static_cast<std::size_t>(S32(b, 8));
    std::vector<std::pair<std::string, Lumps>> levels;
    for (std::size_t e = 0; e + 10 < count; ++e) {
        std::string name(&b[directory + 16 * e + 8], 8);
        name = name.substr(0, name.find('\0'));
        const bool level = mapNames ? name.size() == 5 && name.rfind("MAP", 0) == 0
                                    : name.size() == 4 && name[0] == 'E' && name[2] == 'M';
        if (!level) continue;
        auto lump = [&](std::size_t k) {
            const std::size_t at = directory + 16 * (e + 1 + k);
            return b.substr(static_cast<std::size_t>(S32(b, at)), static_cast<std::size_t>(S32(b, at + 4)));
        };
        const std::string things = lump(0), lines = lump(1), vertexes = lump(3);
        Lumps l;
        for (std::size_t p = 0; p + 4 <= vertexes.size(); p += 4) l.Vertexes.push_back({S16(vertexes, p), S16(vertexes, p + 2)});
        for (std::size_t p = 0; p + 14 <= lines.size(); p += 14) l.Lines.push_back({U16(lines, p), U16(lines, p + 2), U16(lines, p + 4), S16(lines, p + 6),
                                                                         S16(lines, p + 8), S16(lines, p + 10), S16(lines, p + 12)});
        for (std::size_t p = 0; p + 10 <= things.size(); p += 10) l.Things.push_back({S16(things, p), S16(things, p + 2), S16(things, p + 4),
                                                                           S16(things, p + 6), S16(things, p + 8)});
        const std::string data = things + lines + vertexes;
        l.Data = Fnv(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
        levels.push_back({name, l});
    }
    return levels;
}

// The DOS transform: the bounding box's centre on 320, 240, y turned over, C division.
struct Transform {
    int OffsetX, OffsetY, Scale;
    int X(int x) const { return (x + OffsetX) / Scale + 320; }
    int Y(int y) const { return (y + OffsetY) / -Scale + 240; }
};

// The DOS program's transform of the level, and the DOS scale (extent / 500).
inline Transform DosTransform(const Lumps& l, int& dosScale) {
    int minX = 32000, minY = 32000, maxX = -32000, maxY = -32000;
    for (const auto& [x, y] : l.Vertexes) {
        minX = std::min(minX, x), maxX = std::max(maxX, x);
        minY = std::min(minY, y), maxY = std::max(maxY, y);
    }
    const int width = maxX - minX, height = maxY - minY;
    dosScale = std::max(width, height) / 500;
    return Transform{-(width / 2 + minX), -(height / 2 + minY), dosScale};
}

inline bool EveryVertexInside(const Lumps& l, const Transform& t) {
    for (const auto& [x, y] : l.Vertexes) {
        const int sx = t.X(x), sy = t.Y(y);
        if (sx < 0 || sx >= platform::GraphicsWidth || sy < 0 || sy >= platform::GraphicsHeight) return false;
    }
    return true;
}

// The overview drawn by the test with the platform's line and pixel: every linedef
// whose two vertexes exist in its FLAGS colour, then every thing in its TYPE colour.
inline void DrawOwn(const Lumps& l, const Transform& t, Picture& out) {
    platform::EnterGraphicsScreen();
    for (const Lumps::Line& line : l.Lines) {
        if (line.A >= l.Vertexes.size() || line.B >= l.Vertexes.size()) continue;
        const auto& a = l.Vertexes[line.A];
        const auto& b = l.Vertexes[line.B];
        platform::SetDrawColour(static_cast<int>(line.Flags));
        platform::DrawLine(t.X(a.first), t.Y(a.second), t.X(b.first), t.Y(b.second));
    }
    for (const Lumps::Thing& thing : l.Things) platform::PutPixel(t.X(thing.X), t.Y(thing.Y), thing.Type);
    platform::CopyPicture(out);
}


// The smallest scale, from the DOS scale (1 where it is 0) up, that brings every vertex inside.
inline Transform FitTransform(const Lumps& l) {
    int dosScale = 0;
    Transform fit = DosTransform(l, dosScale);
    fit.Scale = std::max(dosScale, 1);
    while (!EveryVertexInside(l, fit)) ++fit.Scale;
    return fit;
}

}  // namespace lumplooktest
