// SPDX-License-Identifier: GPL-2.0-or-later
// fuzz_seeds: writes the seed inputs of fuzz_lumplook, or of fuzz_textmap, into a
// directory.
//
//   fuzz_seeds DIR              fuzz_lumplook's seeds (tests/fuzz/corpus/)
//   fuzz_seeds --textmap DIR    fuzz_textmap's seeds (tests/fuzz/textmap_corpus/)
//
// Each seed is the two bytes of the input layout (level name selector and the bit
// that has LUMPLOOK_WAD name the WAD, allocation fault), the name bytes, then a WAD
// made with the WAD builder: the sample level
// whole, and broken on purpose in the ways the directory walk, the dumps and the
// overview must survive. tests/fuzz/corpus/ holds the files this program writes.
#include <cstdio>
#include <string>
#include <vector>

#include "wadbuild.h"

namespace {

using wadbuild::Bytes;

struct Seed {
    const char* FileName;
    Bytes Input;
};

// An input naming the level by text.
Bytes Named(const std::string& name, const Bytes& wad, int fault = 0) {
    Bytes input;
    input.push_back(static_cast<std::uint8_t>(name.size()));
    input.push_back(static_cast<std::uint8_t>(fault));
    input.insert(input.end(), name.begin(), name.end());
    input.insert(input.end(), wad.begin(), wad.end());
    return input;
}

// An input naming the level by the name of directory entry number entry.
Bytes ByEntry(int entry, const Bytes& wad) {
    Bytes input{static_cast<std::uint8_t>(128 + entry), 0};
    input.insert(input.end(), wad.begin(), wad.end());
    return input;
}

// The same input with its WAD named by LUMPLOOK_WAD (bit 6 of byte 0).
Bytes ViaVariable(Bytes input) {
    input[0] = static_cast<std::uint8_t>(input[0] | 0x40);
    return input;
}

// A small level of a few records each, so that the seeds stay small.
wadbuild::Level TinyLevel() {
    wadbuild::Level level;
    wadbuild::AddVertex(level.Vertexes, -600, -300);
    wadbuild::AddVertex(level.Vertexes, 600, -300);
    wadbuild::AddVertex(level.Vertexes, 600, 300);
    wadbuild::AddVertex(level.Vertexes, -600, 300);
    for (int i = 0; i < 4; ++i) {
        wadbuild::AddLinedef(level.Linedefs, i, (i + 1) % 4, 1 + 4 * i, 0, 0, i, -1);
        wadbuild::AddSidedef(level.Sidedefs, 0, 0, "-", "-", i == 0 ? "STARTAN3" : "BROWN1", 0);
        wadbuild::AddSeg(level.Segs, i, (i + 1) % 4, 0, i, 0, 0);
    }
    wadbuild::AddThing(level.Things, 0, 0, 90, 1, 7);
    wadbuild::AddThing(level.Things, 300, 100, 0, 44, 7);
    wadbuild::AddSubsector(level.Subsectors, 4, 0);
    wadbuild::AddNode(level.Nodes, {0, 0, 0, 600, 300, -300, -600, 600, 300, -300, -600, 600, -32768, -32768});
    wadbuild::AddSector(level.Sectors, 0, 128, "FLOOR4_8", "CEIL3_5", 160, 0, 0);
    level.Reject.assign(1, 0);
    level.Blockmap = wadbuild::MakeBlockmap(level.Vertexes, level.Linedefs);
    return level;
}

Bytes WadOf(const wadbuild::Level& level, const char* marker = "E1M1") {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, marker, level);
    return wadbuild::Build(wad);
}

std::vector<Seed> Seeds() {
    std::vector<Seed> seeds;
    const wadbuild::Level tiny = TinyLevel();
    const Bytes tinyWad = WadOf(tiny);

    seeds.push_back({"sample-e1m1", Named("E1M1", wadbuild::SampleWad())});
    seeds.push_back({"tiny-lower-case", Named("e1m1", tinyWad)});
    seeds.push_back({"tiny-by-entry", ByEntry(0, tinyWad)});
    seeds.push_back({"no-argument", Bytes{31, 0}});
    seeds.push_back({"name-test-fails", Named("MAP01", tinyWad)});
    seeds.push_back({"not-found", Named("E9M9", tinyWad)});
    seeds.push_back({"out-of-memory", Named("E1M1", tinyWad, 4)});

    {  // A second level behind another lump, found by its directory entry.
        wadbuild::Wad wad;
        wad.Lumps.push_back(wadbuild::MakeLump("PLAYPAL", Bytes(48, 7)));
        wadbuild::AddLevel(wad, "E1M1", tiny);
        wadbuild::AddLevel(wad, "E1M2", tiny);
        seeds.push_back({"second-level", ByEntry(12, wadbuild::Build(wad))});
    }
    {  // Lumps whose sizes are not whole records.
        wadbuild::Level odd = tiny;
        odd.Things.resize(odd.Things.size() - 3);
        odd.Linedefs.push_back(9);
        odd.Vertexes.resize(odd.Vertexes.size() - 1);
        odd.Blockmap.push_back(1);
        seeds.push_back({"odd-sizes", Named("E1M1", WadOf(odd))});
    }
    {  // Directory values outside the file: offsets past the end, negative sizes,
       // a lump running past the end of the file.
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", tiny);
        wad.Lumps[1].OverrideOffset = true;
        wad.Lumps[1].Offset = 0x7FFFFFF0;
        wad.Lumps[2].OverrideSize = true;
        wad.Lumps[2].Size = -14;
        wad.Lumps[4].OverrideSize = true;
        wad.Lumps[4].Size = 0x7FFFFFFF;
        wad.Lumps[10].OverrideOffset = true;
        wad.Lumps[10].Offset = -4;
        seeds.push_back({"bad-directory-values", Named("E1M1", wadbuild::Build(wad))});
    }
    {  // The marker near the end: fewer than ten entries follow it.
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", tiny);
        wad.Lumps.resize(5);
        seeds.push_back({"short-level", Named("E1M1", wadbuild::Build(wad))});
    }
    {  // The directory followed by other data that the walk reads on into; the
       // marker sits in that data.
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", tiny);
        wad.Trailer = Bytes(16, 0);
        const char* name = "E2M1";
        for (int i = 0; i < 4; ++i) wad.Trailer[8 + i] = static_cast<std::uint8_t>(name[i]);
        seeds.push_back({"marker-in-trailer", Named("E2M1", wadbuild::Build(wad))});
    }
    {  // A negative directory offset, and one past the end.
        wadbuild::Wad wad;
        wadbuild::AddLevel(wad, "E1M1", tiny);
        wad.OverrideDirectoryOffset = true;
        wad.DirectoryOffset = -16;
        seeds.push_back({"negative-directory", Named("E1M1", wadbuild::Build(wad))});
        wad.DirectoryOffset = 1 << 30;
        seeds.push_back({"directory-past-end", Named("E1M1", wadbuild::Build(wad))});
    }
    {  // Linedefs naming vertexes that do not exist, a map under 500 units, a
       // blockmap whose offsets point outside its words and run backwards.
        wadbuild::Level broken = tiny;
        broken.Linedefs.clear();
        wadbuild::AddLinedef(broken.Linedefs, 0, 65535, 28, 0, 0, 0, -1);
        wadbuild::AddLinedef(broken.Linedefs, 40000, 2, 16, 0, 0, 0, -1);
        broken.Vertexes.clear();
        wadbuild::AddVertex(broken.Vertexes, 10, 10);
        wadbuild::AddVertex(broken.Vertexes, 20, -30);
        wadbuild::AddVertex(broken.Vertexes, -32768, 32767);
        broken.Blockmap.clear();
        for (int word : {-128, -128, 2, 2, 9, 8000, 5, 4, 0, 1, 0xFFFF, 0}) wadbuild::Put16(broken.Blockmap, word);
        seeds.push_back({"broken-records", Named("E1M1", WadOf(broken))});
    }
    {  // Block lists that overlap: every second offset points at the first list word,
       // the others at the last word, so each such block lists some 16,000 words and
       // the lines would run to 670 MB; blockm.lev ends at its bound. Under 64 KiB.
        wadbuild::Level overlapping;
        const int offsets = 16380, first = 4 + offsets, last = 32670;
        for (int word : {0, 0, 128, 128}) wadbuild::Put16(overlapping.Blockmap, word);
        for (int b = 0; b < offsets; ++b) wadbuild::Put16(overlapping.Blockmap, b % 2 == 0 ? first : last);
        for (int w = first; w <= last; ++w) wadbuild::Put16(overlapping.Blockmap, w % 300);
        seeds.push_back({"overlapping-blockmap", Named("E1M1", WadOf(overlapping))});
    }
    {  // Long block lines that all fit below the 64 MiB bound of blockm.lev, then
       // some 13,000 blocks with empty lists whose labels alone would carry the file
       // past it: blockm.lev ends at its bound before the first label that does not
       // fit. 32,000 words, under 64 KiB.
        wadbuild::Level emptyBlocks;
        const int words = 32000, offsets = 15000, first = 4 + offsets, last = words - 1;
        const int longLines = ((64 << 20) - 400) / (7 + 5 * (last - first) + 2);
        for (int word : {0, 0, 1, 1}) wadbuild::Put16(emptyBlocks.Blockmap, word);
        for (int b = 0; b < offsets; ++b)
            wadbuild::Put16(emptyBlocks.Blockmap, b < 2 * longLines && b % 2 == 0 ? first : last);
        for (int w = first; w < last; ++w) wadbuild::Put16(emptyBlocks.Blockmap, 0);
        wadbuild::Put16(emptyBlocks.Blockmap, 0xFFFF);
        seeds.push_back({"empty-blocks-past-the-bound", Named("E1M1", WadOf(emptyBlocks))});
    }
    {  // An empty level: every lump of size 0.
        seeds.push_back({"empty-lumps", Named("E1M1", WadOf(wadbuild::Level{}))});
    }
    {  // A name of 30 characters, longer than the level name holds.
        seeds.push_back({"long-name", Named("E1M1XXXXXXXXXXXXXXXXXXXXXXXXXX", tinyWad)});
    }
    {  // The level formats beside DOOM's: Hexen records with BEHAVIOR; a TEXTMAP, whole
       // and cut in the middle of a block; extended nodes in NODES, GL nodes in SSECTORS.
        wadbuild::Wad hexen;
        wadbuild::AddHexenLevel(hexen, "E1M1", wadbuild::HexenLevel(tiny));
        seeds.push_back({"hexen-level", Named("E1M1", wadbuild::Build(hexen))});
        const std::string textmap = wadbuild::TextmapOf(tiny);
        wadbuild::Wad udmf;
        wadbuild::AddTextmapLevel(udmf, "E1M1", textmap);
        seeds.push_back({"udmf-level", Named("E1M1", wadbuild::Build(udmf))});
        wadbuild::Wad cut;
        wadbuild::AddTextmapLevel(cut, "E1M1", textmap.substr(0, textmap.size() / 2));
        seeds.push_back({"udmf-cut", Named("E1M1", wadbuild::Build(cut))});
        wadbuild::Level extended = tiny;
        extended.Segs.clear();
        extended.Subsectors.clear();
        extended.Nodes = {'Z', 'N', 'O', 'D', 0x78, 0x9C, 1, 2, 3};
        seeds.push_back({"extended-nodes", Named("E1M1", WadOf(extended))});
        extended.Nodes.clear();
        extended.Subsectors = {'X', 'G', 'L', '3', 4, 0, 0, 0};
        seeds.push_back({"gl-nodes-in-ssectors", Named("E1M1", WadOf(extended))});
    }
    {  // WADs that LUMPLOOK_WAD names: DOOM II level names, in each level format.
        seeds.push_back({"variable-map01", ViaVariable(Named("MAP01", WadOf(tiny, "MAP01")))});
        seeds.push_back({"variable-by-entry", ViaVariable(ByEntry(0, WadOf(tiny, "MAP07")))});
        wadbuild::Wad hexen;
        wadbuild::AddHexenLevel(hexen, "MAP01", wadbuild::HexenLevel(tiny));
        seeds.push_back({"variable-hexen-map01", ViaVariable(Named("map01", wadbuild::Build(hexen)))});
        wadbuild::Wad udmf;
        wadbuild::AddTextmapLevel(udmf, "MAP01", wadbuild::TextmapOf(tiny));
        seeds.push_back({"variable-udmf-map01", ViaVariable(Named("MAP01", wadbuild::Build(udmf)))});
        seeds.push_back({"variable-missing", ViaVariable(Named("MAP02", WadOf(tiny, "MAP01")))});
    }
    {  // No WAD bytes at all, and a header only.
        seeds.push_back({"empty-wad", Named("E1M1", Bytes{})});
        seeds.push_back({"header-only", Named("E1M1", wadbuild::Build(wadbuild::Wad{}))});
    }
    return seeds;
}

// fuzz_textmap's seeds: TEXTMAP texts, each input the text alone.
std::vector<Seed> TextmapSeeds() {
    auto text = [](const std::string& t) { return Bytes(t.begin(), t.end()); };
    const std::string tiny = wadbuild::TextmapOf(TinyLevel());
    const std::string sample = wadbuild::TextmapOf(wadbuild::SampleLevel());
    return {
        {"tiny-level", text(tiny)},
        {"sample-level", text(sample)},
        {"cut-in-a-block", text(sample.substr(0, sample.size() / 3))},
        {"numbers", text("vertex { x = +12; y = -0x1F; } vertex { x = 017; y = 1.5e2; } vertex { x = .5E-1; y = 5.; }"
                         "thing { x = 1e999; y = -99999999999999999999; type = 0X7fffffff; angle = 1.0e+2; }")},
        {"strings-and-comments", text("namespace = \"zdoom\"; // line\n/* block\n comment */ sector { texturefloor = "
                                      "\"a\\\"b\\\\\"; comment = \"/* not */\"; }\nthing { type = 3004; }")},
        {"broken", text("vertex { x = = 1; y 2 } } 42 { linedef { v1 = 0; v2 = -1; blocking = true; secret = tru; }"
                        "\n\"unterminated")},
        {"unknown-blocks-and-keys", text("fooblock { bar = 1; } vertex { z = 3; user_x = \"u\"; x = 1; y = 1; }")},
        {"spoiled-sides", text("sector { heightfloor = 0; } sector { heightfloor = 8 } sector { texturefloor = \"F\"; }"
                               "sidedef { sector = 0; } sidedef { sector = 1; } sidedef { sector 2; } sidedef { sector = 2; }"
                               "linedef { sidefront = 0; sideback = 3; } linedef { sidefront = 1; }"
                               "linedef { sidefront = 3; sideback = 2; } linedef { sidefront = 9; sideback = 1; }")},
    };
}

}  // namespace

int main(int argc, char** argv) {
    const bool textmap = argc == 3 && std::string(argv[1]) == "--textmap";
    if (argc != 2 && !textmap) {
        std::fputs("usage: fuzz_seeds DIR\n       fuzz_seeds --textmap DIR\n", stderr);
        return 2;
    }
    const std::string directory = argv[argc - 1];
    for (const Seed& seed : textmap ? TextmapSeeds() : Seeds()) {
        const std::string path = directory + "/" + seed.FileName;
        if (!wadbuild::WriteFile(path, seed.Input)) {
            std::perror(path.c_str());
            return 1;
        }
    }
    return 0;
}
