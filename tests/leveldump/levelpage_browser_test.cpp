// SPDX-License-Identifier: GPL-2.0-or-later
// overview.html in a real browser: Debian's chromium, headless, driven by
// pagecheck.py. The fragment's selection read back from the DOM (--dump-dom after
// --virtual-time-budget); a screenshot in the DOS picture's colours against
// overview.png's lit pixels; the search, a wheel zoom, a drag and a click through the
// DevTools protocol; map.png under the lines, zoomed in; a hostile WAD's names shown
// as text, never run.
#include <rapidjson/document.h>

#include <unistd.h>

#include <cmath>
#include <map>
#include <cstdlib>
#include <string>
#include <vector>

#include "levelreference.h"
#include "lumplook_fixture.h"
#include "picture/pngread.h"

namespace lumplooktest {
namespace {

const char* const Freedoom1 = "/usr/share/games/doom/freedoom1.wad";
const std::string Script = std::string(HANGAR_SOURCE_DIR) + "/tests/leveldump/pagecheck.py";

bool HaveBrowser() {
    return ::access("/usr/bin/chromium", X_OK) == 0 && std::system("command -v python3 >/dev/null 2>&1") == 0;
}
#define NEED_BROWSER()                                                                                        \
    if (!HaveBrowser())                                                                                       \
    GTEST_SKIP() << "SKIPPED LOUDLY: needs Debian's chromium (/usr/bin/chromium) and python3; tools/test installs " \
                    "them"

std::string PageUrl(const std::string& suffix = "") {
    return "file://" + fs::absolute("dump/overview.html").string() + suffix;
}

// The text of the element with the id in a dumped DOM: its tags each one blank, runs
// of blanks one, none at the ends.
std::string ElementText(const std::string& dom, const std::string& id) {
    const std::size_t open = dom.find("id=\"" + id + "\"");
    if (open == std::string::npos) return "";
    const std::size_t start = dom.find('>', open) + 1;
    // The element's end: the matching </div> (selection, found and stats are divs
    // holding tables, no further divs).
    const std::size_t end = dom.find("</div>", start);
    std::string text;
    bool inTag = false;
    for (std::size_t i = start; i < end; ++i) {
        if (dom[i] == '<') inTag = true;
        const char c = inTag || dom[i] == '\n' ? ' ' : dom[i];
        if (c != ' ' || (!text.empty() && text.back() != ' ')) text += c;
        if (dom[i] == '>') inTag = false;
    }
    if (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

class LevelPageBrowserTest : public LumplookTest {
protected:
    void RunFreedoom(const std::string& level) {
        ::setenv("LUMPLOOK_WAD", Freedoom1, 1);
        const RunResult r = Run({level});
        ASSERT_EQ(r.Status, 0) << r.Err;
        Json.Parse(Dump("level.json").c_str());
        ASSERT_FALSE(Json.HasParseError());
    }
    static std::string Dom(const std::string& url) {
        EXPECT_EQ(std::system(("python3 " + Script + " dom '" + url + "' dom.html").c_str()), 0);
        return ReadWhole("dom.html");
    }
    rapidjson::Document Json;
};

// #kind=N selects the element at load and shows every field of its record, named.
TEST_F(LevelPageBrowserTest, TheFragmentSelectsAtLoad) {
    NEED_BROWSER();
    if (!fs::exists(Freedoom1)) GTEST_SKIP() << "freedoom is not installed";
    RunFreedoom("E1M1");
    struct Case {
        const char* Kind;
        const char* Array;
        const char* Head;
        int Index;
    };
    for (const Case& c : {Case{"linedef", "linedefs", "Linedef", 12}, Case{"thing", "things", "Thing", 3},
                          Case{"sector", "sectors", "Sector", 20}, Case{"vertex", "vertexes", "Vertex", 7}}) {
        const std::string dom = Dom(PageUrl("#" + std::string(c.Kind) + "=" + std::to_string(c.Index)));
        const std::string shown = ElementText(dom, "selection") + " ";
        std::string expected = std::string(c.Head) + " " + std::to_string(c.Index);
        const rapidjson::Value& record = Json[c.Array][c.Index];
        if (std::string(c.Kind) == "thing") expected += std::string(": ") + record["name"].GetString();
        EXPECT_EQ(shown.find(expected + " "), 0u) << shown;
        // Every field, its name and then its value.
        std::size_t at = 0;
        for (const auto& field : record.GetObject()) {
            std::string value = field.value.IsString() ? field.value.GetString()
                                : field.value.IsNull() ? "none"
                                                       : std::to_string(field.value.GetInt64());
            at = shown.find(std::string(" ") + field.name.GetString() + " " + value + " ", at);
            EXPECT_NE(at, std::string::npos) << c.Kind << " field " << field.name.GetString() << " in: " << shown;
            if (at == std::string::npos) break;
        }
        EXPECT_NE(dom.find("data-first-draw=\""), std::string::npos);
    }
    // The stats and the problems are on the page.
    const std::string dom = Dom(PageUrl());
    EXPECT_NE(ElementText(dom, "stats").find("secrets 2"), std::string::npos) << ElementText(dom, "stats");
    EXPECT_NE(dom.find("<ol id=\"problems\">None found.</ol>"), std::string::npos);
}

// In the DOS picture's colours, the page's canvas lights the pixels overview.png
// lights: each lit pixel of one, taken to the other by the two lit areas' bounds,
// has a lit pixel within two pixels there.
TEST_F(LevelPageBrowserTest, TheScreenshotLightsThePicturesPixels) {
    NEED_BROWSER();
    if (!fs::exists(Freedoom1)) GTEST_SKIP() << "freedoom is not installed";
    RunFreedoom("E1M1");
    ASSERT_EQ(std::system(("python3 " + Script + " shot '" + PageUrl("?dos") + "' shot.png 1280 800").c_str()), 0);
    ASSERT_EQ(std::system(("python3 " + Script + " rgb shot.png shot.rgb").c_str()), 0);
    static Picture picture;
    ASSERT_EQ(platform::ReadPicturePng("dump/overview.png", picture), 0);
    const std::string rgb = ReadWhole("shot.rgb");
    ASSERT_GE(rgb.size(), 8u);
    const int width = S32(rgb, 0), height = S32(rgb, 4);
    ASSERT_EQ(width, 1280);
    const int canvasWidth = width - 320;  // the side panel's 320 pixels on the right
    auto shotLit = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= canvasWidth || y >= height) return false;
        const std::size_t at = 8 + 3 * (static_cast<std::size_t>(y) * width + x);
        return std::max({static_cast<unsigned char>(rgb[at]), static_cast<unsigned char>(rgb[at + 1]),
                         static_cast<unsigned char>(rgb[at + 2])}) > 48;
    };
    auto pictureLit = [&](int x, int y) {
        return x >= 0 && y >= 0 && x < platform::GraphicsWidth && y < platform::GraphicsHeight && picture[y][x] != 0;
    };
    struct Box {
        int X0 = 1 << 30, Y0 = 1 << 30, X1 = -1, Y1 = -1;
        void Grow(int x, int y) { X0 = std::min(X0, x), Y0 = std::min(Y0, y), X1 = std::max(X1, x), Y1 = std::max(Y1, y); }
    } shotBox, pictureBox;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < canvasWidth; ++x)
            if (shotLit(x, y)) shotBox.Grow(x, y);
    for (int y = 0; y < platform::GraphicsHeight; ++y)
        for (int x = 0; x < platform::GraphicsWidth; ++x)
            if (pictureLit(x, y)) pictureBox.Grow(x, y);
    ASSERT_GT(shotBox.X1, shotBox.X0);
    ASSERT_GT(pictureBox.X1, pictureBox.X0);
    // The two boxes have the level's proportions: one scale for x and y in each.
    const double scale = double(shotBox.X1 - shotBox.X0) / (pictureBox.X1 - pictureBox.X0);
    EXPECT_NEAR(double(shotBox.Y1 - shotBox.Y0) / (pictureBox.Y1 - pictureBox.Y0), scale, 0.05 * scale);
    auto near = [](auto lit, double x, double y) {
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                if (lit(static_cast<int>(std::lround(x)) + dx, static_cast<int>(std::lround(y)) + dy)) return true;
        return false;
    };
    int lit = 0, matched = 0;
    for (int y = 0; y < platform::GraphicsHeight; ++y)
        for (int x = 0; x < platform::GraphicsWidth; ++x) {
            if (!pictureLit(x, y)) continue;
            ++lit;
            matched += near(shotLit, shotBox.X0 + (x - pictureBox.X0) * scale, shotBox.Y0 + (y - pictureBox.Y0) * scale);
        }
    EXPECT_GT(lit, 1000);
    EXPECT_GE(matched, lit * 97 / 100) << matched << " of " << lit;
    int shown = 0, found = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < canvasWidth; ++x) {
            if (!shotLit(x, y)) continue;
            ++shown;
            found += near(pictureLit, pictureBox.X0 + (x - shotBox.X0) / scale, pictureBox.Y0 + (y - shotBox.Y0) / scale);
        }
    EXPECT_GE(found, shown * 97 / 100) << found << " of " << shown;
}

// map.png lies under the lines, aligned by its own transform: away from the lines and
// things drawn over it, each sampled canvas pixel of the zoomed page shows the colour
// of map.png's pixel at the same map point.
TEST_F(LevelPageBrowserTest, MapPngIsTheLayerUnderTheLines) {
    NEED_BROWSER();
    if (!fs::exists(Freedoom1)) GTEST_SKIP() << "freedoom is not installed";
    RunFreedoom("E1M1");
    platform::ReadBackPicture map;
    ASSERT_EQ(platform::ReadPalettePng("dump/map.png", map), 0);
    std::map<std::string, std::string> texts(map.Texts.begin(), map.Texts.end());
    const int s = std::stoi(texts.at("Map units per pixel")), left = std::stoi(texts.at("Map left")),
              top = std::stoi(texts.at("Map top"));
    // Zoomed in to 4 pixels a map unit, so that each canvas pixel's centre falls inside
    // one of map.png's pixels, over the yard south of the start and the rooms about it.
    const double scale = 4, cx = 2200, cy = 400;
    ASSERT_EQ(std::system(("python3 " + Script + " zoomed dump/overview.html shot.png 4 2200 400").c_str()), 0);
    ASSERT_EQ(std::system(("python3 " + Script + " rgb shot.png shot.rgb").c_str()), 0);
    const std::string rgb = ReadWhole("shot.rgb");
    ASSERT_GE(rgb.size(), 8u);
    const int width = S32(rgb, 0), height = S32(rgb, 4);
    const double w = width - 320, h = height;
    const rapidjson::Value &vertexes = Json["vertexes"], &things = Json["things"], &lines = Json["linedefs"];
    const auto nearDrawn = [&](double x, double y) {
        const double reach = 4 / scale;
        for (const auto& t : things.GetArray())
            if (std::abs(t["x"].GetInt() - x) < 40 + reach && std::abs(t["y"].GetInt() - y) < 40 + reach) return true;
        for (const auto& l : lines.GetArray()) {
            const auto& a = vertexes[l["v1"].GetUint()];
            const auto& b = vertexes[l["v2"].GetUint()];
            const double x1 = a["x"].GetInt(), y1 = a["y"].GetInt(), dx = b["x"].GetInt() - x1, dy = b["y"].GetInt() - y1;
            const double length = dx * dx + dy * dy;
            const double t = length == 0 ? 0 : std::clamp(((x - x1) * dx + (y - y1) * dy) / length, 0.0, 1.0);
            if (std::hypot(x - x1 - t * dx, y - y1 - t * dy) < reach + 2.0 * s) return true;
        }
        return false;
    };
    int compared = 0, same = 0;
    for (int Y = 3; Y < height; Y += 7)
        for (int X = 2; X < width - 320; X += 5) {
            const double x = (X + 0.5 - w / 2) / scale + cx, y = cy - (Y + 0.5 - h / 2) / scale;
            const int px = static_cast<int>(std::floor((x - left) / s)), py = static_cast<int>(std::floor((top - y) / s));
            if (px < 0 || py < 0 || px >= map.Width || py >= map.Height || nearDrawn(x, y)) continue;
            const int index = map.Pixels[static_cast<std::size_t>(py) * map.Width + px];
            if (index == 0) continue;  // the void: the page's own background shows
            ++compared;
            const std::size_t at = 8 + 3 * (static_cast<std::size_t>(Y) * width + X);
            same += static_cast<unsigned char>(rgb[at]) == map.Palette[3 * index] &&
                    static_cast<unsigned char>(rgb[at + 1]) == map.Palette[3 * index + 1] &&
                    static_cast<unsigned char>(rgb[at + 2]) == map.Palette[3 * index + 2];
        }
    EXPECT_GT(compared, 300);
    EXPECT_GE(same, compared * 95 / 100) << same << " of " << compared;
}

// Through the DevTools protocol: "tag 3" finds every line and sector of tag 3; the
// layers hide the things of a skill, a mode, a class; the wheel zooms around the pointer down to 8 pixels a unit; a drag pans by the pixels
// dragged; a click keeps the line under it and the address follows.
TEST_F(LevelPageBrowserTest, SearchZoomDragAndClick) {
    NEED_BROWSER();
    if (!fs::exists(Freedoom1)) GTEST_SKIP() << "freedoom is not installed";
    RunFreedoom("E1M1");
    ASSERT_EQ(std::system(("python3 " + Script + " drive dump/overview.html report.json 3").c_str()), 0);
    rapidjson::Document report;
    report.Parse(ReadWhole("report.json").c_str());
    ASSERT_TRUE(report.IsObject());

    std::string lines, sectors;
    for (rapidjson::SizeType i = 0; i < Json["linedefs"].Size(); ++i)
        if (Json["linedefs"][i]["tag"].GetInt() == 3) lines += (lines.empty() ? "" : " ") + std::to_string(i);
    for (rapidjson::SizeType i = 0; i < Json["sectors"].Size(); ++i)
        if (Json["sectors"][i]["tag"].GetInt() == 3) sectors += (sectors.empty() ? "" : " ") + std::to_string(i);
    ASSERT_FALSE(sectors.empty());
    EXPECT_EQ(std::string(report["search"]["lines"].GetString()), lines);
    EXPECT_EQ(std::string(report["search"]["sectors"].GetString()), sectors);

    int all = 0, easyMediumSingle = 0, withoutMonsters = 0;
    for (const rapidjson::Value& thing : Json["things"].GetArray()) {
        const int flags = thing["flags"].GetInt();
        all += (flags & 7) != 0;
        if ((flags & 3) == 0 || (flags & 16) != 0) continue;
        ++easyMediumSingle;
        withoutMonsters += !(thing["class"].IsString() && std::string(thing["class"].GetString()) == "monster");
    }
    EXPECT_EQ(report["layers"]["all"].GetInt(), all);
    EXPECT_EQ(report["layers"]["easy_medium_single"].GetInt(), easyMediumSingle);
    EXPECT_EQ(report["layers"]["without_monsters"].GetInt(), withoutMonsters);
    EXPECT_LT(withoutMonsters, easyMediumSingle);

    const rapidjson::Value& zoom = report["zoom"];
    EXPECT_GT(zoom["scale"].GetDouble(), 2 * report["load"]["scale"].GetDouble());
    EXPECT_LT(zoom["scale"].GetDouble(), 8);
    for (int k = 0; k < 2; ++k)
        EXPECT_NEAR(zoom["after"][k].GetDouble(), zoom["before"][k].GetDouble(), 0.5 / zoom["scale"].GetDouble());
    EXPECT_EQ(report["deepest"].GetDouble(), 8);

    const rapidjson::Value& drag = report["drag"];
    const double scale = drag["scale"].GetDouble();
    EXPECT_NEAR(drag["after"][0].GetDouble(), drag["before"][0].GetDouble() - 100 / scale, 1e-6);
    EXPECT_NEAR(drag["after"][1].GetDouble(), drag["before"][1].GetDouble() + 50 / scale, 1e-6);

    const int line = report["click"]["line"].GetInt();
    EXPECT_EQ(std::string(report["click"]["hash"].GetString()), "#linedef=" + std::to_string(line));
    EXPECT_EQ(std::string(report["click"]["selection"].GetString()).find("Linedef " + std::to_string(line) + "v1"), 0u);
    EXPECT_EQ(std::string(report["hover"].GetString()).find("Linedef " + std::to_string(line) + "v1"), 0u);
}

// The problems list links each problem to its element; the link selects it.
TEST_F(LevelPageBrowserTest, TheProblemsListSelects) {
    NEED_BROWSER();
    wadbuild::Level level = wadbuild::SampleLevel();
    wadbuild::AddLinedef(level.Linedefs, 0, 999, 1, 0, 0, 0, -1);  // a vertex past the table
    const int line = static_cast<int>(level.Linedefs.size() / 14) - 1;
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", level);
    PutWad(wadbuild::Build(wad));
    ASSERT_EQ(Run({"E1M1"}).Status, 0);
    const std::string link = "#linedef=" + std::to_string(line);
    const std::string dom = Dom(PageUrl());
    EXPECT_NE(dom.find("<li><a href=\"" + link + "\">vertex-missing: linedef " + std::to_string(line) +
                       " names vertex 999"),
              std::string::npos);
    // The link's address selects, as a link from elsewhere does.
    EXPECT_EQ(ElementText(Dom(PageUrl(link)), "selection").find("Linedef " + std::to_string(line) + " "), 0u);
}

// A TEXTMAP whose flat name is markup: the page shows it as text; no element of it
// comes to be, and the page's own script still ran (the selection is there).
TEST_F(LevelPageBrowserTest, AHostileNameIsShownNeverRun) {
    NEED_BROWSER();
    std::string textmap = wadbuild::TextmapOf(wadbuild::SampleLevel());
    const std::size_t flat = textmap.find("texturefloor");
    ASSERT_NE(flat, std::string::npos);
    textmap.replace(flat, textmap.find(';', flat) - flat,
                    "texturefloor = \"</script><img id=pwned src=x onerror=document.title='pwned'><!--\"");
    wadbuild::Wad wad;
    wadbuild::AddTextmapLevel(wad, "E1M1", textmap);
    PutWad(wadbuild::Build(wad));
    ASSERT_EQ(Run({"E1M1"}).Status, 0);
    const std::string dom = Dom(PageUrl("#sector=0"));
    EXPECT_EQ(dom.find("<img"), std::string::npos);
    EXPECT_EQ(dom.find("pwned</title>"), std::string::npos);
    EXPECT_NE(ElementText(dom, "selection").find("floorflat &lt;/script&gt;&lt;img id=pwned"), std::string::npos)
        << ElementText(dom, "selection");
}

}  // namespace
}  // namespace lumplooktest
