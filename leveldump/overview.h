// SPDX-License-Identifier: GPL-2.0-or-later
// Map overview: the level's linedefs as lines and its things as pixels on the
// 640 x 480 16-colour picture, scaled by a whole factor, centred, y axis up, the
// whole level in view.
#pragma once

#include <cstdint>

#include "drawing.h"

namespace leveldump {

// The vertexes' bounding box and the transform made from it. The DOS program kept
// these in 16 bits; 32 bits give the same values wherever 16 bits do not overflow.
struct MapView {
    std::int32_t MinX, MinY;  // smallest vertex x and y seen; start 32000
    std::int32_t MaxX, MaxY;  // largest vertex x and y seen; start -32000
    std::int32_t Width;       // MaxX - MinX
    std::int32_t Height;      // MaxY - MinY
    std::int32_t DosScale;    // the DOS program's scale: larger extent / 500; 0 under 500 units
    std::int32_t ScaleX;      // map units per pixel: the smallest whole number, not below DosScale
                              // nor 1, at which every vertex lands inside the picture
    std::int32_t ScaleY;      // -ScaleX: turns the y axis over
    std::int32_t OffsetX;     // -(Width / 2 + MinX): added to a map x before the division
    std::int32_t OffsetY;     // -(Height / 2 + MinY)
};

struct ScreenPoint {
    std::int32_t X, Y;
};

// The start values: nothing seen, no scale.
MapView StartMapView();
// Grows the bounding box over every vertex of the drawing and makes the transform.
// The DOS scale lets a level whose extent is just over a multiple of 500 units, or
// that is taller than wide, run off the picture; the scale is raised to the smallest
// whole number that keeps every vertex inside 640 x 480. Where the DOS scale does, the
// picture is the DOS one pixel for pixel. No vertexes leave the view as it is.
void FitView(MapView& view, const LevelDrawing& drawing);
// The screen point of a map point. A scale of 0 (no vertexes) is taken as 1, so
// nothing divides by zero.
ScreenPoint ToScreen(const MapView& view, std::int32_t x, std::int32_t y);
// The map segment from (x1, y1) to (x2, y2) in colour (low four bits count).
void DrawMapLine(const MapView& view, std::int32_t x1, std::int32_t y1, std::int32_t x2, std::int32_t y2, int colour);
// The pixel of the map point (x, y) in colour.
void PlotMapPoint(const MapView& view, std::int32_t x, std::int32_t y, int colour);
// Every linedef between its vertexes in its FLAGS colour; a linedef whose A or B is
// not a vertex of the table is left out.
void DrawLinedefs(const MapView& view, const LevelDrawing& drawing);
// Every thing as a pixel in its TYPE colour (over the lines).
void PlotThings(const MapView& view, const LevelDrawing& drawing);

}  // namespace leveldump
