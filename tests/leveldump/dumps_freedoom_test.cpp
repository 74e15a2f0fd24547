// SPDX-License-Identifier: GPL-2.0-or-later
// The DOOM-format dumps of freedoom's 68 levels, byte for byte as the dumper wrote them
// before it read the other level formats: each level's ten dump files hashed (FNV-1a,
// 64 bits, the files in lump order) against the hashes of that older build's files
// (which were compared with them file by file). A level whose ten lumps hash otherwise
// than freedoom 0.12.1's (another freedoom) is left out and counted.
#include <cstdint>
#include <cstdlib>

#include "lumplook_fixture.h"

namespace lumplooktest {
namespace {

// The caller passes in the running hash, so chained calls hash several strings as if they were
// one. Lengths and boundaries are not mixed in: "ab" then "c" gives the same result as "a" then
// "bc", and an empty string leaves the hash unchanged.
std::uint64_t Fnv1a(const std::string& bytes, std::uint64_t hash) {
    for (const char c : bytes) {
        // The cast keeps the byte in 0..255. Where char is signed, a byte such as 0x80 would
        // otherwise be sign-extended and flip the upper 56 bits as well. FNV-1a needs this XOR
        // before the multiplication.
        hash ^= static_cast<std::uint8_t>(c);
        // Unsigned overflow wraps modulo 2^64, which is the reduction the 64-bit hash relies on.
        hash *= 1099511628211ull;
    }
    return hash;
}
constexpr std::uint64_t FnvStart = 1469598103934665603ull;

// One row of the expected results. LumpsHash decides whether the installed level is comparable at
// all; only then is DumpHash checked.
struct LevelDumps {
    // The file name without its directory and ".wad", which the test adds.
    const char* Wad;  // freedoom1 or freedoom2
    const char* Level;
    std::uint64_t LumpsHash;  // the ten lumps behind the marker, in directory order
    std::uint64_t DumpHash;   // things.lev ... blockm.lev
};

// Rows of the same WAD stay together because the test holds one WAD in memory and reads again
// whenever the path changes. There are 36 rows for freedoom1 and 32 for freedoom2; the total of 68
// is repeated at the end of the test, so a row added or removed here must change it there.
const LevelDumps Levels[] = {
    {"freedoom1", "E1M1", 0x95D5ADB819F1104Cull, 0xECB797F6F6E8F9ACull},
    {"freedoom1", "E1M2", 0xF630D8F8F62403E7ull, 0xA64F6915181952C9ull},
    {"freedoom1", "E1M3", 0x3429F3ECB9E914B2ull, 0x542DFC77D35B35C9ull},
    {"freedoom1", "E1M4", 0x74178EA5DE718188ull, 0x3F3A47AD17040E10ull},
    {"freedoom1", "E1M5", 0x4156DAD2E9486CB1ull, 0x7ADBE881744B9518ull},
    {"freedoom1", "E1M6", 0x26594CD36D82FBBFull, 0xAC0E1F3AA99B7F67ull},
    {"freedoom1", "E1M7", 0xBBCCBCB38D869306ull, 0xE9FCE98ABCDC44C4ull},
    {"freedoom1", "E1M8", 0x1659A6A24F97C200ull, 0x4D2ECBAF19438CF4ull},
    {"freedoom1", "E1M9", 0x46C948FF1776CAF1ull, 0x2E32878367D87082ull},
    {"freedoom1", "E2M1", 0xA617125EAC4024BAull, 0x26E815F6CFD4BC7Dull},
    {"freedoom1", "E2M2", 0x08C0291F2765454Dull, 0xA5801B35C7A524F3ull},
    {"freedoom1", "E2M3", 0xBC28E197F5FF2B38ull, 0xA81A9B580A9E43F1ull},
    {"freedoom1", "E2M4", 0x7181EDD4B944B55Bull, 0xBB51B5913DE57388ull},
    {"freedoom1", "E2M5", 0x3C2688E9923873B3ull, 0xF3C5D32EC305CF26ull},
    {"freedoom1", "E2M6", 0xB64B3DA5907FC363ull, 0x5AC3A7D8690285D6ull},
    {"freedoom1", "E2M7", 0x333D6A93FC1C03D7ull, 0xE8228A6ADE74CFAEull},
    {"freedoom1", "E2M8", 0x9511CE806114FA63ull, 0x54BDD73CB7A7142Full},
    {"freedoom1", "E2M9", 0xF8D254135E642AC8ull, 0x61ED44FF43D27BFBull},
    {"freedoom1", "E3M1", 0x74F4C76C427128C1ull, 0xADE0609D5BA2EF21ull},
    {"freedoom1", "E3M2", 0x222DEE5701343461ull, 0xFC4888B2D18919BCull},
    {"freedoom1", "E3M3", 0xCF6C3D4D504C48CDull, 0x23F78F166E4CD0F0ull},
    {"freedoom1", "E3M4", 0xFB384FC057FBF5E3ull, 0x6F349BB03533C549ull},
    {"freedoom1", "E3M5", 0x9D4343C5F0ABB05Bull, 0x06A9A8BC0EDA2809ull},
    {"freedoom1", "E3M6", 0x86D405C4AFA4A335ull, 0x48AA2B9FF97CD3D5ull},
    {"freedoom1", "E3M7", 0xCB21A66F646B3EA2ull, 0x6091C048F6A87DBDull},
    {"freedoom1", "E3M8", 0x36FA6939168A08CFull, 0xF87C3B67F3E41866ull},
    {"freedoom1", "E3M9", 0x235F2231AF7B4BAFull, 0x273AA0B0D19B2EB7ull},
    {"freedoom1", "E4M1", 0x5207EF5BBD5E9C7Full, 0xC9ADBFB43199B940ull},
    {"freedoom1", "E4M2", 0x21DDEC8F70F94753ull, 0x2F6913F7B03BB0AEull},
    {"freedoom1", "E4M3", 0x1E3C82C04578BFDDull, 0xA6FDEFFE196B6EFDull},
    {"freedoom1", "E4M4", 0x96DDBB2CAAF4011Bull, 0xF2B2EF009321222Cull},
    {"freedoom1", "E4M5", 0xD5D4603161CED33Eull, 0xE9836D2FE0429907ull},
    {"freedoom1", "E4M6", 0xE15A2F460AE0DFF6ull, 0x1D5CF74C50684A41ull},
    {"freedoom1", "E4M7", 0x00832442BD112CA4ull, 0x4C18E9B16EE304A3ull},
    {"freedoom1", "E4M8", 0x398895C227CF2878ull, 0x7FC814517F4687E8ull},
    {"freedoom1", "E4M9", 0xED5AEDB12D47006Full, 0xC4597A5578CF879Cull},
    {"freedoom2", "MAP01", 0xBA99E20A3EF9116Full, 0xC4050B97CFF7F0BBull},
    {"freedoom2", "MAP02", 0x1AE53584F0177B23ull, 0x136E1A8DE052E5FBull},
    {"freedoom2", "MAP03", 0xE08EE7553A22B4C3ull, 0x97867DA266EC1A53ull},
    {"freedoom2", "MAP04", 0x2D4D927647F4F051ull, 0xF758D4C6F0969870ull},
    {"freedoom2", "MAP05", 0xBA64077E2EFB924Aull, 0xC5FD3A1F72FB1BF5ull},
    {"freedoom2", "MAP06", 0x776604239D771BB7ull, 0xF1621A9A0B47E6B5ull},
    {"freedoom2", "MAP07", 0x01EC8E356F106FA3ull, 0x70126EDE20D54879ull},
    {"freedoom2", "MAP08", 0x808C5DE03E777FF0ull, 0x84219D02773BC8F6ull},
    {"freedoom2", "MAP09", 0x465D05CD3AB55FE8ull, 0xCA783F0C1B8325C5ull},
    {"freedoom2", "MAP10", 0x17675C6AAD4F5669ull, 0x7249A4384FF7C0DCull},
    {"freedoom2", "MAP11", 0x852422B2A6349BD0ull, 0xAE801BB79C8A5578ull},
    {"freedoom2", "MAP12", 0xFFEF2DC0B34DE9CDull, 0x63659A7BD224FE4Cull},
    {"freedoom2", "MAP13", 0xAF81BCF793914FDBull, 0xAA50C782D7567D9Bull},
    {"freedoom2", "MAP14", 0x273C033A285AA27Full, 0xD8EEECF5ECDF1E83ull},
    {"freedoom2", "MAP15", 0xCB985D37CB6821E4ull, 0x39685B8E33724B46ull},
    {"freedoom2", "MAP16", 0xB1A456359D9F21DEull, 0xDF71F34F6A40362Full},
    {"freedoom2", "MAP17", 0x59318217C5F8C8D7ull, 0xB07E85F456EDC261ull},
    {"freedoom2", "MAP18", 0xCD3AB62983746039ull, 0x2EE1731345992D66ull},
    {"freedoom2", "MAP19", 0xE2994B4ECD2C947Bull, 0xBD06DC06DC047546ull},
    {"freedoom2", "MAP20", 0xDD7456D139879961ull, 0xE50B9EDA2510C2DEull},
    {"freedoom2", "MAP21", 0xF143A79561E79CA8ull, 0xE6FD291BCC47FF69ull},
    {"freedoom2", "MAP22", 0xCB3BE7E398281762ull, 0x17ACCBC21EFC921Aull},
    {"freedoom2", "MAP23", 0xD912EFF0F3B8246Aull, 0xA55421C592E73D0Dull},
    {"freedoom2", "MAP24", 0x597F4DCFB9BF7E69ull, 0xE72E648A963F7718ull},
    {"freedoom2", "MAP25", 0x4B2648E4A90864DFull, 0xDF10CA646F04176Bull},
    {"freedoom2", "MAP26", 0xE61A0A44A6EC4920ull, 0x0D0E269881510FECull},
    {"freedoom2", "MAP27", 0x0CCA99C8EB0781A8ull, 0x2CFE01C89E3606E3ull},
    {"freedoom2", "MAP28", 0xB5E73B6828C183C1ull, 0x2FD4B02010792B65ull},
    {"freedoom2", "MAP29", 0x546D8385A06C2785ull, 0x6DEC8C44265DA7EAull},
    {"freedoom2", "MAP30", 0x2E2D992291A5EFFBull, 0x86BDCDD43B234CDCull},
    {"freedoom2", "MAP31", 0x9B56712263079170ull, 0x856B787E2C984BF8ull},
    {"freedoom2", "MAP32", 0xF92103F102345122ull, 0x6FB3B59A8FA2519Aull},
};

// The hash of the ten lumps behind the level's marker in the WAD's bytes; 0 when the
// WAD has no such level.
std::uint64_t LumpsHash(const std::string& wad, const std::string& level) {
    // Reads a 32-bit field of the WAD at byte offset i; the four bytes from i on must lie inside
    // the string.
    auto at32 = [&wad](std::size_t i) {
        return static_cast<std::size_t>(leveldump::Signed32(reinterpret_cast<const std::uint8_t*>(&wad[i])));
    };
    // The WAD header holds the number of directory entries at byte 4 and the directory's offset at
    // byte 8.
    const std::size_t count = at32(4), directory = at32(8);
    // A marker counts only if ten entries follow it: with 11 entries only e = 0 is tried, with 10
    // or fewer none. Adding to e instead of subtracting from count avoids an unsigned wrap for
    // small directories.
    for (std::size_t e = 0; e + 10 < count; ++e) {
        // A directory entry takes 16 bytes: the lump's offset at 0, its size at 4, its name at 8.
        // The name has no terminator when it fills all 8 bytes, so the length is given.
        std::string name(&wad[directory + 16 * e + 8], 8);
        // Cuts the NUL padding. For a full 8-character name find returns npos and substr keeps all
        // of it. The first matching entry wins.
        if (name.substr(0, name.find('\0')) != level) continue;
        std::uint64_t hash = FnvStart;
        // Starts at 1 to pass over the marker itself: for a marker at entry 6, entries 7 to 16 are
        // hashed.
        for (std::size_t k = 1; k <= 10; ++k) {
            const std::size_t entry = directory + 16 * (e + k);
            // substr shortens a lump that runs past the end of the file, but throws
            // std::out_of_range if its offset lies beyond the end. An empty lump adds nothing to
            // the hash.
            hash = Fnv1a(wad.substr(at32(entry), at32(entry + 4)), hash);
        }
        return hash;
    }
    // No row has a LumpsHash of 0, so a missing level is counted by the test as other data.
    return 0;
}

// Each level passes two gates before its dumps are judged: its WAD must be readable and its lumps
// must hash as in the table. Another release of the data therefore cannot look like a change in
// the dumper.
TEST_F(LumplookTest, EveryFreedoomLevelsDumpsAreTheDoomFormatsOfBefore) {
    int compared = 0, otherData = 0;
    std::string wadName, wad;
    for (const LevelDumps& level : Levels) {
        const std::string path = std::string("/usr/share/games/doom/") + level.Wad + ".wad";
        // wadName is set even if the read yields nothing, so a missing WAD is not tried again for
        // each of its levels.
        if (path != wadName) {
            wadName = path;
            wad = ReadWhole(path);
        }
        if (wad.empty()) continue;  // not installed
        if (LumpsHash(wad, level.Level) != level.LumpsHash) {
            ++otherData;
            continue;
        }
        // Must come before Run, which is given only the level's name. A failure ends the test,
        // since the following dumps could come from another WAD.
        ASSERT_EQ(::setenv("LUMPLOOK_WAD", path.c_str(), 1), 0);
        const RunResult r = Run({level.Level});
        EXPECT_EQ(r.Status, 0) << level.Level;
        std::uint64_t hash = FnvStart;
        // The ten files go into one hash in the order of DumpNames(), so a mismatch names the
        // level but not the file, and reordering that list would change every result.
        for (const std::string& name : DumpNames()) hash = Fnv1a(Dump(name), hash);
        EXPECT_EQ(hash, level.DumpHash) << level.Wad << " " << level.Level << ": a dump file is not as before";
        ++compared;
    }
    // GTEST_SKIP returns from the test, so the checks below run only after at least one level was
    // compared.
    if (compared == 0) GTEST_SKIP() << "freedoom 0.12.1 is not installed (" << otherData << " levels of other data)";
    EXPECT_EQ(compared + otherData, 68);
    if (otherData > 0) std::printf("%d levels hold other data than freedoom 0.12.1's and were left out\n", otherData);
}

}  // namespace
}  // namespace lumplooktest
