// SPDX-License-Identifier: GPL-2.0-or-later
// map.png: the floors as the game paints them, checked against the test's own reading
// of the WADs (its own node walk, even-odd test and flat lookup), the lookup of the
// art in the level's WAD before the IWAD, a missing flat and sprite, the same picture
// from a Hexen-format and a text-format copy of a level, and which IWAD is taken.
#include <cmath>
#include <map>
#include <optional>

#include "floormap.h"
#include "lumplook_fixture.h"
#include "picture/pngread.h"

namespace lumplooktest {
namespace {

const std::string Freedoom1 = "/usr/share/games/doom/freedoom1.wad";
const std::string Freedoom2 = "/usr/share/games/doom/freedoom2.wad";

int S16(const wadbuild::Bytes& b, std::size_t at) { return wadbuild::Word16At(b, at); }
unsigned U16(const wadbuild::Bytes& b, std::size_t at) { return static_cast<std::uint16_t>(wadbuild::Word16At(b, at)); }
std::int32_t S32(const wadbuild::Bytes& b, std::size_t at) {
    return static_cast<std::int32_t>(U16(b, at) | U16(b, at + 2) << 16);
}

wadbuild::Bytes BytesOf(const std::string& path) {
    const std::string text = ReadWhole(path);
    return wadbuild::Bytes(text.begin(), text.end());
}

std::string Folded(const std::uint8_t* name) {
    std::string n(reinterpret_cast<const char*>(name), 8);
    n = n.substr(0, n.find('\0'));
    for (char& c : n) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return n;
}

// The art of a set of WADs, as the test reads it: the flats between the flat markers
// and PLAYPAL and COLORMAP, a later WAD's over an earlier's.
struct Art {
    std::map<std::string, wadbuild::Bytes> Flats;
    wadbuild::Bytes Playpal, Colormap;
    void Read(const wadbuild::Bytes& wad) {
        const std::size_t count = static_cast<std::size_t>(S32(wad, 4)), directory = static_cast<std::size_t>(S32(wad, 8));
        bool flats = false;
        for (std::size_t e = 0; e < count; ++e) {
            const std::size_t entry = directory + 16 * e;
            const std::string name = Folded(&wad[entry + 8]);
            const std::size_t offset = static_cast<std::size_t>(S32(wad, entry)), size = static_cast<std::size_t>(S32(wad, entry + 4));
            const wadbuild::Bytes lump(wad.begin() + static_cast<std::ptrdiff_t>(offset),
                                       wad.begin() + static_cast<std::ptrdiff_t>(offset + size));
            if (name == "F_START" || name == "FF_START") flats = true;
            else if (name == "F_END" || name == "FF_END") flats = false;
            else if (name == "PLAYPAL") Playpal = lump;
            else if (name == "COLORMAP") Colormap = lump;
            else if (flats) Flats[name] = lump;
        }
    }
};

// A level's records as the test decodes them.
struct Map {
    struct Line {
        int X1, Y1, X2, Y2;
        int Front, Back;  // sectors, -1 for none
    };
    std::vector<Line> Lines;
    std::vector<int> LineFrontSide, LineBackSide;
    std::vector<int> SideSector;
    std::vector<std::pair<int, int>> Things;
    wadbuild::Level Level;
    int SectorOf(int side) const {
        return side >= 0 && static_cast<std::size_t>(side) < SideSector.size() &&
                       static_cast<std::size_t>(SideSector[side]) < Level.Sectors.size() / 26
                   ? SideSector[side]
                   : -1;
    }
    explicit Map(const wadbuild::Level& level) : Level(level) {
        for (std::size_t s = 0; s + 30 <= level.Sidedefs.size(); s += 30) SideSector.push_back(static_cast<int>(U16(level.Sidedefs, s + 28)));
        for (std::size_t l = 0; l + 14 <= level.Linedefs.size(); l += 14) {
            const unsigned a = U16(level.Linedefs, l), b = U16(level.Linedefs, l + 2);
            const int front = S16(level.Linedefs, l + 10), back = S16(level.Linedefs, l + 12);
            LineFrontSide.push_back(front);
            LineBackSide.push_back(back);
            Lines.push_back(Line{S16(level.Vertexes, 4 * a), S16(level.Vertexes, 4 * a + 2), S16(level.Vertexes, 4 * b),
                                 S16(level.Vertexes, 4 * b + 2), SectorOf(front), SectorOf(back)});
        }
        for (std::size_t t = 0; t + 10 <= level.Things.size(); t += 10)
            Things.emplace_back(S16(level.Things, t), S16(level.Things, t + 2));
    }
    // The one sector whose boundary lines hold the point an odd number of times: -1 for
    // none, -2 for more than one.
    int EvenOddSector(double x, double y) const {
        std::map<int, int> crossings;
        for (const Line& l : Lines) {
            if (l.Front == l.Back) continue;
            if ((l.Y1 <= y) == (l.Y2 <= y)) continue;
            const double cx = l.X1 + (y - l.Y1) * (l.X2 - l.X1) / (l.Y2 - l.Y1);
            if (cx <= x) continue;
            for (int s : {l.Front, l.Back})
                if (s >= 0) ++crossings[s];
        }
        int found = -1;
        for (const auto& [sector, count] : crossings) {
            if (count % 2 == 0) continue;
            if (found >= 0) return -2;
            found = sector;
        }
        return found;
    }
    // The game's walk through the nodes to the point's subsector, and its first seg's sector.
    int NodeSector(double x, double y) const {
        const std::size_t nodes = Level.Nodes.size() / 28;
        unsigned child = nodes == 0 ? 0x8000u : static_cast<unsigned>(nodes - 1);
        const std::int64_t fx = static_cast<std::int64_t>(std::llround(x * 65536)),
                           fy = static_cast<std::int64_t>(std::llround(y * 65536));
        while ((child & 0x8000u) == 0) {
            const std::size_t n = 28 * child;
            const std::int64_t nx = std::int64_t{S16(Level.Nodes, n)} << 16, ny = std::int64_t{S16(Level.Nodes, n + 2)} << 16;
            const std::int64_t ndx = S16(Level.Nodes, n + 4), ndy = S16(Level.Nodes, n + 6);
            int side;
            if (ndx == 0) side = fx <= nx ? ndy > 0 : ndy < 0;
            else if (ndy == 0) side = fy <= ny ? ndx < 0 : ndx > 0;
            else {
                const std::int64_t dx = fx - nx, dy = fy - ny;
                if ((ndy < 0) != (ndx < 0) ? (dx < 0) == (dy < 0) : (dx < 0) != (dy < 0)) {
                    side = (ndy < 0) != (dx < 0) ? 1 : 0;
                } else {
                    const std::int64_t left = (ndy * dx) >> 16, right = (dy * ndx) >> 16;
                    side = right < left ? 0 : 1;
                }
            }
            child = U16(Level.Nodes, n + 24 + 2 * static_cast<std::size_t>(side));
        }
        const std::size_t firstSeg = U16(Level.Subsectors, 4 * (child & 0x7FFFu) + 2);
        const std::size_t line = U16(Level.Segs, 12 * firstSeg + 6);
        const int direction = S16(Level.Segs, 12 * firstSeg + 8);
        return SectorOf(direction != 0 ? LineBackSide[line] : LineFrontSide[line]);
    }
    // How near the point is to a line or a thing.
    double LineDistance(double x, double y) const {
        double best = 1e18;
        for (const Line& l : Lines) {
            const double dx = l.X2 - l.X1, dy = l.Y2 - l.Y1, length = dx * dx + dy * dy;
            double t = length == 0 ? 0 : ((x - l.X1) * dx + (y - l.Y1) * dy) / length;
            t = std::clamp(t, 0.0, 1.0);
            best = std::min(best, std::hypot(x - (l.X1 + t * dx), y - (l.Y1 + t * dy)));
        }
        return best;
    }
    double ThingDistance(double x, double y) const {
        double best = 1e18;
        for (const auto& [tx, ty] : Things) best = std::min(best, std::max(std::abs(x - tx), std::abs(y - ty)));
        return best;
    }
};

// map.png and its transform.
struct MapPicture {
    platform::ReadBackPicture Png;
    int Scale = 0, Left = 0, Top = 0;
    int At(int px, int py) const { return Png.Pixels[static_cast<std::size_t>(py) * Png.Width + px]; }
    double X(int px) const { return Left + (px + 0.5) * Scale; }
    double Y(int py) const { return Top - (py + 0.5) * Scale; }
    // The pixel whose centre is nearest the map point.
    std::pair<int, int> PixelOf(double x, double y) const {
        return {static_cast<int>(std::floor((x - Left) / Scale)), static_cast<int>(std::floor((Top - y) / Scale))};
    }
};

std::optional<MapPicture> ReadMap(const std::string& path = "dump/map.png") {
    MapPicture map;
    if (platform::ReadPalettePng(path, map.Png) != 0) return std::nullopt;
    std::map<std::string, std::string> texts(map.Png.Texts.begin(), map.Png.Texts.end());
    map.Scale = std::stoi(texts.at("Map units per pixel"));
    map.Left = std::stoi(texts.at("Map left"));
    map.Top = std::stoi(texts.at("Map top"));
    return map;
}

// The colour the game gives a floor point: the flat's texel shaded by the light.
int FloorColour(const Art& art, const wadbuild::Level& level, int sector, double x, double y) {
    const std::string flat = Folded(&level.Sectors[26 * static_cast<std::size_t>(sector) + 4]);
    const auto found = art.Flats.find(flat);
    if (found == art.Flats.end() || found->second.size() < 4096) return leveldump::MissingArtColour;
    const int light = std::clamp(S16(level.Sectors, 26 * static_cast<std::size_t>(sector) + 20), 0, 255);
    const int u = static_cast<int>(std::floor(x)) & 63, v = static_cast<int>(std::floor(-y)) & 63;
    return art.Colormap[static_cast<std::size_t>((255 - light) / 8) * 256 + found->second[static_cast<std::size_t>(v * 64 + u)]];
}

class FloorMapTest : public LumplookTest {
protected:
    hangartest::SavedVariable SavedIwad{leveldump::IwadVariable};
    void SetUp() override {
        LumplookTest::SetUp();
        ::unsetenv(leveldump::IwadVariable);
    }
    // Runs LUMPLOOK on the level of the WAD at path (named by LUMPLOOK_WAD).
    RunResult RunOn(const std::string& path, const std::string& level) {
        ::setenv("LUMPLOOK_WAD", path.c_str(), 1);
        return Run({level});
    }
};

// Each sampled pixel of real levels, away from the lines and things drawn over the
// floors, against the test's own reading: inside no sector, the background; else the
// floor of the sector the game's node walk finds, in its flat's texel and light.
TEST_F(FloorMapTest, FreedoomPixelsAreTheFloorsTheNodeWalkFinds) {
    if (!fs::exists(Freedoom1) || !fs::exists(Freedoom2)) GTEST_SKIP() << "freedoom is not installed";
    const struct {
        std::string Wad, Level;
    } levels[] = {{Freedoom1, "E1M1"}, {Freedoom1, "E3M7"}, {Freedoom2, "MAP01"}, {Freedoom2, "MAP15"}};
    for (const auto& l : levels) {
        SCOPED_TRACE(l.Wad + " " + l.Level);
        const RunResult r = RunOn(l.Wad, l.Level);
        ASSERT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        const auto picture = ReadMap();
        ASSERT_TRUE(picture.has_value());
        const wadbuild::Bytes wad = BytesOf(l.Wad);
        wadbuild::Level level;
        ASSERT_TRUE(wadbuild::ReadLevel(wad, l.Level, level));
        const Map map(level);
        Art art;
        art.Read(wad);
        // The transform from the vertexes.
        int minX = 1 << 20, maxX = -(1 << 20), minY = 1 << 20, maxY = -(1 << 20);
        for (std::size_t v = 0; v + 4 <= level.Vertexes.size(); v += 4) {
            minX = std::min(minX, S16(level.Vertexes, v));
            maxX = std::max(maxX, S16(level.Vertexes, v));
            minY = std::min(minY, S16(level.Vertexes, v + 2));
            maxY = std::max(maxY, S16(level.Vertexes, v + 2));
        }
        EXPECT_EQ(picture->Left, minX - 64);
        EXPECT_EQ(picture->Top, maxY + 64);
        const int scale = picture->Scale;
        EXPECT_EQ(picture->Png.Width, (maxX - minX + 128 + scale - 1) / scale);
        EXPECT_EQ(picture->Png.Height, (maxY - minY + 128 + scale - 1) / scale);
        EXPECT_TRUE(picture->Png.Width <= 4096 && picture->Png.Height <= 4096);
        if (scale > 1) {  // one unit a pixel less would not fit
            EXPECT_TRUE((maxX - minX + 128 + scale - 2) / (scale - 1) > 4096 ||
                        (maxY - minY + 128 + scale - 2) / (scale - 1) > 4096);
        }
        EXPECT_TRUE(std::equal(art.Playpal.begin(), art.Playpal.begin() + 768, picture->Png.Palette.begin()));

        int floors = 0, voids = 0, wrong = 0;
        for (int py = 3; py < picture->Png.Height; py += 41) {
            for (int px = 5; px < picture->Png.Width; px += 37) {
                const double x = picture->X(px), y = picture->Y(py);
                if (map.LineDistance(x, y) < 2.0 * scale + 1 || map.ThingDistance(x, y) < 72) continue;
                const int inside = map.EvenOddSector(x, y);
                if (inside == -2) continue;
                const int expected = inside < 0 ? 0 : FloorColour(art, level, map.NodeSector(x, y), x, y);
                ++(inside < 0 ? voids : floors);
                if (picture->At(px, py) != expected && ++wrong <= 5)
                    ADD_FAILURE() << "pixel " << px << "," << py << " (" << x << ", " << y << "): " << picture->At(px, py)
                                  << ", the game's " << expected;
            }
        }
        EXPECT_EQ(wrong, 0);
        EXPECT_GT(floors, 300);
        EXPECT_GT(voids, 50);
    }
}

// The sample level without its plausible-only nodes, so that the boundary lines alone
// decide: FLOOR4_8 at light 160 around a FLAT20 box at light 192.
wadbuild::Level SampleWithoutNodes() {
    wadbuild::Level level = wadbuild::SampleLevel();
    level.Segs.clear();
    level.Subsectors.clear();
    level.Nodes.clear();
    return level;
}

wadbuild::Lump FlatOf(std::string_view name, std::uint8_t texel) { return wadbuild::MakeLump(name, wadbuild::Bytes(4096, texel)); }

// The level's own WAD comes first: its flat and its palette over the IWAD's; where it
// has none, the IWAD's.
TEST_F(FloorMapTest, APwadsOwnFlatAndPaletteWinOverTheIwads) {
    if (!fs::exists(Freedoom1)) GTEST_SKIP() << "freedoom is not installed";
    ::setenv(leveldump::IwadVariable, Freedoom1.c_str(), 1);
    Art iwad;
    iwad.Read(BytesOf(Freedoom1));
    const wadbuild::Level level = SampleWithoutNodes();
    // Two points inside the box (FLAT20) and the room around it (FLOOR4_8), away from lines and things.
    const double boxX = 1700.5, boxY = 420.5, roomX = 700.5, roomY = 300.5;

    wadbuild::Wad plain;
    wadbuild::AddLevel(plain, "E1M1", level);
    ASSERT_TRUE(wadbuild::WriteFile("plain.wad", wadbuild::Build(plain)));
    RunResult r = RunOn("plain.wad", "E1M1");
    EXPECT_EQ(r.Err, "");
    auto picture = ReadMap();
    ASSERT_TRUE(picture.has_value());
    const auto at = [&](double x, double y) {
        const auto [px, py] = picture->PixelOf(x, y);
        return picture->At(px, py);
    };
    EXPECT_EQ(at(boxX, boxY), FloorColour(iwad, level, 1, boxX, boxY));
    EXPECT_EQ(at(roomX, roomY), FloorColour(iwad, level, 0, roomX, roomY));

    // With its nodes, whose one subsector's first seg faces the room, the game paints the
    // room's floor over the box too: the nodes' sector wins inside the lines.
    wadbuild::Wad noded;
    wadbuild::AddLevel(noded, "E1M1", wadbuild::SampleLevel());
    ASSERT_TRUE(wadbuild::WriteFile("noded.wad", wadbuild::Build(noded)));
    r = RunOn("noded.wad", "E1M1");
    EXPECT_EQ(r.Err, "");
    picture = ReadMap();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(at(boxX, boxY), FloorColour(iwad, level, 0, boxX, boxY));
    EXPECT_EQ(at(-32, -32), leveldump::BackgroundColour);  // the nodes cover the void, which stays unpainted

    wadbuild::Wad own = plain;
    wadbuild::Bytes palette(768);
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = static_cast<std::uint8_t>(i * 7);
    own.Lumps.push_back(wadbuild::MakeLump("PLAYPAL", palette));
    own.Lumps.push_back(wadbuild::MakeLump("FF_START"));
    own.Lumps.push_back(FlatOf("FLAT20", 112));
    own.Lumps.push_back(wadbuild::MakeLump("FF_END"));
    own.Lumps.push_back(FlatOf("FLOOR4_8", 5));  // outside the markers: no flat
    ASSERT_TRUE(wadbuild::WriteFile("own.wad", wadbuild::Build(own)));
    r = RunOn("own.wad", "E1M1");
    EXPECT_EQ(r.Err, "");
    picture = ReadMap();
    ASSERT_TRUE(picture.has_value());
    EXPECT_EQ(at(boxX, boxY), iwad.Colormap[(255 - 192) / 8 * 256 + 112]);
    EXPECT_EQ(at(roomX, roomY), FloorColour(iwad, level, 0, roomX, roomY));
    EXPECT_TRUE(std::equal(palette.begin(), palette.end(), picture->Png.Palette.begin()));
}

// A flat and a sprite that no WAD holds are drawn in the plain colour and named once
// each; player starts and unknown types are marks.
TEST_F(FloorMapTest, AMissingFlatAndSpriteAreNamedOnceAndDrawnPlain) {
    if (!fs::exists(Freedoom1)) GTEST_SKIP() << "freedoom is not installed";
    ::setenv(leveldump::IwadVariable, Freedoom1.c_str(), 1);
    wadbuild::Level level = SampleWithoutNodes();
    level.Sectors.clear();
    wadbuild::AddSector(level.Sectors, 0, 128, "NOSUCHFL", "CEIL3_5", 160, 0, 0);
    wadbuild::AddSector(level.Sectors, 64, 128, "nosuchfl", "CEIL3_5", 192, 0, 1);
    wadbuild::AddThing(level.Things, 600, 800, 0, 9999, 7);    // no type of the games
    wadbuild::AddThing(level.Things, 300, 300, 0, 3002, 7);    // a demon whose sprite is in no WAD here
    wadbuild::AddThing(level.Things, 2200, 900, 0, 3002, 7);
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", level);
    // The demon's sprite names taken away: an IWAD copy whose SARG lumps are renamed.
    wadbuild::Bytes copy = BytesOf(Freedoom1);
    const std::size_t count = static_cast<std::size_t>(S32(copy, 4)), directory = static_cast<std::size_t>(S32(copy, 8));
    for (std::size_t e = 0; e < count; ++e)
        if (std::memcmp(&copy[directory + 16 * e + 8], "SARG", 4) == 0) copy[directory + 16 * e + 8] = 'X';
    ASSERT_TRUE(wadbuild::WriteFile("iwad.wad", copy));
    ::setenv(leveldump::IwadVariable, "iwad.wad", 1);
    ASSERT_TRUE(wadbuild::WriteFile("level.wad", wadbuild::Build(wad)));
    const RunResult r = RunOn("level.wad", "E1M1");
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err,
              "dump/map.png: flat NOSUCHFL is in neither level.wad nor iwad.wad: its floors are colour 251\n"
              "dump/map.png: sprite SARGA1 (or SARGA0) is in neither level.wad nor iwad.wad: its things are marks in "
              "colour 251\n");
    const auto picture = ReadMap();
    ASSERT_TRUE(picture.has_value());
    const auto at = [&](double x, double y) {
        const auto [px, py] = picture->PixelOf(x, y);
        return picture->At(px, py);
    };
    EXPECT_EQ(at(1700.5, 420.5), leveldump::MissingArtColour);
    EXPECT_EQ(at(700.5, 300.5), leveldump::MissingArtColour);
    EXPECT_EQ(at(300, 300), leveldump::MissingArtColour);
    EXPECT_EQ(at(2200, 900), leveldump::MissingArtColour);
    EXPECT_EQ(at(600, 800), leveldump::UnknownThingColour);
    EXPECT_EQ(at(600 + leveldump::MarkArm, 800), leveldump::UnknownThingColour);
    EXPECT_EQ(at(256, 512), leveldump::StartMarkColour);  // player 1 start
    // Lines over the floors: the outline is a wall, the box a floor step.
    EXPECT_EQ(at(100, 0), leveldump::WallColour);
    EXPECT_EQ(at(1800, 384), leveldump::FloorStepColour);
    EXPECT_EQ(at(-32, -32), leveldump::BackgroundColour);
}

// The same level in the Hexen format paints the same picture; in the text format,
// which has no DOOM-format nodes, the same as the DOOM-format level without them.
TEST_F(FloorMapTest, HexenAndTextFormatLevelsPaintTheDoomLevelsPicture) {
    if (!fs::exists(Freedoom1)) GTEST_SKIP() << "freedoom is not installed";
    ::setenv(leveldump::IwadVariable, Freedoom1.c_str(), 1);
    wadbuild::Level doom;
    ASSERT_TRUE(wadbuild::ReadLevel(BytesOf(Freedoom1), "E1M1", doom));
    const auto mapOf = [&](const wadbuild::Wad& wad) {
        EXPECT_TRUE(wadbuild::WriteFile("level.wad", wadbuild::Build(wad)));
        const RunResult r = RunOn("level.wad", "E1M1");
        EXPECT_EQ(r.Status, 0);
        EXPECT_EQ(r.Err, "");
        const auto picture = ReadMap();
        EXPECT_TRUE(picture.has_value());
        return picture.value_or(MapPicture{});
    };
    const auto same = [](const MapPicture& a, const MapPicture& b) {
        return a.Png.Width == b.Png.Width && a.Png.Height == b.Png.Height && a.Png.Pixels == b.Png.Pixels &&
               a.Png.Texts == b.Png.Texts && a.Png.Palette == b.Png.Palette;
    };
    wadbuild::Wad doomWad, hexenWad, textWad, bareWad;
    wadbuild::AddLevel(doomWad, "E1M1", doom);
    wadbuild::AddHexenLevel(hexenWad, "E1M1", wadbuild::HexenLevel(doom));
    wadbuild::AddTextmapLevel(textWad, "E1M1", wadbuild::TextmapOf(doom));
    wadbuild::Level bare = doom;
    bare.Segs.clear();
    bare.Subsectors.clear();
    bare.Nodes.clear();
    wadbuild::AddLevel(bareWad, "E1M1", bare);
    const MapPicture withNodes = mapOf(doomWad), hexen = mapOf(hexenWad), text = mapOf(textWad), without = mapOf(bareWad);
    EXPECT_GT(withNodes.Png.Width, 1000);
    EXPECT_TRUE(same(hexen, withNodes)) << "the Hexen-format level's map.png differs from the DOOM level's";
    EXPECT_TRUE(same(text, without)) << "the text-format level's map.png differs from the DOOM level's without nodes";
}

// Which IWAD the art is taken from after the level's WAD.
TEST_F(FloorMapTest, TheIwadIsTheLevelsOwnThenDoom1ThenTheVariableThenTheSearch) {
    hangartest::SavedVariable savedDir{"DOOMWADDIR"}, savedPath{"DOOMWADPATH"};
    ::unsetenv("DOOMWADDIR");
    ::unsetenv("DOOMWADPATH");
    fs::create_directory("sys");
    const std::string system = Scratch + "/sys";
    const std::string_view folders[] = {system};
    ASSERT_TRUE(wadbuild::WriteFile("level.wad", wadbuild::EmptyLumpsWad("PWAD", {"E1M1"})));
    ASSERT_TRUE(wadbuild::WriteFile("own.wad", wadbuild::EmptyLumpsWad("IWAD", {"E1M1"})));
    const auto chosen = [&](const char* wad, const char* level) {
        const char* iwad = leveldump::ChooseIwad(wad, level, folders);
        return std::string(iwad == nullptr ? "<none>" : iwad);
    };
    EXPECT_EQ(chosen("level.wad", "E1M1"), "<none>");
    ASSERT_TRUE(wadbuild::WriteFile("sys/doom2.wad", wadbuild::EmptyLumpsWad("IWAD", {})));
    ASSERT_TRUE(wadbuild::WriteFile("sys/freedoom1.wad", wadbuild::EmptyLumpsWad("IWAD", {})));
    EXPECT_EQ(chosen("level.wad", "E1M1"), system + "/freedoom1.wad");  // by the level's kind
    EXPECT_EQ(chosen("level.wad", "MAP07"), system + "/doom2.wad");
    ::setenv(leveldump::IwadVariable, "named.wad", 1);
    EXPECT_EQ(chosen("level.wad", "E1M1"), "named.wad");  // taken as named, whether it opens or not
    ASSERT_TRUE(wadbuild::WriteFile("DOOM1.WAD", wadbuild::EmptyLumpsWad("PWAD", {})));
    EXPECT_EQ(chosen("level.wad", "E1M1"), "named.wad");  // a DOOM1.WAD that is no IWAD is passed over
    ASSERT_TRUE(wadbuild::WriteFile("DOOM1.WAD", wadbuild::EmptyLumpsWad("IWAD", {})));
    EXPECT_EQ(chosen("level.wad", "E1M1"), "DOOM1.WAD");
    EXPECT_EQ(chosen("own.wad", "E1M1"), "own.wad");
    // A path past 255 bytes is taken whole (it was cut, and the cut name opened nothing).
    const std::string deep = std::string(150, 'd') + "/" + std::string(150, 'e');
    fs::create_directories(deep);
    ASSERT_TRUE(wadbuild::WriteFile(deep + "/own.wad", wadbuild::EmptyLumpsWad("IWAD", {"E1M1"})));
    const std::string longName = Scratch + "/" + deep + "/own.wad";
    EXPECT_EQ(chosen(longName.c_str(), "E1M1"), longName);
    ::setenv(leveldump::IwadVariable, longName.c_str(), 1);
    fs::remove("DOOM1.WAD");
    EXPECT_EQ(chosen("level.wad", "E1M1"), longName);

    // No IWAD at all: one line, no picture.
    ::unsetenv(leveldump::IwadVariable);
    fs::remove("DOOM1.WAD");
    fs::remove_all("sys");
    std::FILE* err = std::tmpfile();
    leveldump::SetMessageStreams(nullptr, err);
    leveldump::FloorArt art{};
    EXPECT_FALSE(leveldump::GatherFloorArt("level.wad", "E1M1", leveldump::Drawing, art, folders));
    leveldump::ReleaseFloorArt(art);
    leveldump::SetMessageStreams(nullptr, nullptr);
    EXPECT_EQ(ReadStream(err), "dump/map.png: not written: no IWAD found for the flats, sprites and palette "
                               "(LUMPLOOK_IWAD names one)\n");
}

}  // namespace
}  // namespace lumplooktest
