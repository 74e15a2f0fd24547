// SPDX-License-Identifier: GPL-2.0-or-later
// overview.svg: the overview's lines and things as SVG elements.
#include "overviewsvg.h"

#include <cstdio>
#include <string_view>
#include <type_traits>

#include "dumptext.h"
#include "graphics.h"
#include "outputs.h"

namespace leveldump {
namespace {

DumpFile Svg;  // one large buffer: module state, not the stack

// name with the characters XML reads specially written as references, and every byte
// outside printable ASCII as "?" (a WAD's names and paths may hold any bytes, and the
// file must stay well-formed UTF-8). At most SvgNameRoom bytes of name are taken.
void PutName(char* out, std::size_t room, const char* name) {
    std::size_t used = 0;
    for (std::size_t i = 0; name[i] != '\0' && i < SvgNameRoom; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const char* text = c == '&' ? "&amp;" : c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '"' ? "&quot;" : nullptr;
        char plain[2] = {c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '?', '\0'};
        if (text == nullptr) text = plain;
        for (; *text != '\0' && used + 1 < room; ++text) out[used++] = *text;
    }
    out[used] = '\0';
}

// A colour or flags in hexadecimal with zeros in front up to Digits (%06X, %04X).
struct HexField {
    unsigned Value;
    unsigned Digits;
};

// One piece of an element's text at `at`, as the dump lines are written: a text as it
// stands, a number in decimal (%d), a HexField.
template <typename Piece>
char* Put(char* at, const Piece& piece) {
    if constexpr (std::is_integral_v<Piece>) {
        return PutDecimal(at, static_cast<int>(piece), 0);
    } else if constexpr (std::is_same_v<Piece, HexField>) {
        return PutHexZeros(at, piece.Value, piece.Digits);
    } else {
        const std::string_view text(piece);
        for (char c : text) *at++ = c;
        return at;
    }
}

// An element of its pieces, in order, into the buffer (at most SvgElementRoom bytes).
template <typename... Pieces>
void PutElement(const Pieces&... pieces) {
    char* at = DumpRoom(Svg);
    ((at = Put(at, pieces)), ...);
    DumpWritten(Svg, at);
}
static_assert(SvgElementRoom <= DumpRoomLimit);

HexField Colour(int colour) { return {platform::PictureColour(colour), 6}; }

}  // namespace

void WriteOverviewSvg(const MapView& view, const LevelDrawing& drawing, const char* levelName, const char* wadName) {
    CreateDump(Svg, SvgFileName);
    // The picture's 640 x 480 pixels in map units: a pixel is scale units wide, and the
    // screen point (320, 240) is the map point (-OffsetX, -OffsetY). The map's y runs
    // up; the group turns it over for SVG's y, which runs down. Lines are a picture
    // pixel wide, and things a picture pixel round.
    const std::int64_t scale = view.ScaleX != 0 ? view.ScaleX : 1;
    const std::int64_t left = -320 * scale - view.OffsetX;
    const std::int64_t top = view.OffsetY - 240 * scale;
    char level[6 * SvgNameRoom + 1];
    char wad[6 * SvgNameRoom + 1];
    PutName(level, sizeof level, levelName);
    PutName(wad, sizeof wad, wadName);
    char head[SvgFrameRoom];
    const int length = std::snprintf(
        head, sizeof head,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"640\" height=\"480\" viewBox=\"%lld %lld %lld %lld\">\n"
        "<title>%s of %s: %u linedefs, %u things, %lld map units a pixel</title>\n"
        "<rect x=\"%lld\" y=\"%lld\" width=\"%lld\" height=\"%lld\" fill=\"#000000\"/>\n"
        "<g transform=\"scale(1,-1)\" stroke-width=\"%lld\" stroke-linecap=\"square\">\n",
        static_cast<long long>(left), static_cast<long long>(top), static_cast<long long>(640 * scale),
        static_cast<long long>(480 * scale), level, wad, drawing.LinedefCount, drawing.ThingCount,
        static_cast<long long>(scale), static_cast<long long>(left), static_cast<long long>(top),
        static_cast<long long>(640 * scale), static_cast<long long>(480 * scale), static_cast<long long>(scale));
    if (length > 0) WriteDumpText(Svg, std::string_view(head, static_cast<std::size_t>(length) < sizeof head ? length : sizeof head - 1));

    // The linedefs the picture draws (both vertexes in the table), in its order.
    for (std::uint32_t i = 0; i < drawing.LinedefCount; ++i) {
        const DrawLinedef& line = drawing.Linedefs[i];
        if (line.V1 >= drawing.VertexCount || line.V2 >= drawing.VertexCount) continue;
        const DrawVertex& a = drawing.Vertexes[line.V1];
        const DrawVertex& b = drawing.Vertexes[line.V2];
        PutElement("<line x1=\"", a.X, "\" y1=\"", a.Y, "\" x2=\"", b.X, "\" y2=\"", b.Y, "\" stroke=\"#",
                   Colour(static_cast<int>(line.Flags & 15u)), "\"><title>Linedef ", i, ": vertex ", line.V1, " (", a.X,
                   ", ", a.Y, ") to vertex ", line.V2, " (", b.X, ", ", b.Y, "), flags 0x", HexField{line.Flags, 4},
                   ", special ", line.Special, ", tag ", line.Tag, ", front sidedef ", line.Front, ", back sidedef ",
                   line.Back, "</title></line>\n");
    }
    // Every thing, over the lines; one whose pixel is outside the picture lies outside
    // the view box, where a reader of the file still finds it.
    for (std::uint32_t i = 0; i < drawing.ThingCount; ++i) {
        const DrawThing& thing = drawing.Things[i];
        PutElement("<circle cx=\"", thing.X, "\" cy=\"", thing.Y, "\" r=\"", scale, "\" fill=\"#", Colour(thing.Type & 15),
                   "\"><title>Thing ", i, ": type ", thing.Type, ", angle ", thing.Angle, ", options ", thing.Options,
                   ", at (", thing.X, ", ", thing.Y, ")</title></circle>\n");
    }
    WriteDumpText(Svg, "</g>\n</svg>\n");
    CloseDump(Svg);
}

}  // namespace leveldump
