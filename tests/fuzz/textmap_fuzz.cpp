// Fuzz target for the TEXTMAP parse: one input is one TEXTMAP text.
//
// Besides the sanitizers, each input checks what every parse must give: a first
// pass without room counts the blocks; a second with room for some of them stores
// exactly the first ones of each kind and finds the same counts, error line and
// cut; every coordinate lies in -32768..32767; the error line lies in the text.
#include <algorithm>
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
    parse.Vertexes = {vertexes.data(), static_cast<std::uint32_t>(vertexes.size()), 0, 0, 0};
    parse.Linedefs = {linedefs.data(), static_cast<std::uint32_t>(linedefs.size()), 0, 0, 0};
    parse.Things = {things.data(), static_cast<std::uint32_t>(things.size()), 0, 0, 0};
    leveldump::ParseTextmap(text, parse);

    if (parse.Vertexes.Seen != counted.Vertexes.Seen || parse.Linedefs.Seen != counted.Linedefs.Seen ||
        parse.Things.Seen != counted.Things.Seen)
        Fail("the second parse counted other blocks than the first");
    if (parse.ErrorLine != counted.ErrorLine || parse.Cut != counted.Cut)
        Fail("the second parse found another error line or cut than the first");
    if (parse.Vertexes.Dropped != counted.Vertexes.Dropped || parse.Linedefs.Dropped != counted.Linedefs.Dropped ||
        parse.Things.Dropped != counted.Things.Dropped)
        Fail("the second parse dropped other blocks than the first");
    // The first blocks up to the room, less the spoiled ones (and the linedefs that
    // name a dropped vertex).
    const std::uint32_t goodThings = parse.Things.Seen - parse.Things.Dropped;
    if (parse.Things.Count != std::min<std::size_t>(goodThings, things.size()))
        Fail("the parse stored other than the first whole things up to its room");
    if (parse.Vertexes.Count > vertexes.size() || parse.Vertexes.Count + parse.Vertexes.Dropped < vertexes.size())
        Fail("the parse stored other than the first whole vertexes up to its room");
    if (parse.Linedefs.Count > std::min<std::size_t>(parse.Linedefs.Seen - parse.Linedefs.Dropped, linedefs.size()))
        Fail("the parse stored more linedefs than the whole ones up to its room");
    for (std::uint32_t i = 0; i < parse.Linedefs.Count && parse.Vertexes.Dropped > 0; ++i)
        for (const std::uint32_t end : {linedefs[i].V1, linedefs[i].V2})
            if (end != leveldump::NoVertex && end >= parse.Vertexes.Count) Fail("a linedef names a dropped vertex");
    vertexes.resize(parse.Vertexes.Count);
    things.resize(parse.Things.Count);
    for (const leveldump::DrawVertex& v : vertexes)
        if (!InRange(v.X) || !InRange(v.Y)) Fail("a vertex outside -32768..32767");
    for (const leveldump::DrawThing& t : things)
        if (!InRange(t.X) || !InRange(t.Y)) Fail("a thing outside -32768..32767");
    std::uint64_t lines = 1;
    for (const char c : text) lines += c == '\n';
    if (parse.ErrorLine > lines) Fail("an error line past the text's last line");
    return 0;
}
