// SPDX-License-Identifier: GPL-2.0-or-later
// The level formats beside DOOM's: Hexen-format levels (BEHAVIOR), text-format levels
// (TEXTMAP), extended and compressed nodes. The real cases are freedoom1's E1M1 as
// the WAD builder writes it in the other formats, and as zdbsp builds its nodes.
#include <cstdarg>
#include <cstdlib>
#include <map>

#include "drawing.h"
#include "levelformat.h"
#include "lumplook_fixture.h"
#include "textlevel.h"

namespace lumplooktest {
namespace {

const char* const FreedoomWad = "/usr/share/games/doom/freedoom1.wad";

// printf of one line, each \n of the format ending it in CR LF.
std::string Printed(const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    const int length = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    std::string line(text, static_cast<std::size_t>(length));
    if (!line.empty() && line.back() == '\n') line.insert(line.size() - 1, "\r");
    return line;
}

wadbuild::Bytes BytesOf(const std::string& path) {
    const std::string text = ReadWhole(path);
    return wadbuild::Bytes(text.begin(), text.end());
}

int S16(const wadbuild::Bytes& b, std::size_t at) { return wadbuild::Word16At(b, at); }
int U16(const wadbuild::Bytes& b, std::size_t at) { return wadbuild::Word16At(b, at) & 0xFFFF; }

// things.lev and linedefs.lev of a Hexen-format level, made with printf from the
// records' bytes.
std::string HexenThingsText(const wadbuild::Bytes& things) {
    std::string text =
        "TID=thing ID for the scripts\r\nZ=height above the floor\r\nOPT=OPTION\r\nSPCL=SPECIAL\r\n"
        "ARGS=the five arguments of the special\r\n";
    for (std::size_t i = 0; (i + 1) * 20 <= things.size(); ++i) {
        const std::size_t r = 20 * i;
        text += Printed("%05d:  TID:%5d  X:%5d  Y:%5d  Z:%4d  ANGLE:%3d  TYPE:%4d  OPT:%4d  SPCL:%3d  ARGS:%3d,%3d,%3d,%3d,%3d \n",
                        static_cast<int>(i), S16(things, r), S16(things, r + 2), S16(things, r + 4), S16(things, r + 6),
                        S16(things, r + 8), S16(things, r + 10), S16(things, r + 12), things[r + 14], things[r + 15],
                        things[r + 16], things[r + 17], things[r + 18], things[r + 19]);
    }
    return text;
}

std::string HexenLinedefsText(const wadbuild::Bytes& lines) {
    std::string text =
        "SPCL=SPECIAL\r\nARGS=the five arguments of the special\r\nPSDB=Pointer to sidedef for the bottom\r\n"
        "PSDT=Pointer to sidedef for the TOP\r\n";
    for (std::size_t i = 0; (i + 1) * 16 <= lines.size(); ++i) {
        const std::size_t r = 16 * i;
        text += Printed("%05d:\t A:%4d B:%4d FLAGS:%2X SPCL:%3d ARGS:%3d,%3d,%3d,%3d,%3d PSDB:%4d PSDT:%4d \n",
                        static_cast<int>(i), S16(lines, r), S16(lines, r + 2), U16(lines, r + 4), lines[r + 6],
                        lines[r + 7], lines[r + 8], lines[r + 9], lines[r + 10], lines[r + 11], S16(lines, r + 12),
                        S16(lines, r + 14));
    }
    return text;
}

// overview.svg with each thing's options taken out of its title.
std::string WithoutOptions(std::string svg) {
    for (std::size_t at = svg.find(", options "); at != std::string::npos; at = svg.find(", options ", at)) {
        const std::size_t end = svg.find(',', at + 2);
        svg.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    return svg;
}

class LevelFormatsTest : public LumplookTest {
protected:
    // Runs LUMPLOOK on level of the WAD bytes (as DOOM1.WAD); the files of dump/ after it.
    std::map<std::string, std::string> DumpOf(const wadbuild::Bytes& wad, const std::string& level,
                                              RunResult* result = nullptr) {
        PutWad(wad);
        const RunResult r = Run({level});
        EXPECT_EQ(r.Status, 0);
        if (result != nullptr) *result = r;
        std::map<std::string, std::string> files;
        for (const fs::directory_entry& entry : fs::directory_iterator("dump"))
            files[entry.path().filename().string()] = ReadWhole(entry.path().string());
        return files;
    }

    static wadbuild::Level FreedoomE1M1() {
        wadbuild::Level level;
        EXPECT_TRUE(wadbuild::ReadLevel(BytesOf(FreedoomWad), "E1M1", level));
        return level;
    }
    static wadbuild::Bytes WadOf(const wadbuild::Level& level) {
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", level);
        return wadbuild::Build(wad);
    }
};

// A small Hexen level whose records reach the fields' edges: TIDs and heights
// negative, every byte field at 255, all flag bits, no second sidedef.
TEST_F(LevelFormatsTest, HexenRecordsPrintTheirFieldsAtTheEdges) {
    wadbuild::Level level;
    wadbuild::AddVertex(level.Vertexes, -700, -300);
    wadbuild::AddVertex(level.Vertexes, 700, 300);
    wadbuild::AddHexenThing(level.Things, -1, -32768, 32767, -24, 359, 9001, 0xFFFF, 255, {255, 0, 1, 128, 254});
    wadbuild::AddHexenThing(level.Things, 32767, 5, -5, 0, 0, 1, 0x7E7, 0, {0, 0, 0, 0, 0});
    wadbuild::AddHexenLinedef(level.Linedefs, 0, 1, 0xFFFF, 255, {255, 1, 2, 3, 4}, 0, -1);
    wadbuild::AddHexenLinedef(level.Linedefs, 1, 0, 0x0C05, 80, {1, 0, 0, 0, 0}, 12345, 7);
    wadbuild::Wad wad;
    wadbuild::AddHexenLevel(wad, "E1M1", level);
    auto files = DumpOf(wadbuild::Build(wad), "E1M1");
    EXPECT_EQ(files["things.lev"], HexenThingsText(level.Things));
    EXPECT_EQ(files["linedefs.lev"], HexenLinedefsText(level.Linedefs));
    EXPECT_EQ(files["linedefs.lev"].substr(files["linedefs.lev"].find("00000:")),
              "00000:\t A:   0 B:   1 FLAGS:FFFF SPCL:255 ARGS:255,  1,  2,  3,  4 PSDB:   0 PSDT:  -1 \r\n"
              "00001:\t A:   1 B:   0 FLAGS:C05 SPCL: 80 ARGS:  1,  0,  0,  0,  0 PSDB:12345 PSDT:   7 \r\n");
    EXPECT_EQ(CountOf(leveldump::LevelLump::Things), 2u);
    EXPECT_EQ(leveldump::Drawing.LinedefCount, 2u);
    EXPECT_EQ(leveldump::Drawing.Linedefs[1].Flags, 0x0C05u);
    EXPECT_EQ(leveldump::Drawing.Things[0].Type, 9001);
}

// A level whose lumps after BLOCKMAP are another level's is no Hexen level, and
// neither is one with a BEHAVIOR lump somewhere past its own lumps.
TEST_F(LevelFormatsTest, OnlyABehaviorLumpAmongTheLevelsLumpsMakesAHexenLevel) {
    wadbuild::Level level;
    wadbuild::AddThing(level.Things, 1, 2, 3, 4, 5);
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", level);
    wad.Lumps.push_back(wadbuild::MakeLump("PLAYPAL"));
    wad.Lumps.push_back(wadbuild::MakeLump("BEHAVIOR", wadbuild::EmptyBehavior()));
    auto files = DumpOf(wadbuild::Build(wad), "E1M1");
    EXPECT_EQ(files["things.lev"], "OPT=OPTION\r\n00000:  X:    1  Y:    2  ANGLE:  3  TYPE:   4  OPT:  5 \r\n");
}

TEST_F(LevelFormatsTest, FreedoomE1M1AsAHexenLevelDumpsItsRecordsAndDrawsTheSamePicture) {
    if (!fs::exists(FreedoomWad)) GTEST_SKIP() << "freedoom is not installed";
    const wadbuild::Level doom = FreedoomE1M1();
    const auto doomFiles = DumpOf(WadOf(doom), "E1M1");
    const wadbuild::Level hexen = wadbuild::HexenLevel(doom);
    wadbuild::Wad wad;
    wadbuild::AddHexenLevel(wad, "E1M1", hexen);
    RunResult r;
    auto files = DumpOf(wadbuild::Build(wad), "E1M1", &r);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(files["things.lev"], HexenThingsText(hexen.Things));
    EXPECT_EQ(files["linedefs.lev"], HexenLinedefsText(hexen.Linedefs));
    for (const char* same : {"sidedefs.lev", "vertexes.lev", "segs.lev", "ssector.lev", "nodes.lev", "sectors.lev",
                             "reject.lev", "blockm.lev", "overview.png"})
        EXPECT_TRUE(files[same] == doomFiles.at(same)) << same << " differs from the DOOM-format level's";
    // The vector picture too, but for the things' options, which are Hexen's bits here.
    EXPECT_EQ(WithoutOptions(files["overview.svg"]), WithoutOptions(doomFiles.at("overview.svg")));
    EXPECT_NE(files["overview.svg"].find("<line"), std::string::npos);
}

TEST_F(LevelFormatsTest, FreedoomE1M1AsATextmapWritesItAndDrawsTheSamePicture) {
    if (!fs::exists(FreedoomWad)) GTEST_SKIP() << "freedoom is not installed";
    const wadbuild::Level doom = FreedoomE1M1();
    const auto doomFiles = DumpOf(WadOf(doom), "E1M1");  // its ten .lev files stay in dump/ for the next run
    const std::string textmap = wadbuild::TextmapOf(doom);
    wadbuild::Wad wad;
    wadbuild::AddTextmapLevel(wad, "E1M1", textmap);
    RunResult r;
    auto files = DumpOf(wadbuild::Build(wad), "E1M1", &r);
    EXPECT_EQ(r.Out, OpeningLines() + leveldump::CreditLine +
                         "DOOM1.WAD:E1M1\n"
                         "The level is in the text format (UDMF): dump/textmap.txt holds its TEXTMAP\n"
                         "Making Directory DUMP\nDump written!\n");
    EXPECT_EQ(r.Err, "");
    EXPECT_TRUE(files["textmap.txt"] == textmap) << "textmap.txt is not the TEXTMAP lump";
    EXPECT_TRUE(files["overview.png"] == doomFiles.at("overview.png")) << "the picture differs from the DOOM level's";
    EXPECT_TRUE(files["overview.svg"] == doomFiles.at("overview.svg")) << "overview.svg differs from the DOOM level's";
    for (const std::string& name : DumpNames()) EXPECT_EQ(files.count(name), 0u) << name << " is left from the run before";
    EXPECT_EQ(leveldump::Drawing.LinedefCount, doom.Linedefs.size() / 14);
    EXPECT_EQ(leveldump::Drawing.ThingCount, doom.Things.size() / 10);

    // A DOOM-format level's run after it leaves no textmap.txt behind.
    auto again = DumpOf(WadOf(doom), "E1M1");
    EXPECT_EQ(again.count("textmap.txt"), 0u);
    EXPECT_TRUE(again["things.lev"] == doomFiles.at("things.lev"));
}

// A TEXTMAP with a fault and a cut says so on the error stream and draws what it holds.
TEST_F(LevelFormatsTest, ABrokenTextmapIsWrittenAsItIsAndReported) {
    const std::string textmap =
        "namespace = \"doom\";\nvertex { x = 0; y = 0; }\nvertex { x = 1000; y = 800; }\n"
        "linedef { v1 = 0; v2 = 1; blocking = true; twosided = true; }\nthing { x = 500 y = 400; type = 1; }\n"
        "thing { x = 100; y = 100; type = 44; }\nlinedef { v1 = 1; v2 = ";
    wadbuild::Wad wad;
    wadbuild::AddTextmapLevel(wad, "E1M1", textmap);
    RunResult r;
    auto files = DumpOf(wadbuild::Build(wad), "E1M1", &r);
    EXPECT_EQ(files["textmap.txt"], textmap);
    EXPECT_EQ(r.Err,
              "dump/textmap.txt: line 5 is not in the UDMF grammar: the picture leaves out what it spoils\n"
              "dump/textmap.txt: the text ends inside a block, a string or a comment: the picture leaves it out\n");
    ASSERT_EQ(leveldump::Drawing.LinedefCount, 1u);
    EXPECT_EQ(leveldump::Drawing.Linedefs[0].Flags, 5u);
    ASSERT_EQ(leveldump::Drawing.ThingCount, 1u);  // "x = 500 y = 400" spoils its thing
    EXPECT_EQ(leveldump::Drawing.Things[0].Type, 44);
}

// A TEXTMAP lump of 300 MiB (a hole of the file, zeros: blanks to the parse) is read,
// written and parsed up to the limit; textmap.txt ends with a comment line saying so,
// and no cut is said of a textmap.txt the break removed.
TEST_F(LevelFormatsTest, ATextmapPastTheLimitIsCutWithACommentLine) {
    wadbuild::Wad wad;
    wadbuild::AddTextmapLevel(wad, "E1M1", "");
    wadbuild::Bytes bytes = wadbuild::Build(wad);
    const std::int64_t size = std::int64_t{300} << 20;
    wadbuild::Lump& lump = wad.Lumps[1];
    lump.OverrideOffset = true;
    lump.Offset = static_cast<std::int64_t>(bytes.size());
    lump.OverrideSize = true;
    lump.Size = size;
    bytes = wadbuild::Build(wad);
    ASSERT_TRUE(wadbuild::WriteSparseFile("DOOM1.WAD", bytes, bytes.size() + static_cast<std::uint64_t>(size)));
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 0);
    const std::string cut = "Cut after 268435456 bytes: the lump holds 314572800, more than any real level";
    EXPECT_EQ(r.Err, "dump/textmap.txt: " + cut + "\n");
    const std::string text = Dump("textmap.txt");
    EXPECT_EQ(text.size(), leveldump::TextmapLimit + 5 + cut.size() + 2);
    EXPECT_LE(text.size(), leveldump::TextmapFileBound);
    EXPECT_EQ(text.substr(leveldump::TextmapLimit), "\r\n// " + cut + "\r\n");
    EXPECT_EQ(text.find_first_not_of('\0'), leveldump::TextmapLimit);

    // A break while it is written (some 5 MB in): the cut file is removed, and nothing
    // is said of its cut.
    platform::RaiseBreakAtCheckForTests(20);
    const RunResult broken = Run({"E1M1"});
    platform::RaiseBreakAtCheckForTests(0);
    EXPECT_EQ(broken.Status, 255);
    EXPECT_EQ(broken.Err, "");
    EXPECT_FALSE(DumpExists("textmap.txt"));
    EXPECT_FALSE(DumpExists("overview.png"));
}

TEST_F(LevelFormatsTest, NoMemoryForTheTextmapStopsTheRun) {
    wadbuild::Wad wad;
    wadbuild::AddTextmapLevel(wad, "E1M1", "vertex { x = 1; y = 1; }");
    PutWad(wadbuild::Build(wad));
    platform::FailNextAllocation(0);
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_NE(r.Out.find("Fatal Error:Out of Memory\nPress any key to exit\n"), std::string::npos) << r.Out;
}

// zdbsp's node forms of freedoom1's E1M1: extended (-X), compressed (-z), extended with
// GL nodes (-g -X), GL nodes only, compressed (-x -z), and GL nodes beside normal
// nodes (-g), which LUMPLOOK dumps as normal nodes.
struct NodeBuild {
    const char* Options;
    const char* Line;  // nodes.lev, segs.lev and ssector.lev; nullptr: DOOM node records
};
const NodeBuild NodeBuilds[] = {
    {"-X", "NODES holds extended nodes (XNOD); the segs, subsectors and nodes are not decoded\r\n"},
    {"-z", "NODES holds compressed extended nodes (ZNOD); the segs, subsectors and nodes are not decoded\r\n"},
    {"-g -X",
     "NODES holds extended nodes (XNOD), SSECTORS extended GL nodes (XGLN); the segs, subsectors and nodes are not "
     "decoded\r\n"},
    {"-x -z",
     "NODES holds no extended nodes, SSECTORS compressed extended GL nodes (ZGLN); the segs, subsectors and nodes "
     "are not decoded\r\n"},
    {"-g", nullptr},
};

TEST_F(LevelFormatsTest, ZdbspNodeFormsOfFreedoomE1M1) {
    if (!fs::exists(FreedoomWad)) GTEST_SKIP() << "freedoom is not installed";
    if (std::system("command -v zdbsp >/dev/null 2>&1") != 0) GTEST_SKIP() << "zdbsp is not installed";
    const wadbuild::Level original = FreedoomE1M1();
    const auto originalFiles = DumpOf(WadOf(original), "E1M1");
    for (const NodeBuild& build : NodeBuilds) {
        SCOPED_TRACE(build.Options);
        const std::string command = std::string("zdbsp -t ") + build.Options + " -m E1M1 -o built.wad " + FreedoomWad +
                                    " >zdbsp.log 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << ReadWhole("zdbsp.log");
        const wadbuild::Bytes builtWad = BytesOf("built.wad");
        wadbuild::Level built;
        ASSERT_TRUE(wadbuild::ReadLevel(builtWad, "E1M1", built));
        RunResult r;
        auto files = DumpOf(builtWad, "E1M1", &r);
        EXPECT_EQ(r.Out, FoundLines("E1M1"));
        EXPECT_EQ(r.Err, "");
        if (build.Line != nullptr) {
            for (const char* node : {"segs.lev", "ssector.lev", "nodes.lev"}) EXPECT_EQ(files[node], build.Line) << node;
        } else {
            EXPECT_EQ(files["nodes.lev"].substr(0, 38), "NODES are still pretty much a mystery\r");
            EXPECT_EQ(files["ssector.lev"].substr(0, 6), "00000:");
        }
        // zdbsp keeps the things, sidedefs, sectors and reject; it numbers the vertexes
        // anew (and puts the splits' vertexes in its nodes) and builds the blockmap
        // anew. The other seven files are those of its lumps with the original level's
        // DOOM nodes, and the picture is that level's.
        for (const char* same : {"things.lev", "sidedefs.lev", "sectors.lev", "reject.lev"})
            EXPECT_TRUE(files[same] == originalFiles.at(same)) << same << " differs from the original level's";
        wadbuild::Level withDoomNodes = built;
        withDoomNodes.Segs = original.Segs;
        withDoomNodes.Subsectors = original.Subsectors;
        withDoomNodes.Nodes = original.Nodes;
        const auto reference = DumpOf(WadOf(withDoomNodes), "E1M1");
        for (const char* same : {"things.lev", "linedefs.lev", "sidedefs.lev", "vertexes.lev", "sectors.lev",
                                 "reject.lev", "blockm.lev", "overview.png", "overview.svg"})
            EXPECT_TRUE(files[same] == reference.at(same)) << same << " differs from the level's with DOOM nodes";
        fs::remove_all("dump");
    }
}

}  // namespace
}  // namespace lumplooktest
