// Fuzz target for the TEXTMAP parse: one input is one TEXTMAP text.
//
// Besides the sanitizers, each input checks what every parse must give: a first
// pass without room counts the blocks; a second with room for some of them stores
// exactly the first ones of each kind and finds the same counts, error line and
// cut; every coordinate lies in -32768..32767; the error line lies in the text.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "textmap.h"

namespace {

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_textmap: %s\n", what);
    std::abort();
}

// Room for at most this many records of a kind: the rest is only counted.
constexpr std::uint32_t FuzzRoom = 4096;

template <typename Record>
std::uint32_t RoomFor(const leveldump::TextTable<Record>& counted) {
    return counted.Seen < FuzzRoom ? counted.Seen : FuzzRoom;
}

bool InRange(std::int32_t coordinate) { return coordinate >= -32768 && coordinate <= 32767; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    leveldump::TextmapParse counted{};
    leveldump::ParseTextmap(text, counted);
    if (counted.Vertexes.Count != 0 || counted.Linedefs.Count != 0 || counted.Things.Count != 0)
        Fail("a parse without room stored records");

    std::vector<leveldump::DrawVertex> vertexes(RoomFor(counted.Vertexes));
    std::vector<leveldump::DrawLinedef> linedefs(RoomFor(counted.Linedefs));
    std::vector<leveldump::DrawThing> things(RoomFor(counted.Things));
    leveldump::TextmapParse parse{};
    parse.Vertexes = {vertexes.data(), static_cast<std::uint32_t>(vertexes.size()), 0, 0};
    parse.Linedefs = {linedefs.data(), static_cast<std::uint32_t>(linedefs.size()), 0, 0};
    parse.Things = {things.data(), static_cast<std::uint32_t>(things.size()), 0, 0};
    leveldump::ParseTextmap(text, parse);

    if (parse.Vertexes.Seen != counted.Vertexes.Seen || parse.Linedefs.Seen != counted.Linedefs.Seen ||
        parse.Things.Seen != counted.Things.Seen)
        Fail("the second parse counted other blocks than the first");
    if (parse.ErrorLine != counted.ErrorLine || parse.Cut != counted.Cut)
        Fail("the second parse found another error line or cut than the first");
    if (parse.Vertexes.Count != vertexes.size() || parse.Linedefs.Count != linedefs.size() ||
        parse.Things.Count != things.size())
        Fail("the parse stored other than the first blocks up to its room");
    for (const leveldump::DrawVertex& v : vertexes)
        if (!InRange(v.X) || !InRange(v.Y)) Fail("a vertex outside -32768..32767");
    for (const leveldump::DrawThing& t : things)
        if (!InRange(t.X) || !InRange(t.Y)) Fail("a thing outside -32768..32767");
    std::uint64_t lines = 1;
    for (const char c : text) lines += c == '\n';
    if (parse.ErrorLine > lines) Fail("an error line past the text's last line");
    return 0;
}
