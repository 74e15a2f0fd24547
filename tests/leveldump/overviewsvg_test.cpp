// SPDX-License-Identifier: GPL-2.0-or-later
// overview.svg: read by a real XML parser (python3's xml.etree), its <line> and
// <circle> elements exactly the linedefs the picture draws and every thing, each titled with
// its record's numbers; rendered by a real renderer (librsvg's rsvg-convert), whose lit
// pixels fall where the picture's do. Its bound, and its failed write.
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "files/filefaults.h"
#include "levelreference.h"
#include "lumplook_fixture.h"
#include "overviewsvg.h"

namespace lumplooktest {
namespace {

const std::string Script = std::string(HANGAR_SOURCE_DIR) + "/tests/leveldump/svgcheck.py";

bool Have(const char* program) { return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0; }

std::string Hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "#%06X", rgb);
    return text;
}

// The DOS palette as the picture shows it.
const std::uint32_t Palette[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
                                   0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The report lines svgcheck.py writes: "svg" first, then one per element.
std::vector<std::vector<std::string>> ReadReport(const std::string& path) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(ReadWhole(path));
    std::string line;
    while (std::getline(in, line)) {
        std::vector<std::string> fields;
        std::size_t at = 0, tab;
        while ((tab = line.find('\t', at)) != std::string::npos) {
            fields.push_back(line.substr(at, tab - at));
            at = tab + 1;
        }
        fields.push_back(line.substr(at));
        rows.push_back(fields);
    }
    return rows;
}

// The elements the test expects from the level's lumps: each linedef with both
// vertexes, then every thing, with colour and title.
std::vector<std::vector<std::string>> Expected(const Lumps& l) {
    std::vector<std::vector<std::string>> rows;
    char title[400];
    for (std::size_t i = 0; i < l.Lines.size(); ++i) {
        const Lumps::Line& d = l.Lines[i];
        if (d.A >= l.Vertexes.size() || d.B >= l.Vertexes.size()) continue;
        const auto& a = l.Vertexes[d.A];
        const auto& b = l.Vertexes[d.B];
        std::snprintf(title, sizeof title,
                      "Linedef %zu: vertex %u (%d, %d) to vertex %u (%d, %d), flags 0x%04X, special %d, tag %d, "
                      "front sidedef %d, back sidedef %d",
                      i, d.A, a.first, a.second, d.B, b.first, b.second, d.Flags, d.Special, d.Tag, d.Front, d.Back);
        rows.push_back({"line", Hex(Palette[d.Flags & 15]), title});
    }
    for (std::size_t i = 0; i < l.Things.size(); ++i) {
        const Lumps::Thing& th = l.Things[i];
        std::snprintf(title, sizeof title, "Thing %zu: type %d, angle %d, options %d, at (%d, %d)", i, th.Type, th.Angle,
                      th.Options, th.X, th.Y);
        rows.push_back({"circle", Hex(Palette[th.Type & 15]), title});
    }
    return rows;
}

// Whether any pixel within reach (Chebyshev distance) of (x, y) is lit in the mask.
bool LitNear(const std::vector<std::uint8_t>& mask, int x, int y, int reach) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && nx < platform::GraphicsWidth && ny >= 0 && ny < platform::GraphicsHeight &&
                mask[static_cast<std::size_t>(ny * platform::GraphicsWidth + nx)])
                return true;
        }
    return false;
}

class OverviewSvgTest : public LumplookTest {};

TEST_F(OverviewSvgTest, E1M1AndMap07AreTheirPicturesAsXmlElementsAndWhenRendered) {
    const char* const freedoom1 = "/usr/share/games/doom/freedoom1.wad";
    const char* const freedoom2 = "/usr/share/games/doom/freedoom2.wad";
    if (!fs::exists(freedoom1) || !fs::exists(freedoom2)) GTEST_SKIP() << "freedoom is not installed";
    if (!Have("python3") || !Have("rsvg-convert"))
        GTEST_SKIP() << "needs python3 and rsvg-convert (Debian packages python3, librsvg2-bin; tools/test installs them)";
    fs::create_symlink(freedoom1, "DOOM1.WAD");
    struct Level {
        const char* Wad;
        const char* Name;
        bool Variable;
    };
    for (const Level& level : {Level{freedoom1, "E1M1", false}, Level{freedoom2, "MAP07", true}}) {
        if (level.Variable) {
            ASSERT_EQ(::setenv("LUMPLOOK_WAD", level.Wad, 1), 0);
        }
        Lumps lumps;
        for (const auto& [name, l] : ReadLevels(level.Wad, level.Variable))
            if (name == level.Name) lumps = l;
        ASSERT_FALSE(lumps.Vertexes.empty()) << level.Name;
        const Transform fit = FitTransform(lumps);

        fs::remove_all("dump");
        const RunResult r = Run({level.Name});
        ASSERT_EQ(r.Status, 0) << level.Name << r.Err;
        static std::uint8_t picture[platform::GraphicsHeight][platform::GraphicsWidth];
        platform::CopyPicture(picture);

        // The XML and its elements.
        const std::string parse = "python3 " + Script + " dump/overview.svg report.txt";
        ASSERT_EQ(std::system(parse.c_str()), 0) << level.Name << ": not well-formed XML";
        const auto report = ReadReport("report.txt");
        ASSERT_FALSE(report.empty());
        char viewBox[128];
        std::snprintf(viewBox, sizeof viewBox, "%d %d %d %d", -320 * fit.Scale - fit.OffsetX,
                      fit.OffsetY - 240 * fit.Scale, 640 * fit.Scale, 480 * fit.Scale);
        EXPECT_EQ(report[0], (std::vector<std::string>{"svg", "640", "480", viewBox})) << level.Name;
        const auto expected = Expected(lumps);
        const std::vector<std::vector<std::string>> elements(report.begin() + 1, report.end());
        EXPECT_EQ(elements.size(), expected.size()) << level.Name;
        for (std::size_t i = 0; i < std::min(elements.size(), expected.size()); ++i)
            ASSERT_EQ(elements[i], expected[i]) << level.Name << " element " << i;
        std::size_t lines = 0;
        for (const auto& e : elements) lines += e[0] == "line";
        std::size_t drawnLines = 0;
        for (const Lumps::Line& d : lumps.Lines) drawnLines += d.A < lumps.Vertexes.size() && d.B < lumps.Vertexes.size();
        EXPECT_EQ(lines, drawnLines) << level.Name;

        // Rendered: every lit pixel of the picture has a lit rendered pixel near it,
        // and every lit rendered pixel a lit picture pixel near it. Near is 2 pixels:
        // the picture truncates each point toward the centre, the renderer places it
        // exactly and smooths its edges over a pixel.
        const std::string render = "rsvg-convert -b black dump/overview.svg -o rendered.png && python3 " + Script +
                                   " dump/overview.svg report.txt rendered.png rendered.rgb";
        ASSERT_EQ(std::system(render.c_str()), 0) << level.Name;
        const std::string rgb = ReadWhole("rendered.rgb");
        ASSERT_EQ(rgb.size(), 8u + 640 * 480 * 3) << level.Name;
        std::vector<std::uint8_t> shownLit(640 * 480), renderedLit(640 * 480);
        int shown = 0, rendered = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const std::size_t k = static_cast<std::size_t>(y * 640 + x);
                shownLit[k] = picture[y][x] != 0;
                const unsigned char* p = reinterpret_cast<const unsigned char*>(rgb.data()) + 8 + 3 * k;
                renderedLit[k] = std::max({p[0], p[1], p[2]}) >= 0x20;
                shown += shownLit[k];
                rendered += renderedLit[k];
            }
        // A black thing (a TYPE that is a multiple of 16) over a coloured one hides
        // the pixel in the picture, while the renderer's smoothed edge of the circle
        // below still shows around the black one: rendered pixels near one are let be.
        std::vector<std::uint8_t> blackThing(640 * 480);
        for (const Lumps::Thing& th : lumps.Things) {
            const int x = fit.X(th.X), y = fit.Y(th.Y);
            if ((th.Type & 15) == 0 && x >= 0 && x < 640 && y >= 0 && y < 480)
                blackThing[static_cast<std::size_t>(y * 640 + x)] = 1;
        }
        int shownAlone = 0, renderedAlone = 0;
        for (int y = 0; y < 480; ++y)
            for (int x = 0; x < 640; ++x) {
                const std::size_t k = static_cast<std::size_t>(y * 640 + x);
                if (shownLit[k] && !LitNear(renderedLit, x, y, 2)) ++shownAlone;
                if (renderedLit[k] && !LitNear(shownLit, x, y, 2) && !LitNear(blackThing, x, y, 2)) ++renderedAlone;
            }
        EXPECT_GT(shown, 1000) << level.Name;
        EXPECT_GT(rendered, shown / 2) << level.Name;
        EXPECT_EQ(shownAlone, 0) << level.Name << ": picture pixels with nothing rendered near, of " << shown;
        EXPECT_EQ(renderedAlone, 0) << level.Name << ": rendered pixels with nothing drawn near, of " << rendered;
    }
}

// A file that is not well-formed is refused by both: the checks above can fail.
TEST_F(OverviewSvgTest, ACutSvgIsRefusedByTheParserAndTheRenderer) {
    if (!Have("python3") || !Have("rsvg-convert")) GTEST_SKIP() << "needs python3 and rsvg-convert";
    PutWad([] {
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
        return wadbuild::Build(wad);
    }());
    ASSERT_EQ(Run({"E1M1"}).Status, 0);
    const std::string whole = ReadWhole("dump/overview.svg");
    ASSERT_GT(whole.size(), 100u);
    std::ofstream("cut.svg", std::ios::binary) << whole.substr(0, whole.size() - 20);
    EXPECT_EQ(std::system(("python3 " + Script + " dump/overview.svg report.txt").c_str()), 0);
    EXPECT_NE(std::system(("python3 " + Script + " cut.svg report.txt 2>/dev/null").c_str()), 0);
    EXPECT_NE(std::system("rsvg-convert cut.svg -o cut.png 2>/dev/null"), 0);
}

// Every number at its widest, names full of the characters XML reads specially and
// bytes that are no text: each element within its room, the file within its bound and
// well-formed. A failed write removes the file and says so.
TEST_F(OverviewSvgTest, TheWidestRecordsStayInTheirRoomAndAFailedWriteRemovesTheFile) {
    leveldump::LevelDrawing drawing{};
    ASSERT_TRUE(leveldump::AllocateDrawing(drawing, 2, 3, 3));
    const std::int32_t low = -2147483647 - 1;
    drawing.Vertexes[0] = {low, low};
    drawing.Vertexes[1] = {2147483647, 2147483647};
    for (std::uint32_t i = 0; i < 3; ++i)
        drawing.Linedefs[i] = {i == 2 ? 7u : 0u, 1, 0xFFFFFFFFu, low, low, low, low};
    drawing.Things[0] = {0, 0, low, low, low};
    drawing.Things[1] = {0, 0, 2147483647, 2147483647, 2147483647};
    drawing.Things[2] = {100000, 0, 0, 1, 0};  // off the picture
    leveldump::MapView view = leveldump::StartMapView();
    view.ScaleX = 1;
    view.ScaleY = -1;
    view.OffsetX = 0;
    view.OffsetY = 0;
    fs::create_directory("dump");
    const std::string name = "&<>\"'\x01\xFF" + std::string(400, '&');
    leveldump::WriteOverviewSvg(view, drawing, name.c_str(), name.c_str());
    leveldump::ReleaseDrawing(drawing);
    const std::string svg = ReadWhole("dump/overview.svg");
    std::istringstream in(svg);
    std::string line;
    int elements = 0;
    while (std::getline(in, line)) {
        if (line.rfind("<line ", 0) != 0 && line.rfind("<circle ", 0) != 0) continue;
        EXPECT_LT(line.size() + 1, leveldump::SvgElementRoom) << line.substr(0, 60);
        ++elements;
    }
    EXPECT_EQ(elements, 5);  // the third linedef has no vertex 7; the third thing, off the picture, is kept
    EXPECT_NE(svg.find("<title>Thing 2: type 1, angle 0, options 0, at (100000, 0)</title>"), std::string::npos);
    EXPECT_LE(svg.size(), leveldump::SvgFrameRoom + 6 * leveldump::SvgElementRoom);
    EXPECT_NE(svg.find("Linedef 1: vertex 0 (-2147483648, -2147483648) to vertex 1 (2147483647, 2147483647), flags "
                       "0xFFFFFFFF, special -2147483648"),
              std::string::npos);
    if (Have("python3")) {
        EXPECT_EQ(std::system(("python3 " + Script + " dump/overview.svg report.txt").c_str()), 0);
    }

    // The failed write: reported, removed, and the run ends with status 4.
    leveldump::SetMessageStreams(nullptr, nullptr);
    PutWad([] {
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
        return wadbuild::Build(wad);
    }());
    fs::remove_all("dump");
    // Writes: the ten dumps one each, the picture's, then the SVG's.
    platform::FailNextFileOperation(platform::FileOperation::Write, platform::ErrorDiskWrite, 10);
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Err, std::string("dump/overview.svg: ") + platform::ErrorText(platform::ErrorDiskWrite) + "\n");
    EXPECT_FALSE(DumpExists("overview.svg"));
    EXPECT_TRUE(DumpExists("overview.png"));
}

}  // namespace
}  // namespace lumplooktest
