// SPDX-License-Identifier: GPL-2.0-or-later
// The TEXTMAP parse: the grammar's forms in a table of texts and the records each
// gives, the room the caller gives, the line of the first error.
#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

#include "textmap.h"

namespace {

using leveldump::NoVertex;
using leveldump::DrawLinedef;
using leveldump::DrawThing;
using leveldump::DrawVertex;

// A parse with room for 16 records of each kind.
struct Parsed {
    // Sixteen is both the size of each vector and the room ParseText hands to the parse. The table
    // holds just a pointer and a number, so the two must change together or records would be
    // written past the end.
    std::vector<DrawVertex> Vertexes = std::vector<DrawVertex>(16);
    std::vector<DrawLinedef> Linedefs = std::vector<DrawLinedef>(16);
    std::vector<DrawThing> Things = std::vector<DrawThing>(16);
    leveldump::TextmapParse Parse{};
};

// Returning p by value is sound although its tables point into its own vectors: the return is
// elided or moved, and a moved vector keeps its heap buffer, so the pointers stay good. A plain
// copy of a Parsed would leave the copy's tables pointing at the first object's buffers.
Parsed ParseText(const std::string& text) {
    Parsed p;
    p.Parse.Vertexes = {p.Vertexes.data(), 16, 0, 0, 0};
    p.Parse.Linedefs = {p.Linedefs.data(), 16, 0, 0, 0};
    p.Parse.Things = {p.Things.data(), 16, 0, 0, 0};
    leveldump::ParseTextmap(text, p.Parse);
    // Shrinking to Count takes away the unused default records, so Show can loop over whole
    // vectors. It must come after the parse, which sets Count, and it never reallocates because
    // Count stays within the room given.
    p.Vertexes.resize(p.Parse.Vertexes.Count);
    p.Linedefs.resize(p.Parse.Linedefs.Count);
    p.Things.resize(p.Parse.Things.Count);
    return p;
}

// The records in short: v(x,y) l(v1,v2,flags) t(x,y,type), "-" for NoVertex; with
// details also l(...:special,tag,front,back) and t(...:angle,options).
std::string Show(const Parsed& p, bool details = false) {
    // The parameter is 64 bits wide so that one helper prints signed and unsigned fields alike,
    // without -1 turning into a large number.
    auto n = [](std::int64_t v) { return std::to_string(v); };
    std::string s;
    // Output is grouped by kind, not in the text's order: first vertexes, then linedefs, then
    // things. An expected string must follow that grouping even where the text mixes its blocks.
    for (const DrawVertex& v : p.Vertexes) s += "v(" + n(v.X) + "," + n(v.Y) + ")";
    for (const DrawLinedef& l : p.Linedefs) {
        // The dash covers a missing key, a negative number, a value that is no number and one too
        // large to hold. A number past the vertex table is still printed as a number, so digits
        // here don't promise that the vertex exists.
        s += "l(" + (l.V1 == NoVertex ? std::string("-") : n(l.V1)) + "," + (l.V2 == NoVertex ? std::string("-") : n(l.V2)) +
             "," + n(l.Flags);
        if (details) {
            s += ':';  // then appends: GCC 12 warns (-Wrestrict, a false alarm) on "literal" + std::string at -O3
            s += n(l.Special) + "," + n(l.Tag) + "," + n(l.Front) + "," + n(l.Back);
        }
        s += ")";
    }
    for (const DrawThing& t : p.Things) {
        s += "t(" + n(t.X) + "," + n(t.Y) + "," + n(t.Type);
        if (details) {
            s += ':';
            s += n(t.Angle) + "," + n(t.Options);
        }
        s += ")";
    }
    if (p.Parse.ErrorLine != 0) s += " error@" + std::to_string(p.Parse.ErrorLine);
    if (p.Parse.Cut) s += " cut";
    return s;
}

// What is the text printed when the row fails, so it should say which rule the row tests. Text is
// turned into a std::string up to its terminating zero.
struct Case {
    const char* What;
    const char* Text;
    const char* Records;  // as Show writes them
};

// Some expected values need working out. A leading zero makes an integer octal, so the long
// 00...0100 gives 64, and 123456789012345678901234567890e-26 is 1234.56..., cut to 1234. Nine flag
// keys set the bits 1 to 256, which add up to 511. In the linedef after it, secret is set and then
// cleared, while 1 and "true" in quotes are not the boolean true, so the result is 0. Coordinates
// clamp instead of wrapping: 1e9 becomes 32767 and -40000 becomes -32768.
const Case Cases[] = {
    {"a small level", "namespace = \"doom\";\nvertex { x = 0; y = 64; }\nvertex { x = 128.0; y = -64.000; }\n"
                      "linedef { v1 = 0; v2 = 1; sidefront = 0; blocking = true; }\n"
                      "thing { x = 32; y = 16; angle = 90; type = 3004; skill1 = true; }\n",
     "v(0,64)v(128,-64)l(0,1,1)t(32,16,3004)"},
    {"no blanks at all", "namespace=\"doom\";vertex{x=1;y=2;}linedef{v1=0;v2=0;twosided=true;}",
     "v(1,2)l(0,0,4)"},
    {"line comments", "// a level\nvertex { x = 1; // the x\n y = 2; }// end", "v(1,2)"},
    {"block comments, over lines and inside a block", "/* one\n two */ vertex { /* x = 9; */ x = 3; y /* here */ = 4; }",
     "v(3,4)"},
    {"comment marks inside a string", "thing { x = 1; y = 2; comment = \"// not /* a comment\"; type = 5; }",
     "t(1,2,5)"},
    {"strings with escapes", "thing { comment = \"a \\\"quoted\\\" } word; \\\\\"; type = 7; x = 1; y = 1; }",
     "t(1,1,7)"},
    {"decimal, signed, octal and hexadecimal integers",
     "vertex { x = +12; y = -0; } vertex { x = 010; y = 0x1F; } vertex { x = -0X10; y = 0; }",
     "v(12,0)v(8,31)v(-16,0)"},
    {"floats: point, exponent, truncated toward zero",
     "vertex { x = 1.5e2; y = -2.75; } vertex { x = 5.; y = .5E1; } vertex { x = 1e+3; y = 25e-1; }"
     "vertex { x = -0.999; y = 1234.5678; }",
     "v(150,-2)v(5,5)v(1000,2)v(0,1234)"},
    {"many digits", "vertex { x = 00000000000000000000000000000000100; y = 123456789012345678901234567890e-26; }",
     "v(64,1234)"},
    {"coordinates held to 16 bits, types to 32", "thing { x = 1e9; y = -40000; type = 99999999999; }",
     "t(32767,-32768,2147483647)"},
    {"missing fields take their defaults", "vertex { } linedef { } linedef { v2 = 3; } thing { }",
     "v(0,0)l(-,-,0)l(-,3,0)t(0,0,0)"},
    {"vertex numbers that name no vertex", "linedef { v1 = -1; v2 = 1.5; } linedef { v1 = \"2\"; v2 = foo; }",
     "l(-,1,0)l(-,-,0)"},
    {"every flag key, case ignored, false clears",
     "linedef { v1 = 0; v2 = 1; Blocking = true; BLOCKMONSTERS = TRUE; twosided = true; dontpegtop = true;"
     " dontpegbottom = true; secret = true; blocksound = true; dontdraw = true; mapped = true; }"
     "linedef { v1 = 0; v2 = 1; secret = true; secret = false; dontdraw = 1; blocking = \"true\"; }",
     "l(0,1,511)l(0,1,0)"},
    {"the last of a key twice counts", "vertex { x = 1; x = 2; y = 3; }", "v(2,3)"},
    {"unknown blocks and keys are skipped",
     "sector { heightfloor = 0; texturefloor = \"FLAT1\"; } sidedef { sector = 0; } fooblock { x = 5; y = 5; }"
     "vertex { x = 6; y = 7; zfloor = 8; user_thing = \"x\"; }",
     "v(6,7)"},
    {"block and key names with case ignored", "VERTEX { X = 1; Y = 2; } Thing { TYPE = 3; }", "v(1,2)t(0,0,3)"},
    {"a stray token between blocks", "vertex { x = 1; y = 1; }\n}\n42\nvertex { x = 2; y = 2; }",
     "v(1,1)v(2,2) error@2"},
    {"a broken assignment: the rest of it skipped, the block dropped",
     "vertex { x = 1; y 2; }\nvertex {\n x = = 3; y = 4; }\nvertex { x = 5; y = 6; }", "v(5,6) error@1"},
    {"a missing semicolon before the brace ends the block", "vertex { x = 1; y = 2 }\nvertex { x = 3; y = 4; }",
     "v(3,4) error@1"},
    {"a block with a grammar error is dropped with the linedefs that name its vertex; "
     "a number past the table (9) stays as the text gives it",
     "vertex { x = 0; y = 0; }\nvertex { x = 1000 y = 1000; }\nvertex { x = 5; y = -5; }\n"
     "linedef { v1 = 0; v2 = 1; }\nlinedef { v1 = 1; v2 = 2; }\nlinedef { v1 = 0; v2 = 2; }\n"
     "linedef { v1 = 2; v2 = 9; }\nlinedef { v1 = 0; v2 = 2; blocking = = true; }\n"
     "thing { x = 1; y = 1 type = 1; }\nthing { type = 2; }",
     "v(0,0)v(5,-5)l(0,1,0)l(1,9,0)t(0,0,2) error@2"},
    {"over-long hexadecimal and octal numbers clamp as decimal ones do",
     "vertex { x = 0x10000000000000000; y = -0x123456789ABCDEF0123; }"
     "vertex { x = 07777777777777777777777777; y = -1e999; } vertex { x = 99999999999999999999999; y = 0x7FFF; }"
     "linedef { v1 = 0x100000000000000000; v2 = 0; } thing { type = 0xFFFFFFFFFFFFFFFFFFFF; }",
     "v(32767,-32768)v(32767,-32768)v(32767,32767)l(-,0,0)t(0,0,2147483647)"},
    {"cut in the middle of a block", "vertex { x = 1; y = 2; }\nvertex { x = 3; y", "v(1,2) cut"},
    {"cut in the middle of a string", "vertex { x = 1; y = 2; }\nthing { comment = \"abc", "v(1,2) cut"},
    {"cut in the middle of a comment", "vertex { x = 1; y = 2; } /* the rest", "v(1,2) cut"},
    {"cut after the key", "vertex { x = 1; y = 2; } vertex { x", "v(1,2) cut"},
    {"empty text", "", ""},
};

// The fields beside those the picture needs, for the picture's titles.
const Case DetailCases[] = {
    {"a linedef's special, id and sides; defaults where missing",
     "linedef { v1 = 1; v2 = 2; special = 11; id = 7; sidefront = 4; sideback = 5; } linedef { v1 = 1; v2 = 2; }",
     "l(1,2,0:11,7,4,5)l(1,2,0:0,-1,-1,-1)"},
    {"a thing's angle and option keys",
     "thing { type = 1; angle = 270; skill1 = true; skill3 = true; single = true; } thing { skill4 = true; ambush = true; }"
     "thing { skill2 = true; skill5 = true; single = false; } thing { }",
     "t(0,0,1:270,3)t(0,0,0:0,28)t(0,0,0:0,21)t(0,0,0:0,16)"},
};

TEST(Textmap, GrammarCases) {
    // EXPECT lets the loop go on after a failing row, so one run reports every broken case. The
    // comparison is by content, since Show returns a std::string.
    for (const Case& c : Cases) EXPECT_EQ(Show(ParseText(c.Text)), c.Records) << c.What;
    // The options number is a sum of bits: skill1 or skill2 gives 1, skill3 gives 2, skill4 or
    // skill5 gives 4, ambush gives 8, and 16 is set unless single is true. So skill4 with ambush
    // gives 4 + 8 + 16 = 28, and an empty thing gives 16, not 0.
    for (const Case& c : DetailCases) EXPECT_EQ(Show(ParseText(c.Text), true), c.Records) << c.What;
}

TEST(Textmap, StoresUpToTheRoomAndCountsEveryBlock) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "vertex { x = " + std::to_string(i) + "; y = 0; } thing { type = 1; }";
    // Value-initialised tables have null pointers and no room. The parse must then store nothing
    // yet still count in Seen, which lets a caller measure a text before allocating for it.
    leveldump::TextmapParse counting{};
    leveldump::ParseTextmap(text, counting);  // no room: counts only
    EXPECT_EQ(counting.Vertexes.Count, 0u);
    EXPECT_EQ(counting.Vertexes.Seen, 40u);
    EXPECT_EQ(counting.Things.Seen, 40u);
    EXPECT_EQ(counting.Linedefs.Seen, 0u);

    // With 16 places for 40 blocks, Count stops at the room while Seen goes on to 40. The records
    // kept are the first ones in the text, so the last stored vertex has x = 15.
    const Parsed p = ParseText(text);
    EXPECT_EQ(p.Parse.Vertexes.Count, 16u);
    EXPECT_EQ(p.Parse.Vertexes.Seen, 40u);
    EXPECT_EQ(p.Vertexes.back().X, 15);
}

TEST(Textmap, TheErrorLineCountsFromOne) {
    EXPECT_EQ(ParseText("vertex { x = 1; y = 2; }\n\n\nvertex { = 4; }").Parse.ErrorLine, 4u);
    // An error on the very first line has to give 1, because 0 is how a clean parse is told apart.
    EXPECT_EQ(ParseText("{").Parse.ErrorLine, 1u);
}

}  // namespace

namespace {

// A parse with room for 16 records of each kind, level.json's records kept too (not
// copied: the parse's tables point into the vectors).
struct ParsedWithRecords {
    std::vector<leveldump::DataVertex> Vertexes = std::vector<leveldump::DataVertex>(16);
    std::vector<leveldump::DataLinedef> Linedefs = std::vector<leveldump::DataLinedef>(16);
    std::vector<leveldump::DataSidedef> Sidedefs = std::vector<leveldump::DataSidedef>(16);
    std::vector<leveldump::DataSector> Sectors = std::vector<leveldump::DataSector>(16);
    std::vector<leveldump::DataThing> Things = std::vector<leveldump::DataThing>(16);
    // Members are initialised in the order of declaration, so the five vectors must stay above
    // this one: their data() is read here. The inner braces are matched by position too, in the
    // order vertexes, linedefs, sidedefs, sectors, things.
    leveldump::TextRecordTables Records{{Vertexes.data(), 16, 0, 0, 0}, {Linedefs.data(), 16, 0, 0, 0},
                                        {Sidedefs.data(), 16, 0, 0, 0}, {Sectors.data(), 16, 0, 0, 0},
                                        {Things.data(), 16, 0, 0, 0}};
    // Unlike in ParseText, these vectors are never shrunk: they keep 16 entries, and readers must
    // stop at the Count in Drawn.Parse.
    Parsed Drawn;

    explicit ParsedWithRecords(const std::string& text) {
        // This has to be set before ParseTextmap runs, as it is what asks for the fuller records
        // beside the drawing's. It holds the address of a member of this same object.
        Drawn.Parse.Records = &Records;
        Drawn.Parse.Vertexes = {Drawn.Vertexes.data(), 16, 0, 0, 0};
        Drawn.Parse.Linedefs = {Drawn.Linedefs.data(), 16, 0, 0, 0};
        Drawn.Parse.Things = {Drawn.Things.data(), 16, 0, 0, 0};
        leveldump::ParseTextmap(text, Drawn.Parse);
    }
    // Deleting the copy also keeps the compiler from declaring a move. That matters because a
    // moved object's Drawn.Parse.Records would still hold the address of the old object's Records.
    ParsedWithRecords(const ParsedWithRecords&) = delete;
    ParsedWithRecords& operator=(const ParsedWithRecords&) = delete;
};

// level.json's records drop what the drawing drops, and name the same vertexes; a
// number past the table stays the text's (vertex 9, not NoVertex).
TEST(Textmap, TheRecordsForLevelJsonDropTheSpoiledBlocksAsTheDrawingDoes) {
    // Vertex 1 lacks a semicolon and is dropped, so the text's vertex 2 becomes vertex 1. The
    // linedef 0-1 goes with it, 2-0 is kept as 1-0, and 2-9 as 1-9: the 9 named no vertex in the
    // text, so it isn't shifted down.
    const std::string text =
        "vertex { x = 0; y = 0; }\nvertex { x = 1000 y = 1000; }\nvertex { x = 5; y = -5; }\n"
        "linedef { v1 = 0; v2 = 1; }\nlinedef { v1 = 2; v2 = 0; arg0 = 7; }\nlinedef { v1 = 2; v2 = 9; }\n"
        "thing { x = 1 y = 1; }\nthing { type = 2; }";
    const ParsedWithRecords parsed(text);
    const Parsed& p = parsed.Drawn;
    const leveldump::TextRecordTables& records = parsed.Records;
    const auto& vertexes = parsed.Vertexes;
    const auto& linedefs = parsed.Linedefs;
    const auto& things = parsed.Things;
    // ASSERT ends the test when the count is wrong. The vectors hold 16 entries whatever was
    // stored, so going on would compare default records and hide the real cause.
    ASSERT_EQ(records.Vertexes.Count, 2u);
    EXPECT_EQ(vertexes[1].X, 5);
    EXPECT_EQ(vertexes[1].Y, -5);
    ASSERT_EQ(records.Linedefs.Count, 2u);
    EXPECT_EQ(linedefs[0].V1, 1u);
    EXPECT_EQ(linedefs[0].V2, 0u);
    // The argument must move with its linedef, which was second in the text and is first once the
    // one before it is dropped.
    EXPECT_EQ(linedefs[0].Args[0], 7);
    EXPECT_EQ(linedefs[1].V1, 1u);
    EXPECT_EQ(linedefs[1].V2, 9u);
    ASSERT_EQ(records.Things.Count, 1u);
    EXPECT_EQ(things[0].Type, 2);
    EXPECT_EQ(p.Parse.Vertexes.Count, records.Vertexes.Count);
    EXPECT_EQ(p.Parse.Linedefs.Count, records.Linedefs.Count);
    EXPECT_EQ(p.Parse.Things.Count, records.Things.Count);
}

// A parse with level.json's records, in short: s(heightfloor) for a sector,
// d(offsetx:sector) for a sidedef, l(v1,v2:front,back) for a linedef; the drawing's
// linedefs must name the same vertexes and sidedefs.
std::string ShowSides(const std::string& text) {
    const ParsedWithRecords parsed(text);
    const Parsed& p = parsed.Drawn;
    const leveldump::TextRecordTables& records = parsed.Records;
    const auto& linedefs = parsed.Linedefs;
    const auto& sidedefs = parsed.Sidedefs;
    const auto& sectors = parsed.Sectors;
    auto n = [](std::int64_t v) { return std::to_string(v); };
    std::string s;
    // Loops here run to Count, not to the vector's size, which stays 16.
    for (std::uint32_t i = 0; i < records.Sectors.Count; ++i) s += "s(" + n(sectors[i].Floor) + ")";
    for (std::uint32_t i = 0; i < records.Sidedefs.Count; ++i) {
        s += "d(" + n(sidedefs[i].XOffset);
        s += ':';
        s += n(sidedefs[i].Sector) + ")";
    }
    // EXPECT is needed here because gtest's ASSERT macros return without a value and don't compile
    // in a function that returns a string.
    EXPECT_EQ(p.Parse.Linedefs.Count, records.Linedefs.Count) << text;
    for (std::uint32_t i = 0; i < records.Linedefs.Count; ++i) {
        const leveldump::DataLinedef& l = linedefs[i];
        s += "l(" + n(l.V1) + "," + n(l.V2);
        s += ':';
        s += n(l.Front) + "," + n(l.Back) + ")";
        // When the counts differ, the check above has already failed. Skipping keeps unused
        // drawing entries from adding misleading mismatches, while the record itself is still
        // written to s.
        if (i >= p.Parse.Linedefs.Count) continue;
        const DrawLinedef& drawn = p.Linedefs[i];
        // The braces widen the drawing's sides to 64 bits and would refuse to compile if the
        // conversion could lose a value.
        EXPECT_EQ(std::tuple(drawn.V1, drawn.V2, std::int64_t{drawn.Front}, std::int64_t{drawn.Back}),
                  std::tuple(l.V1, l.V2, l.Front, l.Back))
            << "linedef " << i << " of " << text;
    }
    if (p.Parse.ErrorLine != 0) s += " error@" + std::to_string(p.Parse.ErrorLine);
    return s;
}

// Three sectors, four sidedefs (sidedef k has offsetx 10 k), linedefs over them: each
// case spoils one block.
const std::string SidedLevel =
    "sector { heightfloor = 0; }\nsector { heightfloor = 8; }\nsector { heightfloor = 16; }\n"
    "sidedef { offsetx = 0; sector = 0; }\nsidedef { offsetx = 10; sector = 1; }\n"
    "sidedef { offsetx = 20; sector = 2; }\nsidedef { offsetx = 30; sector = 9; }\n"
    "linedef { v1 = 0; v2 = 1; sidefront = 0; sideback = 1; }\nlinedef { v1 = 1; v2 = 2; sidefront = 1; }\n"
    "linedef { v1 = 2; v2 = 3; sidefront = 2; sideback = 1; }\nlinedef { v1 = 3; v2 = 0; sidefront = 3; sideback = 7; }\n"
    "linedef { v1 = 0; v2 = 2; sidefront = -1; sideback = 2; }\n";

// A spoiled sidedef or sector block is dropped with what names it, the records behind
// it renumbered: a sidedef naming a dropped sector is dropped, a linedef whose front
// sidedef was dropped is dropped, one whose back sidedef was dropped loses its back.
// Numbers that named no record (sector 9, sidedef 7) stay as they are.
TEST(Textmap, SpoiledSidedefsAndSectorsAreDroppedWithWhatNamesThem) {
    auto spoil = [](const std::string& what, const std::string& with) {
        std::string text = SidedLevel;
        text.replace(text.find(what), what.size(), with);
        return text;
    };
    // Drops run from sectors to sidedefs to linedefs. With sector 1 spoiled, sidedef 1 goes and
    // sidedefs 2 and 3 become 1 and 2. Linedef 1-2 had it in front and goes, 0-1 and 2-3 had it
    // behind and get back -1, and 3-0 now has front 2. The last linedef has front -1 in the text
    // itself, which is no reason to drop it.
    const struct {
        const char* What;
        std::string Text;
        const char* Records;
    } cases[] = {
        {"the whole level", SidedLevel,
         "s(0)s(8)s(16)d(0:0)d(10:1)d(20:2)d(30:9)l(0,1:0,1)l(1,2:1,-1)l(2,3:2,1)l(3,0:3,7)l(0,2:-1,2)"},
        {"a spoiled sector: its sidedef and that one's front line go, the backs lose it",
         spoil("heightfloor = 8;", "heightfloor = 8"),
         "s(0)s(16)d(0:0)d(20:1)d(30:9)l(0,1:0,-1)l(2,3:1,-1)l(3,0:2,7)l(0,2:-1,1) error@2"},
        {"a spoiled sidedef", spoil("offsetx = 10;", "offsetx 10;"),
         "s(0)s(8)s(16)d(0:0)d(20:2)d(30:9)l(0,1:0,-1)l(2,3:1,-1)l(3,0:2,7)l(0,2:-1,1) error@5"},
        {"a spoiled first sector renumbers every sidedef behind", spoil("heightfloor = 0;", "heightfloor = = 0;"),
         "s(8)s(16)d(10:0)d(20:1)d(30:9)l(1,2:0,-1)l(2,3:1,0)l(3,0:2,7)l(0,2:-1,1) error@1"},
        {"a spoiled last sidedef: nothing behind it moves", spoil("offsetx = 30;", "offsetx = 30 }"),
         "s(0)s(8)s(16)d(0:0)d(10:1)d(20:2)l(0,1:0,1)l(1,2:1,-1)l(2,3:2,1)l(0,2:-1,2) error@7"},
    };
    for (const auto& c : cases) EXPECT_EQ(ShowSides(c.Text), c.Records) << c.What;
}

}  // namespace
