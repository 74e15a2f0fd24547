// SPDX-License-Identifier: GPL-2.0-or-later
// dump/level.json, read back by a real JSON parser (RapidJSON's reader): the records
// against the WAD's own lumps, the stats against the test's own count, the three
// formats of one level alike, the problems of a level with planted faults, names with
// any bytes, the failed write; and overview.html holding the same records, safe to
// stand in its script element.
#include <rapidjson/document.h>

#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "drawing.h"
#include "files/filefaults.h"
#include "levelpage.h"
#include "levelreference.h"
#include "lumplook_fixture.h"

namespace lumplooktest {
namespace {

using wadbuild::Bytes;

const char* const Freedoom1 = "/usr/share/games/doom/freedoom1.wad";
const char* const Freedoom2 = "/usr/share/games/doom/freedoom2.wad";

rapidjson::Document Parse(const std::string& text) {
    rapidjson::Document d;
    d.Parse(text.c_str(), text.size());
    EXPECT_FALSE(d.HasParseError()) << "offset " << d.GetErrorOffset();
    return d;
}

// The level's lumps as the test reads them from a WAD file's directory: the ten behind
// the marker, by their order.
std::vector<std::string> LevelLumps(const std::string& wad, const std::string& level) {
    const std::size_t count = static_cast<std::size_t>(S32(wad, 4)), directory = static_cast<std::size_t>(S32(wad, 8));
    for (std::size_t e = 0; e + 10 < count; ++e) {
        std::string name(&wad[directory + 16 * e + 8], 8);
        if (name.substr(0, name.find('\0')) != level) continue;
        std::vector<std::string> lumps;
        for (std::size_t k = 1; k <= 10; ++k) {
            const std::size_t at = directory + 16 * (e + k);
            lumps.push_back(wad.substr(static_cast<std::size_t>(S32(wad, at)), static_cast<std::size_t>(S32(wad, at + 4))));
        }
        return lumps;
    }
    return {};
}

// The kill percentage's types, as the game counts them.
bool Counted(int type) {
    static const std::set<int> kills = {7, 9, 16, 58, 64, 65, 66, 67, 68, 69, 71, 72, 84, 3001, 3002, 3003, 3004, 3005};
    return kills.count(type) != 0;
}

// The level page's script element "level" holds level.json's members, each array
// as columns: field k of record i is level.json's record i's field k.
void ExpectPageHoldsTheRecords(const std::string& page, const rapidjson::Document& json, const std::string& name) {
    const std::size_t element = page.find("<script id=\"level\"");
    ASSERT_NE(element, std::string::npos);
    const std::size_t start = page.find('>', element) + 1, end = page.find("</script>", start);
    const rapidjson::Document columns = Parse(page.substr(start, end - start));
    ASSERT_TRUE(columns.IsObject()) << name;
    for (const char* member : {"wad", "level", "format", "stats", "problems"})
        EXPECT_TRUE(columns[member] == json[member]) << name << " " << member;
    for (const char* array : {"vertexes", "linedefs", "sidedefs", "sectors", "things"}) {
        const rapidjson::Value& records = json[array];
        const rapidjson::Value& fields = columns[array];
        ASSERT_TRUE(fields.IsObject()) << name << " " << array;
        for (const auto& field : fields.GetObject()) ASSERT_EQ(field.value.Size(), records.Size()) << array;
        for (rapidjson::SizeType i = 0; i < records.Size(); ++i) {
            ASSERT_EQ(records[i].MemberCount(), fields.MemberCount());
            for (const auto& field : records[i].GetObject())
                ASSERT_TRUE(fields[field.name][i] == field.value) << name << " " << array << " " << i << " "
                                                                  << field.name.GetString();
        }
    }
}

class LevelJsonTest : public LumplookTest {
protected:
    // Runs the level of the WAD named by LUMPLOOK_WAD; the parsed level.json.
    static rapidjson::Document RunLevel(const std::string& wad, const std::string& level) {
        ::setenv("LUMPLOOK_WAD", wad.c_str(), 1);
        const RunResult r = Run({level});
        EXPECT_EQ(r.Status, 0) << level << " " << r.Err;
        return Parse(Dump("level.json"));
    }
    static Bytes WadOf(const wadbuild::Level& level, int form) {
        wadbuild::Wad wad;
        if (form == 0) wadbuild::AddLevel(wad, "E1M1", level);
        if (form == 1) wadbuild::AddHexenLevel(wad, "E1M1", wadbuild::HexenLevel(level));
        if (form == 2) wadbuild::AddTextmapLevel(wad, "E1M1", wadbuild::TextmapOf(level));
        return wadbuild::Build(wad);
    }
};

// Every level of both Freedoom WADs: each array as long as its lump's records, the
// records' numbers as the lumps hold them, the stats as the test counts them, no
// problem, and the page within four times the JSON's size, holding the same records.
TEST_F(LevelJsonTest, EveryFreedoomLevelAsData) {
    if (!fs::exists(Freedoom1) || !fs::exists(Freedoom2)) GTEST_SKIP() << "freedoom is not installed";
    int levels = 0;
    for (const auto& [path, maps] : {std::pair{Freedoom1, false}, std::pair{Freedoom2, true}}) {
        const std::string wad = ReadWhole(path);
        for (const auto& [name, lumps] : ReadLevels(path, maps)) {
            ++levels;
            const rapidjson::Document d = RunLevel(path, name);
            ASSERT_TRUE(d.IsObject()) << name;
            const std::vector<std::string> raw = LevelLumps(wad, name);
            EXPECT_EQ(std::string(d["format"].GetString()), "DOOM");
            EXPECT_EQ(std::string(d["level"].GetString()), name);
            ASSERT_EQ(d["vertexes"].Size(), lumps.Vertexes.size()) << name;
            ASSERT_EQ(d["linedefs"].Size(), lumps.Lines.size()) << name;
            ASSERT_EQ(d["things"].Size(), lumps.Things.size()) << name;
            ASSERT_EQ(d["sidedefs"].Size(), raw[2].size() / 30) << name;
            ASSERT_EQ(d["sectors"].Size(), raw[7].size() / 26) << name;
            int left = 99999, right = -99999, bottom = 99999, top = -99999;
            for (std::size_t i = 0; i < lumps.Vertexes.size(); ++i) {
                const auto [x, y] = lumps.Vertexes[i];
                EXPECT_EQ(d["vertexes"][i]["x"].GetInt(), x);
                EXPECT_EQ(d["vertexes"][i]["y"].GetInt(), y);
                left = std::min(left, x), right = std::max(right, x), bottom = std::min(bottom, y), top = std::max(top, y);
            }
            for (std::size_t i = 0; i < lumps.Lines.size(); ++i) {
                const rapidjson::Value& l = d["linedefs"][i];
                const Lumps::Line& line = lumps.Lines[i];
                EXPECT_EQ(l["v1"].GetUint(), line.A);
                EXPECT_EQ(l["v2"].GetUint(), line.B);
                EXPECT_EQ(l["flags"].GetUint(), line.Flags);
                EXPECT_EQ(l["tag"].GetInt(), line.Tag);
                EXPECT_EQ(l["front"].GetInt(), line.Front);
                EXPECT_EQ(l["back"].GetInt(), line.Back);  // -1 for none in both
            }
            int things[3] = {}, monsters[3] = {};
            for (std::size_t i = 0; i < lumps.Things.size(); ++i) {
                const Lumps::Thing& t = lumps.Things[i];
                EXPECT_EQ(d["things"][i]["type"].GetInt(), t.Type);
                EXPECT_EQ(d["things"][i]["flags"].GetInt(), t.Options);
                EXPECT_TRUE(d["things"][i]["name"].IsString() || (t.Options & 7) == 0) << name << " thing " << i;
                for (int skill = 0; skill < 3; ++skill) {
                    if ((t.Options & (1 << skill)) == 0 || (t.Options & 16) != 0) continue;
                    ++things[skill];
                    if (Counted(t.Type)) ++monsters[skill];
                }
            }
            int secrets = 0;
            for (std::size_t s = 0; s + 26 <= raw[7].size(); s += 26) {
                EXPECT_EQ(std::string(d["sectors"][s / 26]["floorflat"].GetString()),
                          raw[7].substr(s + 4, 8).substr(0, raw[7].substr(s + 4, 8).find('\0')));
                secrets += S16(raw[7], s + 22) == 9 ? 1 : 0;
            }
            for (std::size_t s = 0; s + 30 <= raw[2].size(); s += 30)
                EXPECT_EQ(d["sidedefs"][s / 30]["sector"].GetUint(), U16(raw[2], s + 28));
            const rapidjson::Value& stats = d["stats"];
            const char* skills[] = {"easy", "medium", "hard"};
            for (int skill = 0; skill < 3; ++skill) {
                EXPECT_EQ(stats["things"][skills[skill]].GetInt(), things[skill]) << name;
                EXPECT_EQ(stats["monsters"][skills[skill]].GetInt(), monsters[skill]) << name;
            }
            EXPECT_EQ(stats["secrets"].GetInt(), secrets) << name;
            EXPECT_EQ(stats["bounds"]["left"].GetInt(), left);
            EXPECT_EQ(stats["bounds"]["right"].GetInt(), right);
            EXPECT_EQ(stats["bounds"]["bottom"].GetInt(), bottom);
            EXPECT_EQ(stats["bounds"]["top"].GetInt(), top);
            EXPECT_EQ(d["problems"].Size(), 0u) << name;

            const std::string json = Dump("level.json"), page = Dump("overview.html");
            EXPECT_LE(page.size(), 4 * json.size()) << name;
            ExpectPageHoldsTheRecords(page, d, name);
            if (::testing::Test::HasFailure()) return;  // one level's report is enough
        }
    }
    EXPECT_EQ(levels, 36 + 32);
}

// One level in the three formats gives the same records and stats; the Hexen and
// UDMF linedefs have args in place of tag, their things tid, z, special and args.
TEST_F(LevelJsonTest, TheThreeFormatsAgree) {
    if (!fs::exists(Freedoom1)) GTEST_SKIP() << "freedoom is not installed";
    wadbuild::Level level;
    const std::string freedoom = ReadWhole(Freedoom1);
    ASSERT_TRUE(wadbuild::ReadLevel(wadbuild::Bytes(freedoom.begin(), freedoom.end()), "E1M1", level));
    std::vector<rapidjson::Document> forms;
    for (int form = 0; form < 3; ++form) {
        ASSERT_TRUE(wadbuild::WriteFile("form.wad", WadOf(level, form)));
        forms.push_back(RunLevel("form.wad", "E1M1"));
        ExpectPageHoldsTheRecords(Dump("overview.html"), forms.back(), "form " + std::to_string(form));
    }
    EXPECT_EQ(std::string(forms[1]["format"].GetString()), "Hexen");
    EXPECT_EQ(std::string(forms[2]["format"].GetString()), "UDMF");
    for (int form = 1; form < 3; ++form) {
        for (const char* array : {"vertexes", "sidedefs", "sectors"})
            EXPECT_TRUE(forms[form][array] == forms[0][array]) << array << " of form " << form;
        EXPECT_TRUE(forms[form]["stats"] == forms[0]["stats"]) << form;
        EXPECT_TRUE(forms[form]["problems"] == forms[0]["problems"]) << form;
        ASSERT_EQ(forms[form]["linedefs"].Size(), forms[0]["linedefs"].Size());
        for (rapidjson::SizeType i = 0; i < forms[0]["linedefs"].Size(); ++i) {
            const rapidjson::Value& doom = forms[0]["linedefs"][i];
            const rapidjson::Value& other = forms[form]["linedefs"][i];
            for (const char* key : {"v1", "v2", "flags", "special", "front", "back"})
                EXPECT_TRUE(doom[key] == other[key]) << key << " of linedef " << i << " in form " << form;
            EXPECT_FALSE(other.HasMember("tag"));
            // The tag: Hexen's first argument, the TEXTMAP line's id.
            EXPECT_EQ(form == 1 ? other["args"][0].GetInt() : other["id"].GetInt(), doom["tag"].GetInt());
        }
        ASSERT_EQ(forms[form]["things"].Size(), forms[0]["things"].Size());
        for (rapidjson::SizeType i = 0; i < forms[0]["things"].Size(); ++i) {
            const rapidjson::Value& doom = forms[0]["things"][i];
            const rapidjson::Value& other = forms[form]["things"][i];
            for (const char* key : {"x", "y", "angle", "type", "name", "class"})
                EXPECT_TRUE(doom[key] == other[key]) << key << " of thing " << i << " in form " << form;
            for (const char* key : {"tid", "z", "special", "args"}) EXPECT_TRUE(other.HasMember(key)) << key;
        }
    }
    // The UDMF things' flags are the DOOM bits of their keys.
    for (rapidjson::SizeType i = 0; i < forms[0]["things"].Size(); ++i)
        EXPECT_EQ(forms[2]["things"][i]["flags"].GetInt() & 0x1F, forms[0]["things"][i]["flags"].GetInt() & 0x1F) << i;
}

// A level with one fault of each kind, in the three formats: the same problems, in
// the order of their kinds.
TEST_F(LevelJsonTest, PlantedFaultsAreFound) {
    wadbuild::Level level;
    // Vertexes 3 and 4 stand on one point.
    for (const auto& [x, y] : {std::pair{0, 0}, {64, 0}, {64, 64}, {0, 64}, {0, 64}}) wadbuild::AddVertex(level.Vertexes, x, y);
    // Sector 0 the square 0-1-2-3; sector 1 has one line only, 0-2; sidedef 6 names sector 7.
    for (int s = 0; s < 7; ++s) wadbuild::AddSidedef(level.Sidedefs, 0, 0, "-", "-", "STARTAN3", s < 4 ? 0 : s < 6 ? 1 : 7);
    wadbuild::AddLinedef(level.Linedefs, 0, 1, 1, 0, 0, 0, -1);
    wadbuild::AddLinedef(level.Linedefs, 1, 2, 1, 0, 0, 1, -1);
    wadbuild::AddLinedef(level.Linedefs, 2, 3, 1, 0, 0, 2, -1);
    wadbuild::AddLinedef(level.Linedefs, 3, 0, 1, 0, 0, 3, -1);
    wadbuild::AddLinedef(level.Linedefs, 0, 2, 4, 0, 0, 4, 99);   // back sidedef past the table
    wadbuild::AddLinedef(level.Linedefs, 2, 9, 1, 0, 0, 5, -1);   // vertex 9 past the table
    wadbuild::AddLinedef(level.Linedefs, 3, 4, 1, 0, 0, -1, -1);  // no front sidedef; no length
    for (int s = 0; s < 2; ++s) wadbuild::AddSector(level.Sectors, 0, 128, "FLOOR4_8", "CEIL3_5", 160, 0, 0);
    wadbuild::AddThing(level.Things, 32, 32, 0, 3001, 7);  // an imp, and no player start
    using Row = std::tuple<std::string, std::string, int>;
    const std::vector<Row> expected = {
        {"vertex-missing", "linedef", 5}, {"sidedef-missing", "linedef", 4}, {"sidedef-missing", "linedef", 6},
        {"sector-missing", "sidedef", 6}, {"zero-length", "linedef", 6},     {"unclosed-sector", "sector", 1},
        {"no-player-start", "", -1},
    };
    for (int form = 0; form < 3; ++form) {
        ASSERT_TRUE(wadbuild::WriteFile("faults.wad", WadOf(level, form)));
        const rapidjson::Document d = RunLevel("faults.wad", "E1M1");
        std::vector<Row> found;
        for (const rapidjson::Value& p : d["problems"].GetArray()) {
            EXPECT_TRUE(p["text"].IsString());
            found.emplace_back(p["kind"].GetString(), p["element"].IsNull() ? "" : p["element"].GetString(),
                               p["index"].IsNull() ? -1 : p["index"].GetInt());
            EXPECT_EQ(p["element"].IsNull(), p["index"].IsNull());
        }
        EXPECT_EQ(found, expected) << "form " << form;
        if (form == 0) {
            EXPECT_EQ(std::string(d["problems"][0]["text"].GetString()), "linedef 5 names vertex 9, past the 5 vertexes");
            EXPECT_EQ(std::string(d["problems"][1]["text"].GetString()),
                      "linedef 4 names back sidedef 99, past the 7 sidedefs");
            EXPECT_EQ(std::string(d["problems"][5]["text"].GetString()),
                      "sector 1 does not close: vertex 0 ends an odd number of its boundary lines");
        }
    }
}

// A UDMF level with a spoiled sector block and a spoiled sidedef block: both are
// dropped, with the sidedef that names the sector and the lines whose front is
// dropped; a line whose back is dropped keeps its front alone. Every number the kept
// records give names a record of its table, in level.json as in map.png's tables.
TEST_F(LevelJsonTest, SpoiledSidedefAndSectorBlocksAreDroppedWithWhatNamesThem) {
    std::string text = "namespace = \"doom\";\n";
    for (const auto& [x, y] : {std::pair{0, 0}, {64, 0}, {64, 64}, {0, 64}, {128, 0}, {128, 64}})
        text += "vertex { x = " + std::to_string(x) + "; y = " + std::to_string(y) + "; }\n";
    const std::string flats = " texturefloor = \"FLOOR4_8\"; textureceiling = \"CEIL3_5\"; ";
    text += "sector { heightfloor = 0; heightceiling = 128;" + flats + "}\n";
    text += "sector { heightfloor = 8; heightceiling = 128 lightlevel = 100;" + flats + "}\n";  // spoiled
    text += "sector { heightfloor = 16; heightceiling = 128;" + flats + "}\n";
    // Sidedefs 0-3 in sector 0, 4 spoiled, 5 in the spoiled sector, 6-8 in sector 2.
    for (const int sector : {0, 0, 0, 0, -1, 1, 2, 2, 2})
        text += sector < 0 ? std::string("sidedef { sector 2; texturemiddle = \"STARTAN3\"; }\n")
                           : "sidedef { sector = " + std::to_string(sector) + "; texturemiddle = \"STARTAN3\"; }\n";
    for (const auto& [v1, v2, front, back] : {std::tuple{0, 1, 0, -1}, {1, 2, 1, 8}, {2, 3, 2, -1}, {3, 0, 3, -1},
                                              {1, 4, 4, -1}, {4, 5, 6, 5}, {5, 2, 7, -1}, {0, 4, 5, -1}})
        text += "linedef { v1 = " + std::to_string(v1) + "; v2 = " + std::to_string(v2) + "; sidefront = " +
                std::to_string(front) + "; sideback = " + std::to_string(back) + "; }\n";
    text += "thing { x = 32; y = 32; type = 1; }\n";
    wadbuild::Wad wad;
    wadbuild::AddTextmapLevel(wad, "E1M1", text);
    ASSERT_TRUE(wadbuild::WriteFile("spoiled.wad", wadbuild::Build(wad)));
    ::setenv("LUMPLOOK_WAD", "spoiled.wad", 1);
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Err, "dump/textmap.txt: line 9 is not in the UDMF grammar: the picture leaves out what it spoils\n");
    const rapidjson::Document d = Parse(Dump("level.json"));

    std::vector<int> floors, sides;
    for (const rapidjson::Value& s : d["sectors"].GetArray()) floors.push_back(s["floor"].GetInt());
    for (const rapidjson::Value& s : d["sidedefs"].GetArray()) sides.push_back(s["sector"].GetInt());
    EXPECT_EQ(floors, (std::vector<int>{0, 16}));
    EXPECT_EQ(sides, (std::vector<int>{0, 0, 0, 0, 1, 1, 1}));
    std::vector<std::tuple<int, int, int, int>> lines;
    for (const rapidjson::Value& l : d["linedefs"].GetArray())
        lines.emplace_back(l["v1"].GetInt(), l["v2"].GetInt(), l["front"].GetInt(), l["back"].GetInt());
    const std::vector<std::tuple<int, int, int, int>> expected = {{0, 1, 0, -1}, {1, 2, 1, 6}, {2, 3, 2, -1},
                                                                   {3, 0, 3, -1}, {4, 5, 4, -1}, {5, 2, 5, -1}};
    EXPECT_EQ(lines, expected);
    for (const rapidjson::Value& p : d["problems"].GetArray())
        EXPECT_EQ(std::string(p["kind"].GetString()).find("-missing"), std::string::npos) << p["text"].GetString();

    // map.png's tables: the same sides, each naming a sector of the table.
    const leveldump::LevelDrawing& drawing = leveldump::Drawing;
    ASSERT_EQ(drawing.LinedefCount, expected.size());
    ASSERT_EQ(drawing.SideCount, sides.size());
    ASSERT_EQ(drawing.SectorCount, floors.size());
    for (std::uint32_t i = 0; i < drawing.LinedefCount; ++i) {
        EXPECT_EQ(drawing.Linedefs[i].Front, std::get<2>(expected[i])) << "linedef " << i;
        EXPECT_EQ(drawing.Linedefs[i].Back, std::get<3>(expected[i])) << "linedef " << i;
    }
    for (std::uint32_t i = 0; i < drawing.SideCount; ++i) EXPECT_EQ(drawing.Sides[i].Sector, sides[i]) << "side " << i;
    EXPECT_EQ(drawing.Sectors[1].FloorHeight, 16);
}

// A UDMF sidedef whose sector is negative, or not given at all (the key is required),
// names no sector, as a linedef without v2 names no vertex: level.json lists each, in
// words that say so (and sector 0, left with two of its four lines, as open), and
// map.png's tables give the side no sector, where both once took sector 0.
TEST_F(LevelJsonTest, AUdmfSidedefWithoutASectorNamesNone) {
    std::string text = "namespace = \"doom\";\n";
    for (const auto& [x, y] : {std::pair{0, 0}, {64, 0}, {64, 64}, {0, 64}})
        text += "vertex { x = " + std::to_string(x) + "; y = " + std::to_string(y) + "; }\n";
    text += "sector { heightceiling = 128; texturefloor = \"FLOOR4_8\"; textureceiling = \"CEIL3_5\"; }\n";
    for (const char* sector : {"sector = 0;", "sector = -1;", "", "sector = 0;"})
        text += std::string("sidedef { ") + sector + " texturemiddle = \"STARTAN3\"; }\n";
    for (int i = 0; i < 4; ++i)
        text += "linedef { v1 = " + std::to_string(i) + "; v2 = " + std::to_string((i + 1) % 4) +
                "; sidefront = " + std::to_string(i) + "; }\n";
    text += "linedef { v1 = 0; sidefront = 0; }\n";  // no v2: no vertex
    text += "thing { x = 32; y = 32; type = 1; }\n";
    wadbuild::Wad wad;
    wadbuild::AddTextmapLevel(wad, "E1M1", text);
    ASSERT_TRUE(wadbuild::WriteFile("nosector.wad", wadbuild::Build(wad)));
    const rapidjson::Document d = RunLevel("nosector.wad", "E1M1");
    std::vector<std::tuple<std::string, std::string, int>> found;
    for (const rapidjson::Value& p : d["problems"].GetArray())
        found.emplace_back(p["kind"].GetString(), p["element"].GetString(), p["index"].GetInt());
    ASSERT_EQ(d["problems"].Size(), 4u);
    EXPECT_EQ(std::string(d["problems"][0]["text"].GetString()),
              "linedef 4 names no vertex: its v1 or v2 is missing or negative");
    EXPECT_EQ(std::string(d["problems"][2]["text"].GetString()),
              "sidedef 2 names no sector: its sector is missing or negative");
    const std::vector<std::tuple<std::string, std::string, int>> expected = {{"vertex-missing", "linedef", 4},
                                                                            {"sector-missing", "sidedef", 1},
                                                                            {"sector-missing", "sidedef", 2},
                                                                            {"unclosed-sector", "sector", 0}};
    EXPECT_EQ(found, expected);
    const leveldump::LevelDrawing& drawing = leveldump::Drawing;
    ASSERT_EQ(drawing.SideCount, 4u);
    for (std::uint32_t i = 0; i < drawing.SideCount; ++i)
        EXPECT_EQ(drawing.Sides[i].Sector, i == 1 || i == 2 ? -1 : 0) << "side " << i;
}

// Names with bytes past 127, quotes and "</script>": the JSON's text has each byte past
// 127 as the character of its value, and the page's script element holds no "<" at all
// (so it cannot be closed early), each written \u003c.
TEST_F(LevelJsonTest, NamesOfAnyBytesStayText) {
    wadbuild::Level level = wadbuild::SampleLevel();
    // The first sector's floor name: bytes 0xE9 and 0x80, a quote, a "<"; in the text
    // form a long hostile name.
    const std::string floorName = "\xE9\x80\"</a>\\";
    std::copy(floorName.begin(), floorName.end(), level.Sectors.begin() + 4);
    ASSERT_TRUE(wadbuild::WriteFile("names.wad", WadOf(level, 0)));
    const rapidjson::Document d = RunLevel("names.wad", "E1M1");
    EXPECT_EQ(std::string(d["sectors"][0]["floorflat"].GetString()), "\u00E9\u0080\"</a>\\");
    const std::string page = Dump("overview.html");
    const std::size_t data = page.find("<script id=\"level\"");
    ASSERT_NE(data, std::string::npos);
    const std::size_t start = page.find('>', data) + 1, end = page.find("</script>", start);
    EXPECT_EQ(page.substr(start, end - start).find('<'), std::string::npos);
    EXPECT_NE(page.substr(start, end - start).find("\\u003c/a>"), std::string::npos);

    std::string textmap = wadbuild::TextmapOf(wadbuild::SampleLevel());
    const std::size_t flat = textmap.find("texturefloor");
    ASSERT_NE(flat, std::string::npos);
    textmap.replace(flat, textmap.find(';', flat) - flat,
                    "texturefloor = \"</script><img id=pwned src=x>\\\"\xFF" + std::string(300, 'L') + "\"");
    wadbuild::Wad wad;
    wadbuild::AddTextmapLevel(wad, "E1M1", textmap);
    ASSERT_TRUE(wadbuild::WriteFile("udmf.wad", wadbuild::Build(wad)));
    const rapidjson::Document u = RunLevel("udmf.wad", "E1M1");
    const std::string name = u["sectors"][0]["floorflat"].GetString();
    // The escape's backslash is gone; the name is cut at its 255th byte.
    EXPECT_EQ(name, "</script><img id=pwned src=x>\"\u00FF" + std::string(255 - 31, 'L'));
    const std::string hostile = Dump("overview.html");
    EXPECT_EQ(hostile.find("<img id=pwned"), std::string::npos);
}

// A failed write of level.json: reported, removed, status 4; the page is still written.
TEST_F(LevelJsonTest, AFailedWriteRemovesTheFile) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", wadbuild::SampleLevel());
    PutWad(wadbuild::Build(wad));
    // Writes: the ten dumps one each, the SVG's, then level.json's.
    platform::FailNextFileOperation(platform::FileOperation::Write, platform::ErrorDiskWrite, 11);
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Err, std::string("dump/level.json: ") + platform::ErrorText(platform::ErrorDiskWrite) + "\n");
    EXPECT_FALSE(DumpExists("level.json"));
    EXPECT_TRUE(DumpExists("overview.svg"));
    EXPECT_TRUE(DumpExists("overview.html"));
}

}  // namespace
}  // namespace lumplooktest
