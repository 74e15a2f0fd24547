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

// One element's text, at most SvgElementRoom bytes.
template <typename... Values>
void PutElement(const char* format, Values... values) {
    char* at = DumpRoom(Svg);
    const int length = std::snprintf(at, SvgElementRoom, format, values...);
    if (length > 0) DumpWritten(Svg, at + (static_cast<std::size_t>(length) < SvgElementRoom ? length : SvgElementRoom - 1));
}
static_assert(SvgElementRoom <= DumpRoomLimit);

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
        PutElement("<line x1=\"%d\" y1=\"%d\" x2=\"%d\" y2=\"%d\" stroke=\"#%06X\"><title>Linedef %u: vertex %u (%d, %d) "
                   "to vertex %u (%d, %d), flags 0x%04X, special %d, tag %d, front sidedef %d, back sidedef "
                   "%d</title></line>\n",
                   a.X, a.Y, b.X, b.Y, platform::PictureColour(static_cast<int>(line.Flags & 15u)), i, line.V1, a.X,
                   a.Y, line.V2, b.X, b.Y, line.Flags, line.Special, line.Tag, line.Front, line.Back);
    }
    // The things whose pixel is in the picture, over the lines.
    for (std::uint32_t i = 0; i < drawing.ThingCount; ++i) {
        const DrawThing& thing = drawing.Things[i];
        if (!InPicture(ToScreen(view, thing.X, thing.Y))) continue;
        PutElement("<circle cx=\"%d\" cy=\"%d\" r=\"%lld\" fill=\"#%06X\"><title>Thing %u: type %d, angle %d, options %d, "
                   "at (%d, %d)</title></circle>\n",
                   thing.X, thing.Y, static_cast<long long>(scale), platform::PictureColour(thing.Type & 15), i,
                   thing.Type, thing.Angle, thing.Options, thing.X, thing.Y);
    }
    WriteDumpText(Svg, "</g>\n</svg>\n");
    CloseDump(Svg);
}

}  // namespace leveldump
