// overview.svg: the overview's lines and things as SVG elements.
#include "overviewsvg.h"

#include <cstdio>

#include "dumptext.h"
#include "graphics.h"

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

// The pieces of an element's text, written at `at` as the dump lines are: a text as
// it stands, a number in decimal (%d), a colour or flags in hexadecimal (%06X, %04X).
inline char* Text(char* at, std::string_view text) {
    for (char c : text) *at++ = c;
    return at;
}
inline char* Number(char* at, std::int64_t value) { return PutDecimal(at, static_cast<int>(value), 0); }
inline char* Colour(char* at, int colour) { return PutHexZeros(at, platform::PictureColour(colour), 6); }

}  // namespace

void WriteOverviewSvg(const MapView& view, const LevelDrawing& drawing, const char* levelName, const char* wadName) {
    CreateDump(Svg, "overview.svg");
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
        char* at = DumpRoom(Svg);
        at = Number(Text(at, "<line x1=\""), a.X);
        at = Number(Text(at, "\" y1=\""), a.Y);
        at = Number(Text(at, "\" x2=\""), b.X);
        at = Number(Text(at, "\" y2=\""), b.Y);
        at = Colour(Text(at, "\" stroke=\"#"), static_cast<int>(line.Flags & 15u));
        at = Number(Text(at, "\"><title>Linedef "), i);
        at = Number(Text(at, ": vertex "), line.V1);
        at = Number(Text(at, " ("), a.X);
        at = Number(Text(at, ", "), a.Y);
        at = Number(Text(at, ") to vertex "), line.V2);
        at = Number(Text(at, " ("), b.X);
        at = Number(Text(at, ", "), b.Y);
        at = PutHexZeros(Text(at, "), flags 0x"), line.Flags, 4);
        at = Number(Text(at, ", special "), line.Special);
        at = Number(Text(at, ", tag "), line.Tag);
        at = Number(Text(at, ", front sidedef "), line.Front);
        at = Number(Text(at, ", back sidedef "), line.Back);
        DumpWritten(Svg, Text(at, "</title></line>\n"));
    }
    // The things whose pixel is in the picture, over the lines.
    for (std::uint32_t i = 0; i < drawing.ThingCount; ++i) {
        const DrawThing& thing = drawing.Things[i];
        if (!InPicture(ToScreen(view, thing.X, thing.Y))) continue;
        char* at = DumpRoom(Svg);
        at = Number(Text(at, "<circle cx=\""), thing.X);
        at = Number(Text(at, "\" cy=\""), thing.Y);
        at = Number(Text(at, "\" r=\""), scale);
        at = Colour(Text(at, "\" fill=\"#"), thing.Type & 15);
        at = Number(Text(at, "\"><title>Thing "), i);
        at = Number(Text(at, ": type "), thing.Type);
        at = Number(Text(at, ", angle "), thing.Angle);
        at = Number(Text(at, ", options "), thing.Options);
        at = Number(Text(at, ", at ("), thing.X);
        at = Number(Text(at, ", "), thing.Y);
        DumpWritten(Svg, Text(at, ")</title></circle>\n"));
    }
    WriteDumpText(Svg, "</g>\n</svg>\n");
    CloseDump(Svg);
}

}  // namespace leveldump
