// SPDX-License-Identifier: GPL-2.0-or-later
// The overview: bounding box and transform, line and pixel colours, things over
// lines, linedefs with vertex numbers outside the table, the saved picture.
#include "graphics.h"
#include "lumplook_fixture.h"
#include "overview.h"

namespace lumplooktest {
namespace {

using leveldump::MapView;
using leveldump::LevelLump;
using leveldump::ScreenPoint;

// The fit over a drawing of the vertexes alone.
MapView FitOver(std::initializer_list<std::pair<int, int>> vertexes) {
    leveldump::LevelDrawing drawing{};
    EXPECT_TRUE(leveldump::AllocateDrawing(drawing, static_cast<std::uint32_t>(vertexes.size()), 0, 0));
    std::uint32_t i = 0;
    for (const auto& [x, y] : vertexes) drawing.Vertexes[i++] = {x, y};
    MapView view = leveldump::StartMapView();
    leveldump::FitView(view, drawing);
    leveldump::ReleaseDrawing(drawing);
    return view;
}

void ExpectPoint(const MapView& view, int x, int y, int screenX, int screenY) {
    const ScreenPoint p = leveldump::ToScreen(view, x, y);
    EXPECT_EQ(p.X, screenX) << "map " << x << "," << y;
    EXPECT_EQ(p.Y, screenY) << "map " << x << "," << y;
}

TEST(MapOverview, A4000By2000MapIsScaledBy8CentredWithYUp) {
    const MapView view = FitOver({{1000, 0}, {-1000, -500}, {3000, 1500}});
    EXPECT_EQ(view.MinX, -1000);
    EXPECT_EQ(view.MaxY, 1500);
    EXPECT_EQ(view.Width, 4000);
    EXPECT_EQ(view.Height, 2000);
    EXPECT_EQ(view.ScaleX, 8);
    EXPECT_EQ(view.ScaleY, -8);
    EXPECT_EQ(view.OffsetX, -1000);
    EXPECT_EQ(view.OffsetY, -500);
    ExpectPoint(view, 1000, 500, 320, 240);    // the centre
    ExpectPoint(view, -1000, -500, 70, 365);   // bottom left
    ExpectPoint(view, 3000, 1500, 570, 115);   // top right: 500 pixels across, higher up
    ExpectPoint(view, 1001, 500, 320, 240);    // divisions truncate toward zero
    ExpectPoint(view, 1009, 491, 321, 241);
    ExpectPoint(view, 991, 509, 319, 239);
}

// The DOS scale is the larger extent / 500; the scale drawn is the smallest whole
// number not below it (nor 1) that keeps every vertex inside 640 x 480. The centre
// sits at 320, 240 with the larger half of an odd extent right of it and above it, so
// 638 units across fit at scale 1 but 639 do not; 479 up fit, 480 do not.
TEST(MapOverview, ScaleIsTheDosScaleRaisedUntilEveryVertexIsInside) {
    struct Case {
        int Width, Height, DosScale, Scale;
    };
    const Case cases[] = {{500, 0, 1, 1},     {638, 0, 1, 1},     {639, 0, 1, 2},    {0, 479, 0, 1},
                          {0, 480, 0, 2},     {499, 499, 0, 2},   {0, 0, 0, 1},      {999, 10, 1, 2},
                          {10, 999, 1, 3},    {1000, 999, 2, 3},  {4000, 2000, 8, 8}, {4000, 3000, 8, 8},
                          {4000, 3900, 8, 9}, {1277, 0, 2, 2},    {1278, 0, 2, 2},    {1283, 0, 2, 3},
                          {0, 959, 1, 2},     {0, 960, 1, 3},     {65535, 65535, 131, 137}};
    for (const Case& c : cases) {
        const MapView view = FitOver({{0, 0}, {c.Width, c.Height}});
        EXPECT_EQ(view.DosScale, c.DosScale) << c.Width << "x" << c.Height;
        EXPECT_EQ(view.ScaleX, c.Scale) << c.Width << "x" << c.Height;
        EXPECT_EQ(view.ScaleY, -c.Scale) << c.Width << "x" << c.Height;
    }
    // Scale 1 draws a small map's corners a whole map unit per pixel.
    const MapView small = FitOver({{100, 100}, {300, 200}});
    ExpectPoint(small, 200, 150, 320, 240);
    ExpectPoint(small, 100, 100, 220, 290);
    ExpectPoint(small, 300, 200, 420, 190);
}

// The scale against a search written from the rule itself: from the DOS scale (1
// where it is 0) up, the first whole number at which all four corners of the box land
// inside the picture through the DOS transform. Boxes of every size class up to the
// 16-bit map, at positions off the origin.
TEST(MapOverview, ScaleIsTheFirstAtWhichTheCornersLandInside) {
    const auto inside = [](int minX, int minY, int maxX, int maxY, int scale) {
        const int width = maxX - minX, height = maxY - minY;
        const int offsetX = -(width / 2 + minX), offsetY = -(height / 2 + minY);
        for (int x : {minX, maxX})
            for (int y : {minY, maxY}) {
                const int sx = (x + offsetX) / scale + 320, sy = (y + offsetY) / -scale + 240;
                if (sx < 0 || sx > 639 || sy < 0 || sy > 479) return false;
            }
        return true;
    };
    int checked = 0;
    for (int width = 0; width <= 65535; width += width < 2000 ? 1 : 97)
        for (int height : {0, 1, width / 3, width * 3 / 4 + 1, width - 1, width, width + 1, width * 2}) {
            if (height > 65535) continue;
            const int minX = -(width / 3) - 17, minY = 5 - height / 2;
            const MapView view = FitOver({{minX, minY}, {minX + width, minY + height}});
            const int larger = width > height ? width : height;
            int scale = larger / 500 > 1 ? larger / 500 : 1;
            while (!inside(minX, minY, minX + width, minY + height, scale)) ++scale;
            ASSERT_EQ(view.ScaleX, scale) << width << "x" << height;
            ++checked;
        }
    EXPECT_GT(checked, 10000);
}

TEST(MapOverview, NoVertexesKeepTheStartValues) {
    const MapView view = FitOver({});
    EXPECT_EQ(view.MinX, 32000);
    EXPECT_EQ(view.MaxX, -32000);
    EXPECT_EQ(view.ScaleX, 0);
    ExpectPoint(view, 0, 0, 320, 240);
    ExpectPoint(view, 10, 10, 330, 230);
}

TEST(MapOverview, MapsWiderThan32767UnitsAreTransformedIn32Bits) {
    const MapView view = FitOver({{-30000, -30000}, {30000, 30000}});
    EXPECT_EQ(view.Width, 60000);
    EXPECT_EQ(view.DosScale, 120);  // 30000 / 120 = 250 pixels each way: off the top and the bottom
    EXPECT_EQ(view.ScaleX, 126);
    ExpectPoint(view, 0, 0, 320, 240);
    ExpectPoint(view, -30000, -30000, 82, 478);
    ExpectPoint(view, 30000, 30000, 558, 2);
}

// A 4,000 x 2,000 box: bottom FLAGS 1, right 16, top 4, left 28; two linedefs with a
// vertex number past the table; things on the lines and inside.
TEST_F(LumplookTest, LinesTakeTheirFlagsColourAndThingsTheirTypeColourOverTheLines) {
    wadbuild::Level l;
    for (auto [x, y] : {std::pair{0, 0}, {4000, 0}, {4000, 2000}, {0, 2000}}) wadbuild::AddVertex(l.Vertexes, x, y);
    wadbuild::AddLinedef(l.Linedefs, 0, 1, 1, 0, 0, 0, -1);
    wadbuild::AddLinedef(l.Linedefs, 1, 2, 16, 0, 0, 0, -1);
    wadbuild::AddLinedef(l.Linedefs, 2, 3, 4, 0, 0, 0, -1);
    wadbuild::AddLinedef(l.Linedefs, 3, 0, 28, 0, 0, 0, -1);
    wadbuild::AddLinedef(l.Linedefs, 4, 0, 2, 0, 0, 0, -1);       // A is no vertex
    wadbuild::AddLinedef(l.Linedefs, 0, 0xFFFF, 2, 0, 0, 0, -1);  // B is no vertex
    wadbuild::AddThing(l.Things, 2000, 0, 0, 44, 7);     // on the bottom line: colour 12
    wadbuild::AddThing(l.Things, 2000, 2000, 0, 32, 7);  // on the top line: black
    wadbuild::AddThing(l.Things, 1000, 1000, 0, 1, 7);
    wadbuild::AddThing(l.Things, 3000, 1000, 0, -1, 7);  // FFFF: colour 15
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", l);
    PutWad(wadbuild::Build(wad));
    ASSERT_EQ(Run({"E1M1"}).Out, FoundLines("E1M1"));

    struct Pixel {
        int X, Y, Colour;
    };
    const Pixel pixels[] = {
        {200, 365, 1},  {570, 300, 0},  {200, 115, 4},  {70, 200, 12},  // the four lines
        {70, 365, 12},  {570, 115, 4},                                  // corners: the later line
        {320, 365, 12}, {320, 115, 0},  {195, 240, 1},  {445, 240, 15}, // things
        {320, 240, 0},  {69, 365, 0},   {70, 366, 0},                   // nothing else
    };
    for (const Pixel& p : pixels) EXPECT_EQ(platform::PixelAt(p.X, p.Y), p.Colour) << p.X << "," << p.Y;
    int green = 0;
    for (int y = 0; y < platform::GraphicsHeight; ++y)
        for (int x = 0; x < platform::GraphicsWidth; ++x) green += platform::PixelAt(x, y) == 2;
    EXPECT_EQ(green, 0) << "a linedef without both vertexes is not drawn";

    // The saved picture is the drawn one.
    static std::uint8_t saved[platform::GraphicsHeight][platform::GraphicsWidth];
    ASSERT_EQ(platform::ReadPicturePng("dump/overview.png", saved), 0);
    int differ = 0;
    for (int y = 0; y < platform::GraphicsHeight; ++y)
        for (int x = 0; x < platform::GraphicsWidth; ++x) differ += saved[y][x] != platform::PixelAt(x, y);
    EXPECT_EQ(differ, 0);
    EXPECT_EQ(saved[365][200], 1);
}

TEST_F(LumplookTest, APictureThatCannotBeSavedIsReportedAndTheWaitStillComes) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
    PutWad(wadbuild::Build(wad));
    fs::create_directories("dump/overview.png");
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, "dump/overview.png: Is a directory\n");
    EXPECT_EQ(r.KeysLeft, 0u);
}

}  // namespace
}  // namespace lumplooktest
