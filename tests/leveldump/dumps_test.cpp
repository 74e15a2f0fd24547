// SPDX-License-Identifier: GPL-2.0-or-later
// The ten dump files: comment lines, record formats, CR LF, the tables' counts, the
// blockmap lines, lumps cut by the end of the file, dump files that cannot be made.
#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <vector>

#include "files/filefaults.h"
#include "dumptext.h"
#include "lumplook_fixture.h"

namespace lumplooktest {
namespace {

using leveldump::LevelLump;

// A level whose records hit the format cases: signed and unsigned words, widths
// exceeded, hexadecimal in upper case, names of 8 characters and empty ones.
wadbuild::Level FormatLevel() {
    wadbuild::Level l;
    wadbuild::AddThing(l.Things, 1056, -3200, 90, 1, 7);
    wadbuild::AddThing(l.Things, -32768, 32767, 359, 3004, 0xFFFF);
    wadbuild::AddLinedef(l.Linedefs, 0, 1, 1, 0, 0, 0, 0xFFFF);
    wadbuild::AddLinedef(l.Linedefs, 1, 2, 28, 97, 5, 1, 2);
    wadbuild::AddLinedef(l.Linedefs, 2, 0, 256, 123, -1, 12, 12345);
    wadbuild::AddSidedef(l.Sidedefs, 0, 0, "-", "STARTAN3", "DOOR1", 0);
    wadbuild::AddSidedef(l.Sidedefs, 0xFFF0, -8, "BIGDOOR2", "SW1COMP", "", 3);
    wadbuild::AddVertex(l.Vertexes, -96, -32);
    wadbuild::AddVertex(l.Vertexes, 1024, 0);
    wadbuild::AddVertex(l.Vertexes, 12345, -2000);
    wadbuild::AddSeg(l.Segs, 1, 2, 0xC000, 7, 1, -5);
    wadbuild::AddSubsector(l.Subsectors, 4, 10);
    wadbuild::AddNode(l.Nodes, {64, -64, 0, 0xFF80, 1, 2, 3, 4, -5, -6, 7, 8, 0x8001, 0x000A});
    wadbuild::AddSector(l.Sectors, -24, 264, "FLOOR4_8", "F_SKY1", 255, 9, 12);
    l.Reject = {0xFF, 0x00, 0x12};
    // Two blocks: lists at words 6 and 9; a word behind the last list's FFFF.
    for (int w : {-128, 64, 2, 1, 6, 9, 0, 1, 0xFFFF, 0, 0, 2, 0xFFFF, 0x1234}) wadbuild::Put16(l.Blockmap, w);
    return l;
}

TEST_F(LumplookTest, EveryDumpFileHoldsTheExactLines) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", FormatLevel());
    PutWad(wadbuild::Build(wad));
    ASSERT_EQ(Run({"E1M1"}).Out, FoundLines("E1M1"));
    struct Expected {
        const char* Name;
        const char* Text;
    };
    const Expected files[] = {
        {"things.lev",
         "OPT=OPTION\r\n"
         "00000:  X: 1056  Y:-3200  ANGLE: 90  TYPE:   1  OPT:  7 \r\n"
         "00001:  X:-32768  Y:32767  ANGLE:359  TYPE:3004  OPT: -1 \r\n"},
        {"linedefs.lev",
         "SPCL=SPECIAL\r\n"
         "PSDB=Pointer to sidedef for the bottom\r\n"
         "PSDT=Pointer to sidedef for the TOP\r\n"
         "00000:\t A:   0 B:   1 FLAGS: 1 SPCL: 0 TAG: 0 PSDB:   0 PSDT:  -1 \r\n"
         "00001:\t A:   1 B:   2 FLAGS:1C SPCL:97 TAG: 5 PSDB:   1 PSDT:   2 \r\n"
         "00002:\t A:   2 B:   0 FLAGS:100 SPCL:123 TAG:-1 PSDB:  12 PSDT:12345 \r\n"},
        {"sidedefs.lev",
         "TINT=color remaping\r\n"
         "NAME1-3=texture for bottom middle and top respectivly\r\n"
         "?\?=Beats the hell outa me. Do you know?\r\n"
         "00000: FLAGS: 0 TINT:  0 NAME1:-        NAME2:STARTAN3 NAME3:DOOR1    ??:0\r\n"
         "00001: FLAGS:FFF0 TINT: -8 NAME1:BIGDOOR2 NAME2:SW1COMP  NAME3:         ??:3\r\n"},
        {"vertexes.lev",
         "00000:\t X: -96 Y: -32  \r\n"
         "00001:\t X:1024 Y:   0  \r\n"
         "00002:\t X:12345 Y:-2000  \r\n"},
        {"segs.lev",
         "?\?=Beats the hell outa me. Do you know?\r\n"
         "LPTR=pointer to the accociated linedef\r\n"
         "00000:\t A:   1 B:   2 ??:C000 FLIP:   1 LPTR:   7 ??:  -5 \r\n"},
        {"ssector.lev", "00000:\t SIDES:   4 START:  10 \r\n"},
        {"nodes.lev",
         "NODES are still pretty much a mystery\r\n"
         "The last 2 numbers point to sectors\r\n"
         "00000:\t X:  64 Y: -64 ??:   0 ??:FF80\r\n"
         "        [1,2,3,4,-5,-6,7,8] ??:8001 ??:   A  \r\n"},
        {"sectors.lev",
         "FH=floor height CH=ceiling height\r\n"
         "FN=floor texture name FN=ceiling texture name\r\n"
         "00000:  FH: -24  CH: 264  FN:FLOOR4_8  CN:F_SKY1    LIGHT:FF  SPCL: 9  TAG:12 \r\n"},
        {"reject.lev", "As far as I can tell this lump has no effect what so ever.\r\n"},
        {"blockm.lev",
         "This puppy is really wierd. It has something to do with\r\n"
         "collision with walls but I dont know how it works\r\n"
         "FF80,  40,   2,   1\r\n"
         "   0:    0,   1,FFFF,\r\n"
         "   1:    0,   0,   2,FFFF,\r\n"},
    };
    for (const Expected& e : files) EXPECT_EQ(Dump(e.Name), e.Text) << e.Name;
    const std::uint32_t counts[] = {2, 3, 2, 3, 1, 1, 1, 1};
    for (int t = 0; t < leveldump::RecordLumpCount; ++t)
        EXPECT_EQ(leveldump::Level.Tables[t].Count, counts[t]) << t;
    EXPECT_EQ(leveldump::BlockmapWords.Count, 14u);
    // The tables hold the records as the file has them.
    const leveldump::MapLinedef line = leveldump::LinedefAt(leveldump::Level, 2);
    EXPECT_EQ(line.Flags, 256);
    EXPECT_EQ(line.TopSidedef, 12345);
    EXPECT_EQ(leveldump::ThingAt(leveldump::Level, 1).Options, -1);
    EXPECT_EQ(leveldump::VertexAt(leveldump::Level, 2).X, 12345);
}

// The record loop: a size that is no multiple of the record size prints a last line
// from the bytes behind the lump but stores no such record; a lump that runs past the
// end of the file stops at the last whole record; empty lumps give comment lines only.
TEST_F(LumplookTest, RecordLoopsFollowTheLumpAndStopAtTheEndOfTheFile) {
    wadbuild::Level l;
    wadbuild::AddThing(l.Things, 1, 2, 3, 4, 5);
    wadbuild::AddThing(l.Things, 6, 7, 8, 9, 10);
    wadbuild::AddLinedef(l.Linedefs, 11, 12, 13, 14, 15, 16, 17);  // right behind the things
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", l);
    wad.Lumps[1].OverrideSize = true;
    wad.Lumps[1].Size = 12;  // one whole thing and two bytes of the second
    wadbuild::Bytes bytes = wadbuild::Build(wad);
    // Vertexes: the last 10 bytes of the file, with a size far beyond it.
    wadbuild::Patch32(bytes, bytes.size() - 16 * 7, static_cast<std::int64_t>(bytes.size()) - 10);
    wadbuild::Patch32(bytes, bytes.size() - 16 * 7 + 4, 1 << 20);
    PutWad(bytes);
    ASSERT_EQ(Run({"E1M1"}).Out, FoundLines("E1M1"));
    EXPECT_EQ(Dump("things.lev"),
              "OPT=OPTION\r\n"
              "00000:  X:    1  Y:    2  ANGLE:  3  TYPE:   4  OPT:  5 \r\n"
              "00001:  X:    6  Y:    7  ANGLE:  8  TYPE:   9  OPT: 10 \r\n");
    EXPECT_EQ(CountOf(LevelLump::Things), 1u);
    const std::string vertexes = Dump("vertexes.lev");
    EXPECT_EQ(std::count(vertexes.begin(), vertexes.end(), '\n'), 2) << vertexes;
    EXPECT_EQ(CountOf(LevelLump::Vertexes), 2u);
    EXPECT_EQ(Dump("segs.lev"), "?\?=Beats the hell outa me. Do you know?\r\nLPTR=pointer to the accociated linedef\r\n");
    EXPECT_EQ(CountOf(LevelLump::Segs), 0u);
    EXPECT_EQ(Dump("ssector.lev"), "");
}

// Table storage follows the full 32-bit size: lumps over 65,535 bytes are held whole.
TEST_F(LumplookTest, LumpsOver64KAreHeldWhole) {
    wadbuild::Level l;
    for (int i = 0; i < 2500; ++i) wadbuild::AddSidedef(l.Sidedefs, i, -i, "A", "B", "C", i % 7);  // 75,000 bytes
    for (int i = 0; i < 20000; ++i) wadbuild::AddVertex(l.Vertexes, i - 10000, i % 300);              // 80,000 bytes
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", l);
    PutWad(wadbuild::Build(wad));
    ASSERT_EQ(Run({"E1M1"}).Out, FoundLines("E1M1"));
    EXPECT_EQ(CountOf(LevelLump::Sidedefs), 2500u);
    EXPECT_EQ(CountOf(LevelLump::Vertexes), 20000u);
    EXPECT_EQ(leveldump::VertexAt(leveldump::Level, 19999).X, 9999);
    const std::string vertexes = Dump("vertexes.lev");
    EXPECT_NE(vertexes.find("19999:\t X:9999 Y: 199  \r\n"), std::string::npos);
}

// DOOM1.WAD with a level of nothing but the blockmap words.
void PutBlockmapWad(const std::vector<int>& words) {
    wadbuild::Level l;
    for (int w : words) wadbuild::Put16(l.Blockmap, w);
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", l);
    ASSERT_TRUE(wadbuild::WriteFile("DOOM1.WAD", wadbuild::Build(wad)));
}

// The two comment lines every blockm.lev opens with, as the DOS program wrote them.
const std::string BlockmapComments =
    "This puppy is really wierd. It has something to do with\r\n"
    "collision with walls but I dont know how it works\r\n";

TEST_F(LumplookTest, BlockmapLinesStayInsideTheWordsRead) {
    struct Case {
        const char* What;
        std::vector<int> Words;
        const char* Lines;  // behind the comment lines
    };
    const Case cases[] = {
        // The header line always, with 0 for each word the lump lacks.
        {"an empty lump", {}, "   0,   0,   0,   0\r\n"},
        {"three words", {1, 2, 3}, "   1,   2,   3,   0\r\n"},
        {"four words: the header only", {-128, 2, 3, 4}, "FF80,   2,   3,   4\r\n"},
        {"a list start outside the words ends the line at once",
         {0, 0, 2, 1, 6, 200, 0, 0xFFFF}, "   0,   0,   2,   1\r\n   0:    0,FFFF,\r\n   1: \r\n"},
        {"a list end outside the words ends the line at the last word",
         {0, 0, 3, 1, 7, 6, 500, 0, 0xFFFF}, "   0,   0,   3,   1\r\n   0: \r\n   1:  1F4,   0,FFFF,\r\n   2: \r\n"},
        {"the last list without FFFF runs to the last word",
         {0, 0, 1, 1, 5, 0, 1, 2}, "   0,   0,   1,   1\r\n   0:    0,   1,   2,\r\n"},
        {"an offset table cut by the end of the lump",
         {0, 0, 9, 1, 9, 9}, "   0,   0,   9,   1\r\n   0: \r\n   1: \r\n"},
    };
    for (const Case& c : cases) {
        fs::remove_all("dump");
        PutBlockmapWad(c.Words);
        ASSERT_EQ(Run({"E1M1"}).Out, FoundLines("E1M1")) << c.What;
        EXPECT_EQ(Dump("blockm.lev"), BlockmapComments + c.Lines) << c.What;
        EXPECT_EQ(leveldump::BlockmapWords.Count, c.Words.size()) << c.What;
    }
}

TEST_F(LumplookTest, ABlockmapOfMoreThan15000WordsIsHeldWhole) {
    // 5,000 blocks, each list "0, block, FFFF": 4 + 5,000 + 15,000 words.
    std::vector<int> words = {0, 0, 100, 50};
    for (int b = 0; b < 5000; ++b) words.push_back(5004 + 3 * b);
    for (int b = 0; b < 5000; ++b) {
        words.push_back(0);
        words.push_back(b);
        words.push_back(0xFFFF);
    }
    PutBlockmapWad(words);
    ASSERT_EQ(Run({"E1M1"}).Out, FoundLines("E1M1"));
    EXPECT_EQ(leveldump::BlockmapWords.Count, 20004u);
    const std::string text = Dump("blockm.lev");
    EXPECT_NE(text.find("\r\n   0:    0,   0,FFFF,\r\n   1:    0,   1,FFFF,\r\n"), std::string::npos);
    const std::string tail = "\r\n4998:    0,1386,FFFF,\r\n4999:    0,1387,FFFF,\r\n";
    ASSERT_GT(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail);
}

// Hostile WADs end within the bounds: a blockmap whose lists overlap (131 KB that
// would print gigabytes), one whose long lines fit and whose empty lines' labels
// would not (64 KB), and sparse lumps of 512 MB (8 KB on the disk) as blockmap and as
// vertexes. Each dump ends in its cut line, said once more on the error stream;
// tables and files stay within their limits.
TEST_F(LumplookTest, HostileLumpsAreCutAtTheirLimits) {
    struct Case {
        const char* What;
        int Lump;                   // position after the marker: 3 vertexes, 9 blockmap
        std::vector<int> Words;     // the lump's words; empty for a sparse lump of 512 MB
        const char* CutLine;        // the last line of the dump file, CR LF aside
        const char* HeaderLine;     // blockmaps of words: the header line,
        const char* LastLabel;      // the last block line's label
        bool LastLineCut;           // and whether words were cut from that line
    };
    // The overlapping blockmap: 32,764 offsets that take turns between the first list
    // word and the last word, so every second block lists 32,764 words.
    std::vector<int> overlapping = {0, 0, 128, 256};
    const int first = 4 + 32764, last = 65535;
    for (int b = 0; b < 32764; ++b) overlapping.push_back(b % 2 == 0 ? first : last);
    while (overlapping.size() < 65536) overlapping.push_back(overlapping.size() % 300);
    // Empty lines past long ones: 15,000 offsets, the first 1,578 taking turns between
    // the first list word (a line of 16,995 words, 84,983 bytes) and the last word,
    // the rest the last word: 789 long lines fill the text to 57,147 bytes below the
    // limit, and the empty lines ("7931: " and the line end, 8 bytes each) reach it
    // with block 7932.
    std::vector<int> emptyLines = {0, 0, 1, 1};
    const int offsets = 15000, listStart = 4 + offsets, lastWord = 31999;
    for (int b = 0; b < offsets; ++b) emptyLines.push_back(b < 2 * 789 && b % 2 == 0 ? listStart : lastWord);
    while (emptyLines.size() < static_cast<std::size_t>(lastWord)) emptyLines.push_back(0);
    emptyLines.push_back(0xFFFF);
    const Case cases[] = {
        {"overlapping block lists", 9, overlapping,
         "Cut at 67108864 bytes, in the line of block 818: no real level's blockmap prints this much",
         "   0,   0,  80, 100", " 818: ", true},
        {"empty block lines past long ones", 9, emptyLines,
         "Cut at 67108864 bytes, before the line of block 7932: no real level's blockmap prints this much",
         "   0,   0,   1,   1", "7931: ", false},
        {"a sparse blockmap of 512 MB", 9, {},
         "Cut after 1048576 words: the lump holds 268435456, more than any real level", nullptr, nullptr, false},
        {"sparse vertexes of 512 MB", 3, {},
         "Cut after 1048576 records: the lump holds 134217728, more than any real level", nullptr, nullptr, false},
    };
    for (const Case& c : cases) {
        fs::remove_all("dump");
        wadbuild::Level level;
        wadbuild::AddVertex(level.Vertexes, 0, 0);
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", level);
        wadbuild::Lump& lump = wad.Lumps[1 + static_cast<std::size_t>(c.Lump)];
        lump.Data.clear();
        for (int w : c.Words) wadbuild::Put16(lump.Data, w);
        const std::int64_t sparse = std::int64_t{512} << 20;
        wadbuild::Bytes bytes;
        if (c.Words.empty()) {
            // The lump lies behind the directory, in the hole that makes the file 512 MB longer.
            bytes = wadbuild::Build(wad);
            lump.OverrideOffset = true;
            lump.Offset = static_cast<std::int64_t>(bytes.size());
            lump.OverrideSize = true;
            lump.Size = sparse;
            bytes = wadbuild::Build(wad);
            ASSERT_TRUE(wadbuild::WriteSparseFile("DOOM1.WAD", bytes, bytes.size() + static_cast<std::uint64_t>(sparse)));
        } else {
            PutWad(wadbuild::Build(wad));
        }
        const RunResult r = Run({"E1M1"});
        EXPECT_EQ(r.Status, 0) << c.What;
        EXPECT_EQ(r.Out, FoundLines("E1M1")) << c.What;
        const std::string name = DumpNames()[static_cast<std::size_t>(c.Lump)];
        EXPECT_EQ(r.Err, "dump/" + name + ": " + c.CutLine + "\n") << c.What;
        const std::string text = Dump(name);
        EXPECT_LE(text.size(), leveldump::DumpFiles[c.Lump].SizeBound) << c.What;
        const std::string cutLine = std::string(c.CutLine) + "\r\n";
        ASSERT_GT(text.size(), cutLine.size()) << c.What;
        EXPECT_EQ(text.substr(text.size() - cutLine.size()), cutLine) << c.What;
        EXPECT_LE(leveldump::BlockmapWords.Count, leveldump::BlockmapWordLimit) << c.What;
        for (int t = 0; t < leveldump::RecordLumpCount; ++t)
            EXPECT_LE(leveldump::Level.Tables[t].Count, leveldump::RecordLimit) << c.What;
        if (c.Lump == 3) {
            EXPECT_EQ(CountOf(LevelLump::Vertexes), leveldump::RecordLimit);
            EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), leveldump::RecordLimit + 1);
            EXPECT_EQ(text.substr(0, 21), "00000:\t X:   0 Y:   0");
        } else if (c.Words.empty()) {
            EXPECT_EQ(leveldump::BlockmapWords.Count, leveldump::BlockmapWordLimit);
            EXPECT_EQ(text, BlockmapComments + "   0,   0,   0,   0\r\n" + cutLine);
        } else {
            // Whole lines up to the limit, the last one whole or cut after a whole word;
            // the text stays below the limit by less than the line the cut left out.
            const std::size_t lines = text.size() - cutLine.size();
            EXPECT_LE(lines, leveldump::BlockmapTextLimit) << c.What;
            EXPECT_GT(lines + 8, leveldump::BlockmapTextLimit) << c.What;
            EXPECT_EQ(text.substr(0, BlockmapComments.size() + 21),
                      BlockmapComments + c.HeaderLine + "\r\n") << c.What;
            const std::size_t lastLine = text.rfind("\r\n", lines - 3) + 2;
            const std::string last = text.substr(lastLine, lines - 2 - lastLine);
            EXPECT_EQ(last.substr(0, 6), c.LastLabel) << c.What;
            if (c.LastLineCut)
                EXPECT_EQ(last.back(), ',') << c.What;
            else
                EXPECT_EQ(last, c.LastLabel) << c.What;
        }
    }
}

TEST_F(LumplookTest, AnOddBlockmapSizeTakesItsLastWordFromTheByteBehind) {
    wadbuild::Level l;
    for (int w : {0, 0, 1, 1, 5, 0}) wadbuild::Put16(l.Blockmap, w);
    l.Blockmap.push_back(0x34);  // 13 bytes; the next byte in the file is the directory's
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", l);
    wadbuild::Bytes bytes = wadbuild::Build(wad);
    PutWad(bytes);
    ASSERT_EQ(Run({"E1M1"}).Out, FoundLines("E1M1"));
    EXPECT_EQ(leveldump::BlockmapWords.Count, 7u);
    const std::uint16_t last = static_cast<std::uint16_t>(0x34 | (bytes[static_cast<std::size_t>(
                                                                     leveldump::Signed32(bytes.data() + 8))] << 8));
    EXPECT_EQ(leveldump::BlockmapWords.Words[6], last);
}

TEST_F(LumplookTest, ADumpFileThatCannotBeCreatedIsSkippedAndTheRunGoesOn) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", FormatLevel());
    PutWad(wadbuild::Build(wad));
    fs::create_directories("dump/linedefs.lev");  // a directory where the file should go
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, "dump/linedefs.lev: Is a directory\n");
    EXPECT_EQ(CountOf(LevelLump::Linedefs), 3u);
    EXPECT_TRUE(fs::is_directory("dump/linedefs.lev"));
    EXPECT_TRUE(DumpExists("sidedefs.lev"));
    EXPECT_TRUE(DumpExists("overview.png"));
}

// A read-only dump file (no write bit for its owner) is kept as it is, as DOS kept a
// read-only file, also when the run is root's; so is a read-only picture. A dump
// file that is a link is replaced by a file of its own, its target untouched.
TEST_F(LumplookTest, ReadOnlyDumpFilesAreKeptAndLinksReplaced) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", FormatLevel());
    PutWad(wadbuild::Build(wad));
    fs::create_directories("dump");
    for (const char* name : {"dump/things.lev", "dump/overview.png"}) {
        std::ofstream(name, std::ios::binary) << "keep";
        fs::permissions(name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    std::ofstream("outside.txt", std::ios::binary) << "outside";
    fs::create_symlink("../outside.txt", "dump/linedefs.lev");
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 4);
    EXPECT_NE(r.Err.find("dump/things.lev: Permission denied\n"), std::string::npos) << r.Err;
    EXPECT_EQ(Dump("things.lev"), "keep");
    EXPECT_EQ(Dump("overview.png"), "keep");
    EXPECT_FALSE(fs::is_symlink("dump/linedefs.lev"));
    EXPECT_EQ(Dump("linedefs.lev").substr(0, 13), "SPCL=SPECIAL\r");
    std::ifstream outside("outside.txt", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(outside), {}), "outside");
}

TEST_F(LumplookTest, AWriteFailureIsReportedAndTheRunGoesOn) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", FormatLevel());
    PutWad(wadbuild::Build(wad));
    platform::FailNextFileOperation(platform::FileOperation::Write, platform::ErrorDiskWrite);
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 4);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, std::string("dump/things.lev: ") + platform::ErrorText(platform::ErrorDiskWrite) + "\n");
    EXPECT_EQ(CountOf(LevelLump::Things), 2u);
    EXPECT_FALSE(DumpExists("things.lev"));  // no part of a dump is left
    EXPECT_EQ(Dump("linedefs.lev").substr(0, 13), "SPCL=SPECIAL\r");
}

// A failing read of DOOM1.WAD cuts that dump: reported, and the table holds only what
// was read (here nothing), so the overview draws no record that was never read.
TEST_F(LumplookTest, AReadFailureIsReportedAndTheTableHoldsWhatWasRead) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "E1M1", FormatLevel());
    PutWad(wadbuild::Build(wad));
    // Read 0 fills the directory stream with the whole small file; read 1 is the things dump's.
    platform::FailNextFileOperation(platform::FileOperation::Read, EIO, 1);
    const RunResult r = Run({"E1M1"});
    EXPECT_EQ(r.Status, 0);
    EXPECT_EQ(r.Out, FoundLines("E1M1"));
    EXPECT_EQ(r.Err, std::string("DOOM1.WAD: ") + platform::ErrorText(EIO) + "\n");
    EXPECT_EQ(Dump("things.lev"), "OPT=OPTION\r\n");
    EXPECT_EQ(CountOf(LevelLump::Things), 0u);
    EXPECT_EQ(CountOf(LevelLump::Linedefs), 3u);
}

// The dump line writers against the C library's printf with the record formats the
// DOS program used (CR LF aside), on chosen and random records.
std::string Reference(const char* format, ...) {
    // Each \n of the format ends a line in CR LF; a name's bytes are printed as they are.
    std::string crlf;
    for (const char* f = format; *f != '\0'; ++f) {
        if (*f == '\n') crlf += '\r';
        crlf += *f;
    }
    char line[512];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(line, sizeof line, crlf.c_str(), args);
    va_end(args);
    return std::string(line, static_cast<std::size_t>(n));
}

// The record's line as printf makes it from the lump's format.
std::string ReferenceLine(LevelLump lump, int i, const std::uint8_t* r) {
    auto s = [r](int offset) { return static_cast<int>(leveldump::Signed16(r + offset)); };
    auto u = [r](int offset) { return static_cast<unsigned>(leveldump::Word16(r + offset)); };
    auto name = [r](int offset) {
        std::string text(reinterpret_cast<const char*>(r + offset), 8);
        return text.substr(0, text.find('\0'));
    };
    switch (lump) {
        case LevelLump::Things:
            return Reference("%05d:  X:%5d  Y:%5d  ANGLE:%3d  TYPE:%4d  OPT:%3d \n", i, s(0), s(2), s(4), s(6), s(8));
        case LevelLump::Linedefs:
            return Reference("%05d:\t A:%4d B:%4d FLAGS:%2X SPCL:%2d TAG:%2d PSDB:%4d PSDT:%4d \n", i, s(0), s(2), u(4),
                             s(6), s(8), s(10), s(12));
        case LevelLump::Sidedefs:
            return Reference("%05d: FLAGS:%2X TINT:%3d NAME1:%-8s NAME2:%-8s NAME3:%-8s ??:%d\n", i, u(0), s(2),
                             name(4).c_str(), name(12).c_str(), name(20).c_str(), s(28));
        case LevelLump::Vertexes: return Reference("%05d:\t X:%4d Y:%4d  \n", i, s(0), s(2));
        case LevelLump::Segs:
            return Reference("%05d:\t A:%4d B:%4d ??:%4X FLIP:%4d LPTR:%4d ??:%4d \n", i, s(0), s(2), u(4), s(8), s(6),
                             s(10));
        case LevelLump::Subsectors: return Reference("%05d:\t SIDES:%4d START:%4d \n", i, s(0), s(2));
        case LevelLump::Nodes:
            return Reference("%05d:\t X:%4d Y:%4d ??:%4X ??:%4X\n", i, s(0), s(2), u(4), u(6)) +
                   Reference("        [%d,%d,%d,%d,%d,%d,%d,%d] ??:%4X ??:%4X  \n", s(8), s(10), s(12), s(14), s(16),
                             s(18), s(20), s(22), u(24), u(26));
        case LevelLump::Sectors:
            return Reference("%05d:  FH:%4d  CH:%4d  FN:%-8s  CN:%-8s  LIGHT:%2X  SPCL:%2d  TAG:%2d \n", i, s(0), s(2),
                             name(4).c_str(), name(12).c_str(), u(20), s(22), s(24));
        case LevelLump::Reject:
        case LevelLump::Blockmap: break;  // no record lines
    }
    return "";
}

class DumpLines : public hangartest::ScratchDirTest {};

TEST_F(DumpLines, RecordLinesAreThoseOfPrintfWithCrLf) {
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 16;
    };
    // Words that reach each width and sign; name bytes of letters, NULs and 8 in a row.
    const std::uint16_t chosen[] = {0, 1, 9, 10, 99, 100, 999, 1000, 9999, 10000, 32767, 32768, 65535, 0xFF80, 0x1C};
    // Past 99,999 records the index has six digits.
    constexpr std::uint32_t Count = 100002;
    ASSERT_TRUE(fs::create_directory("dump"));
    auto file = std::make_unique<leveldump::DumpFile>();
    for (int t = 0; t < leveldump::RecordLumpCount; ++t) {
        const LevelLump lump = static_cast<LevelLump>(t);
        const std::uint32_t size = leveldump::RecordSizes[t];
        std::vector<std::uint8_t> records(std::size_t{Count} * size);
        for (std::uint32_t i = 0; i < Count; ++i) {
            std::uint8_t* record = records.data() + std::size_t{i} * size;
            for (std::uint32_t b = 0; b < size; b += 2) {
                const std::uint16_t w = i % 3 == 0 ? chosen[next() % std::size(chosen)] : static_cast<std::uint16_t>(next());
                record[b] = static_cast<std::uint8_t>(w);
                record[b + 1] = static_cast<std::uint8_t>(w >> 8);
            }
            if (i % 2 == 1)  // name-like bytes: letters and NULs
                for (std::uint32_t b = 0; b < size; ++b)
                    record[b] = next() % 4 == 0 ? 0 : static_cast<std::uint8_t>('A' + next() % 26);
        }
        leveldump::CreateDump(*file, "lines.lev");
        leveldump::WriteLayoutLines(*file, t, records.data(), Count);
        leveldump::CloseDump(*file);
        const std::string text = ReadWhole("dump/lines.lev");
        std::size_t at = 0;
        for (std::uint32_t i = 0; i < Count; ++i) {
            const std::string line = ReferenceLine(lump, static_cast<int>(i), records.data() + std::size_t{i} * size);
            ASSERT_LE(line.size(), leveldump::LongestLineOf(leveldump::RecordDumps[t])) << t << " " << i;
            ASSERT_EQ(text.substr(at, line.size()), line) << t << " " << i;
            at += line.size();
        }
        EXPECT_EQ(at, text.size()) << t;
    }
}

TEST(DumpText, FieldWritersPrintLikePrintf) {
    char out[64];
    const int values[] = {0,    1,    -1,    9,    10,    -9,    -10,   99,     100,   -99,   -100,  999,
                          1000, -999, -1000, 9999, 10000, -9999, -10000, 32767, -32768, 65535, -100000};
    for (int v : values) {
        const unsigned u = static_cast<std::uint16_t>(v);
        for (unsigned width : {0u, 1u, 2u, 3u, 4u, 5u}) {
            EXPECT_EQ(std::string(out, leveldump::PutDecimal(out, v, width)), Reference("%*d", width, v)) << v;
            EXPECT_EQ(std::string(out, leveldump::PutHex(out, u, width)), Reference("%*X", width, u)) << v;
        }
        if (v >= 0) {
            EXPECT_EQ(std::string(out, leveldump::PutIndex(out, static_cast<std::uint32_t>(v))), Reference("%05d", v));
        }
        char word[leveldump::ListWordChars];
        leveldump::FormatListWord(word, static_cast<std::uint16_t>(u));
        EXPECT_EQ(std::string(word, sizeof word), Reference("%4X,", u)) << v;
    }
    for (const char* name : {"", "A", "FLOOR4_8", "STARTAN3"}) {
        std::uint8_t field[16] = {};
        std::memcpy(field, name, std::strlen(name));
        field[8] = 'X';  // the byte behind an 8-character name is never printed
        EXPECT_EQ(std::string(out, leveldump::PutName(out, field, 8)), Reference("%-8s", name)) << name;
    }
}

}  // namespace
}  // namespace lumplooktest
