// Map overview: bounding box, transform, lines and things.
#include "overview.h"

#include "graphics.h"

namespace leveldump {

MapView StartMapView() { return MapView{32000, 32000, -32000, -32000, 0, 0, 0, 0, 0, 0}; }

void FitView(MapView& view, const LevelTables& level) {
    const RecordTable& vertexes = level.Tables[static_cast<int>(LevelLump::Vertexes)];
    if (vertexes.Count == 0) return;
    for (std::uint32_t i = 0; i < vertexes.Count; ++i) {
        const MapVertex v = VertexAt(level, i);
        if (v.X < view.MinX) view.MinX = v.X;
        if (v.Y < view.MinY) view.MinY = v.Y;
        if (v.X > view.MaxX) view.MaxX = v.X;
        if (v.Y > view.MaxY) view.MaxY = v.Y;
    }
    // The transform from the whole box.
    view.Width = view.MaxX - view.MinX;
    view.Height = view.MaxY - view.MinY;
    const std::int32_t extent = view.Width > view.Height ? view.Width : view.Height;
    view.ScaleX = extent / 500;
    view.ScaleY = -view.ScaleX;
    view.OffsetX = -(view.Width / 2 + view.MinX);
    view.OffsetY = -(view.Height / 2 + view.MinY);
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

void DrawLinedefs(const MapView& view, const LevelTables& level) {
    const std::uint32_t vertexCount = level.Tables[static_cast<int>(LevelLump::Vertexes)].Count;
    const std::uint32_t linedefCount = level.Tables[static_cast<int>(LevelLump::Linedefs)].Count;
    for (std::uint32_t i = 0; i < linedefCount; ++i) {
        const MapLinedef line = LinedefAt(level, i);
        if (line.A >= vertexCount || line.B >= vertexCount) continue;
        const MapVertex a = VertexAt(level, line.A);
        const MapVertex b = VertexAt(level, line.B);
        DrawMapLine(view, a.X, a.Y, b.X, b.Y, line.Flags);
    }
}

void PlotThings(const MapView& view, const LevelTables& level) {
    const std::uint32_t thingCount = level.Tables[static_cast<int>(LevelLump::Things)].Count;
    for (std::uint32_t i = 0; i < thingCount; ++i) {
        const MapThing thing = ThingAt(level, i);
        PlotMapPoint(view, thing.X, thing.Y, thing.Type);
    }
}

}  // namespace leveldump
