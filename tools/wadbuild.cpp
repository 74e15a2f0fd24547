// SPDX-License-Identifier: GPL-2.0-or-later
// wadbuild: writes WAD files for the demo, the tests and the fuzz seeds.
//
//   wadbuild sample OUT.WAD                  a small made-up level as E1M1
//   wadbuild pack OUT.WAD [-iwad] NAME[=FILE] ...
//                                            lumps in the order given; a NAME
//                                            without =FILE is an empty lump
//   wadbuild hexen OUT.WAD IN.WAD LEVEL      IN.WAD's DOOM-format LEVEL as a
//                                            Hexen-format level (with BEHAVIOR)
//   wadbuild udmf OUT.WAD IN.WAD LEVEL       IN.WAD's DOOM-format LEVEL as a UDMF
//                                            level (TEXTMAP, ENDMAP)
#include <cstdio>
#include <cstring>
#include <string>

#include "wadbuild.h"

namespace {

int Usage() {
    std::fputs("usage: wadbuild sample OUT.WAD\n"
               "       wadbuild pack OUT.WAD [-iwad] NAME[=FILE] ...\n"
               "       wadbuild hexen|udmf OUT.WAD IN.WAD LEVEL\n", stderr);
    return 2;
}

// Reads a whole file into bytes; false when it cannot be read.
bool ReadWhole(const char* path, wadbuild::Bytes& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    unsigned char chunk[65536];
    std::size_t got = 0;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.insert(bytes.end(), chunk, chunk + got);
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    return !failed;
}

int Written(const char* path, const wadbuild::Bytes& bytes) {
    if (!wadbuild::WriteFile(path, bytes)) {
        std::perror(path);
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return Usage();
    const char* out = argv[2];
    if (std::strcmp(argv[1], "sample") == 0 && argc == 3) return Written(out, wadbuild::SampleWad());
    const bool hexen = std::strcmp(argv[1], "hexen") == 0, udmf = std::strcmp(argv[1], "udmf") == 0;
    if ((hexen || udmf) && argc == 5) {
        wadbuild::Bytes in;
        if (!ReadWhole(argv[3], in)) {
            std::perror(argv[3]);
            return 1;
        }
        wadbuild::Level level;
        if (!wadbuild::ReadLevel(in, argv[4], level)) {
            std::fprintf(stderr, "wadbuild: %s holds no level %s with ten lumps behind it\n", argv[3], argv[4]);
            return 1;
        }
        wadbuild::Wad wad;
        if (hexen) wadbuild::AddHexenLevel(wad, argv[4], wadbuild::HexenLevel(level));
        else wadbuild::AddTextmapLevel(wad, argv[4], wadbuild::TextmapOf(level));
        return Written(out, wadbuild::Build(wad));
    }
    if (std::strcmp(argv[1], "pack") != 0) return Usage();
    wadbuild::Wad wad;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "-iwad") == 0) {
            wad.Identification = "IWAD";
            continue;
        }
        const char* equals = std::strchr(argv[i], '=');
        wadbuild::Lump lump;
        lump.Name = equals ? std::string(argv[i], static_cast<std::size_t>(equals - argv[i])) : std::string(argv[i]);
        if (lump.Name.empty() || lump.Name.size() > 8) {
            std::fprintf(stderr, "wadbuild: lump name of 1 to 8 characters expected: %s\n", argv[i]);
            return 2;
        }
        if (equals && !ReadWhole(equals + 1, lump.Data)) {
            std::perror(equals + 1);
            return 1;
        }
        wad.Lumps.push_back(std::move(lump));
    }
    return Written(out, wadbuild::Build(wad));
}
