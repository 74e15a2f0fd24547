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

// Level tables over record bytes the test owns.
struct OwnTables {
    wadbuild::Bytes Things, Linedefs, Vertexes;
    leveldump::LevelTables Tables{};
    void Point() {
        auto set = [this](LevelLump lump, wadbuild::Bytes& bytes, std::uint32_t size) {
            Tables.Tables[static_cast<int>(lump)] = {bytes.data(), static_cast<std::uint32_t>(bytes.size() / size)};
        };
        set(LevelLump::Things, Things, 10);
        set(LevelLump::Linedefs, Linedefs, 14);
        set(LevelLump::Vertexes, Vertexes, 4);
    }
};

MapView FitOver(std::initializer_list<std::pair<int, int>> vertexes) {
    OwnTables own;
    for (const auto& [x, y] : vertexes) wadbuild::AddVertex(own.Vertexes, x, y);
    own.Point();
    MapView view = leveldump::StartMapView();
    leveldump::FitView(view, own.Tables);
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

TEST(MapOverview, ScalesFromTheLargerExtent) {
    struct Case {
        int Width, Height, Scale;
    };
    const Case cases[] = {{999, 10, 1}, {10, 999, 1}, {500, 0, 1}, {1000, 999, 2}, {499, 499, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        const MapView view = FitOver({{0, 0}, {c.Width, c.Height}});
        EXPECT_EQ(view.ScaleX, c.Scale) << c.Width << "x" << c.Height;
        EXPECT_EQ(view.ScaleY, -c.Scale) << c.Width << "x" << c.Height;
    }
    // Scale 0 draws at scale 1: a small map's corners a whole map unit per pixel.
    const MapView small = FitOver({{100, 100}, {300, 200}});
    ExpectPoint(small, 200, 150, 320, 240);
    ExpectPoint(small, 100, 100, 220, 290);
    ExpectPoint(small, 300, 200, 420, 190);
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
    EXPECT_EQ(view.ScaleX, 120);
    ExpectPoint(view, 0, 0, 320, 240);
    ExpectPoint(view, -30000, -30000, 70, 490);
    ExpectPoint(view, 30000, 30000, 570, -10);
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
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, "dump/overview.png: Is a directory\n");
    EXPECT_EQ(r.KeysLeft, 0u);
}

}  // namespace
}  // namespace lumplooktest
