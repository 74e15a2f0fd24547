// SPDX-License-Identifier: GPL-2.0-or-later
// Map overview: bounding box, transform, lines and things.
#include "overview.h"

#include "graphics.h"

namespace leveldump {

MapView StartMapView() { return MapView{32000, 32000, -32000, -32000, 0, 0, 0, 0, 0, 0, 0}; }

namespace {

// The smallest whole scale at which the map offsets from low (at most 0) to high (at
// least 0) land on screen coordinates centre + (offset / scale), the division
// truncating toward zero, within 0 .. 2 * centre - 1: a low offset needs
// -low / scale < centre + 1, a high one high / scale < centre.
std::int32_t ScaleToFit(std::int64_t low, std::int64_t high, std::int64_t centre) {
    const std::int64_t forLow = -low / (centre + 1) + 1;
    const std::int64_t forHigh = high / centre + 1;
    return static_cast<std::int32_t>(forLow > forHigh ? forLow : forHigh);
}

}  // namespace

void FitView(MapView& view, const LevelDrawing& drawing) {
    if (drawing.VertexCount == 0) return;
    for (std::uint32_t i = 0; i < drawing.VertexCount; ++i) {
        const DrawVertex& v = drawing.Vertexes[i];
        if (v.X < view.MinX) view.MinX = v.X;
        if (v.Y < view.MinY) view.MinY = v.Y;
        if (v.X > view.MaxX) view.MaxX = v.X;
        if (v.Y > view.MaxY) view.MaxY = v.Y;
    }
    // The transform from the whole box.
    view.Width = view.MaxX - view.MinX;
    view.Height = view.MaxY - view.MinY;
    const std::int32_t extent = view.Width > view.Height ? view.Width : view.Height;
    view.DosScale = extent / 500;
    view.OffsetX = -(view.Width / 2 + view.MinX);
    view.OffsetY = -(view.Height / 2 + view.MinY);
    // About the centre the vertexes lie from MinX + OffsetX = -(Width / 2) to MaxX +
    // OffsetX = Width - Width / 2, and likewise in y; as the y axis is turned over, the
    // top (MaxY) is the low side on the screen.
    const std::int32_t forX = ScaleToFit(-(view.Width / 2), view.Width - view.Width / 2, 320);
    const std::int32_t forY = ScaleToFit(-(view.Height - view.Height / 2), view.Height / 2, 240);
    std::int32_t scale = view.DosScale > 1 ? view.DosScale : 1;
    if (forX > scale) scale = forX;
    if (forY > scale) scale = forY;
    view.ScaleX = scale;
    view.ScaleY = -scale;
}

ScreenPoint ToScreen(const MapView& view, std::int32_t x, std::int32_t y) {
    const std::int32_t scaleX = view.ScaleX != 0 ? view.ScaleX : 1;
    const std::int32_t scaleY = view.ScaleY != 0 ? view.ScaleY : -1;
    return ScreenPoint{(x + view.OffsetX) / scaleX + 320, (y + view.OffsetY) / scaleY + 240};
}

void DrawMapLine(const MapView& view, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, int colour) {
    const ScreenPoint from = ToScreen(view, x1, y1);
    const ScreenPoint to = ToScreen(view, x2, y2);
    platform::SetDrawColour(colour);
    platform::DrawLine(from.X, from.Y, to.X, to.Y);
}

void PlotMapPoint(const MapView& view, std::int32_t x, std::int32_t y, int colour) {
    const ScreenPoint at = ToScreen(view, x, y);
    platform::PutPixel(at.X, at.Y, colour);
}

void DrawLinedefs(const MapView& view, const LevelDrawing& drawing) {
    for (std::uint32_t i = 0; i < drawing.LinedefCount; ++i) {
        const DrawLinedef& line = drawing.Linedefs[i];
        if (line.V1 >= drawing.VertexCount || line.V2 >= drawing.VertexCount) continue;
        const DrawVertex& a = drawing.Vertexes[line.V1];
        const DrawVertex& b = drawing.Vertexes[line.V2];
        DrawMapLine(view, a.X, a.Y, b.X, b.Y, static_cast<int>(line.Flags & 15u));
    }
}

void PlotThings(const MapView& view, const LevelDrawing& drawing) {
    for (std::uint32_t i = 0; i < drawing.ThingCount; ++i) {
        const DrawThing& thing = drawing.Things[i];
        PlotMapPoint(view, thing.X, thing.Y, thing.Type & 15);
    }
}

}  // namespace leveldump
