// SPDX-License-Identifier: GPL-2.0-or-later
// map.png: the transform, the nodes, the floors row by row, the lines and the things.
//
// All positions are kept in half map units (x2 = 2 x), so that every pixel's centre
// is a whole number and each test below is exact integer arithmetic.
#include "floormap.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "console.h"
#include "files.h"
#include "graphics.h"
#include "iwad.h"
#include "memory.h"
#include "messages.h"
#include "text.h"
#include "wadfile.h"

namespace leveldump {

namespace {

constexpr std::int64_t Margin = 64;
constexpr std::int64_t MostSide = platform::PalettePictureMaxSide;

// a / b rounded down, b > 0.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

// The sector a side number faces; -1 for none.
std::int32_t SideSector(const LevelDrawing& drawing, std::int32_t side) {
    if (side < 0 || static_cast<std::uint32_t>(side) >= drawing.SideCount) return -1;
    const std::int32_t sector = drawing.Sides[side].Sector;
    return sector >= 0 && static_cast<std::uint32_t>(sector) < drawing.SectorCount ? sector : -1;
}

}  // namespace

bool FitFloorView(const LevelDrawing& drawing, FloorView& view) {
    if (drawing.VertexCount == 0) return false;
    std::int64_t minX = drawing.Vertexes[0].X, maxX = minX, minY = drawing.Vertexes[0].Y, maxY = minY;
    for (std::uint32_t i = 1; i < drawing.VertexCount; ++i) {
        const DrawVertex& v = drawing.Vertexes[i];
        minX = std::min<std::int64_t>(minX, v.X);
        maxX = std::max<std::int64_t>(maxX, v.X);
        minY = std::min<std::int64_t>(minY, v.Y);
        maxY = std::max<std::int64_t>(maxY, v.Y);
    }
    const std::int64_t width = maxX - minX + 2 * Margin, height = maxY - minY + 2 * Margin;
    std::int64_t scale = std::max((width + MostSide - 1) / MostSide, (height + MostSide - 1) / MostSide);
    if (scale < 1) scale = 1;
    view.Left = static_cast<std::int32_t>(minX - Margin);
    view.Top = static_cast<std::int32_t>(maxY + Margin);
    view.Scale = static_cast<std::int32_t>(scale);
    view.Width = static_cast<int>((width + scale - 1) / scale);
    view.Height = static_cast<int>((height + scale - 1) / scale);
    return true;
}

// ---- The nodes ---------------------------------------------------------------------

int PointSide(const FloorNode& node, std::int64_t x2, std::int64_t y2) {
    // The game's test on 16.16 fixed-point values: a point in half units is 2^15 times it.
    const std::int64_t x = x2 * 32768, y = y2 * 32768;
    const std::int64_t nodeX = std::int64_t{node.X} * 65536, nodeY = std::int64_t{node.Y} * 65536;
    if (node.Dx == 0) return x <= nodeX ? node.Dy > 0 : node.Dy < 0;
    if (node.Dy == 0) return y <= nodeY ? node.Dx < 0 : node.Dx > 0;
    const std::int64_t dx = x - nodeX, dy = y - nodeY;
    // Signs that differ decide without the products.
    if (((node.Dy < 0) ^ (node.Dx < 0) ^ (dx < 0) ^ (dy < 0)) != 0) return (node.Dy < 0) != (dx < 0) ? 1 : 0;
    const std::int64_t left = (std::int64_t{node.Dy} * dx) >> 16;
    const std::int64_t right = (dy * std::int64_t{node.Dx}) >> 16;
    return right < left ? 0 : 1;
}

void ReleaseFloorNodes(FloorNodes& nodes) {
    platform::ReleaseBlock(nodes.Block);
    nodes = FloorNodes{nullptr, 0, nullptr, 0, nullptr};
}

bool BuildFloorNodes(const LevelTables& level, const LevelDrawing& drawing, FloorNodes& nodes) {
    ReleaseFloorNodes(nodes);
    const auto table = [&](LevelLump lump) -> const RecordTable& { return level.Tables[static_cast<int>(lump)]; };
    const std::uint32_t nodeCount = table(LevelLump::Nodes).Count;
    const std::uint32_t subsectorCount = table(LevelLump::Subsectors).Count;
    const std::uint32_t segCount = table(LevelLump::Segs).Count;
    if (subsectorCount == 0) return false;
    const std::size_t nodeBytes = std::size_t{nodeCount} * sizeof(FloorNode);
    auto* block = static_cast<unsigned char*>(
        platform::AllocateBlock(nodeBytes + std::size_t{subsectorCount} * sizeof(std::int32_t)));
    if (block == nullptr) return false;
    auto* decoded = reinterpret_cast<FloorNode*>(block);
    auto* sectors = reinterpret_cast<std::int32_t*>(block + nodeBytes);
    for (std::uint32_t i = 0; i < nodeCount; ++i) {
        const std::uint8_t* r = RecordAt(level, LevelLump::Nodes, i);
        decoded[i] = FloorNode{Signed16(r), Signed16(r + 2), Signed16(r + 4), Signed16(r + 6),
                               {Word16(r + offsetof(MapNode, Children)), Word16(r + offsetof(MapNode, Children) + 2)}};
    }
    for (std::uint32_t i = 0; i < subsectorCount; ++i) {
        const std::uint8_t* r = RecordAt(level, LevelLump::Subsectors, i);
        const std::uint32_t first = Word16(r + offsetof(MapSubsector, Start));
        sectors[i] = -1;
        if (first >= segCount) continue;
        const std::uint8_t* seg = RecordAt(level, LevelLump::Segs, first);
        const std::uint32_t linedef = Word16(seg + offsetof(MapSeg, Linedef));
        if (linedef >= drawing.LinedefCount) continue;
        const DrawLinedef& line = drawing.Linedefs[linedef];
        sectors[i] = SideSector(drawing, Signed16(seg + offsetof(MapSeg, Flip)) != 0 ? line.Back : line.Front);
    }
    nodes = FloorNodes{decoded, nodeCount, sectors, subsectorCount, block};
    return true;
}

namespace {

// ---- Rows of spans -------------------------------------------------------------------

// A run of pixels [From, To) of one row that shows one sector (-1: none).
struct Span {
    std::int32_t From, To;
    std::int32_t Sector;
};

// A boundary line, in half units, with the rows whose centres it crosses.
struct Edge {
    std::int64_t X1, Y1, X2, Y2;
    std::int32_t Sectors[2];  // the sector on each side that has one; -1 for none
    std::int32_t FirstRow, LastRow;
};

struct Crossing {
    std::int32_t At;  // the first pixel whose centre lies at or right of the line
    std::int32_t Sector;
};

// The picture's working memory, in one block.
struct Work {
    Edge* Edges;
    std::uint32_t EdgeCount;
    std::uint32_t* ByRow;      // edge numbers ordered by first row
    std::uint32_t* Active;     // edges crossing the current row
    Crossing* Crossings;       // two a line at most
    std::uint8_t* Parity;      // per sector
    std::int32_t* Inside;      // sectors of odd parity, in the order they became so
    Span* EvenOdd;             // a row's spans by the boundary lines
    Span* ByNodes;             // a row's spans by the nodes
    std::uint32_t SpanRoom;
};

// The pixel column of a map x in half units, and the row of a y.
std::int64_t PixelCentreX(const FloorView& view, std::int64_t px) {
    return 2 * std::int64_t{view.Left} + (2 * px + 1) * view.Scale;
}
std::int64_t PixelCentreY(const FloorView& view, std::int64_t py) {
    return 2 * std::int64_t{view.Top} - (2 * py + 1) * view.Scale;
}

// The edges of every line with a sector on one side only, and the rows each crosses:
// a row counts when its centre y lies in [lower end, upper end) of the line.
void MakeEdges(const LevelDrawing& drawing, const FloorView& view, Work& work) {
    const std::int64_t s = view.Scale, top2 = 2 * std::int64_t{view.Top};
    work.EdgeCount = 0;
    for (std::uint32_t i = 0; i < drawing.LinedefCount; ++i) {
        const DrawLinedef& line = drawing.Linedefs[i];
        if (line.V1 >= drawing.VertexCount || line.V2 >= drawing.VertexCount) continue;
        const std::int32_t front = SideSector(drawing, line.Front), back = SideSector(drawing, line.Back);
        if (front == back) continue;
        const DrawVertex& a = drawing.Vertexes[line.V1];
        const DrawVertex& b = drawing.Vertexes[line.V2];
        if (a.Y == b.Y) continue;  // crosses no row's centre line
        Edge edge{2 * std::int64_t{a.X}, 2 * std::int64_t{a.Y}, 2 * std::int64_t{b.X}, 2 * std::int64_t{b.Y},
                  {front, back}, 0, 0};
        const std::int64_t low = std::min(edge.Y1, edge.Y2), high = std::max(edge.Y1, edge.Y2);
        // Centre y(r) = top2 - (2r + 1) s: below high for r > (top2 - high - s) / 2s, at
        // or above low for r <= (top2 - low - s) / 2s.
        std::int64_t first = FloorDiv(top2 - high - s, 2 * s) + 1;
        std::int64_t last = FloorDiv(top2 - low - s, 2 * s);
        first = std::max<std::int64_t>(first, 0);
        last = std::min<std::int64_t>(last, view.Height - 1);
        if (first > last) continue;
        edge.FirstRow = static_cast<std::int32_t>(first);
        edge.LastRow = static_cast<std::int32_t>(last);
        work.Edges[work.EdgeCount++] = edge;
    }
    for (std::uint32_t i = 0; i < work.EdgeCount; ++i) work.ByRow[i] = i;
    std::sort(work.ByRow, work.ByRow + work.EdgeCount,
              [&](std::uint32_t p, std::uint32_t q) { return work.Edges[p].FirstRow < work.Edges[q].FirstRow; });
}

// The first pixel whose centre lies at or right of where the edge crosses row y2
// (0 .. width): the crossings right of a centre decide, by their count, whether it is
// inside.
std::int32_t CrossingAt(const Edge& e, std::int64_t y2, const FloorView& view) {
    std::int64_t d = e.Y2 - e.Y1, n = (y2 - e.Y1) * (e.X2 - e.X1);
    if (d < 0) {
        d = -d;
        n = -n;
    }
    // Centre x(p) = 2 left + (2p + 1) s >= X1 + n / d  <=>  p >= m / (2 s d).
    const std::int64_t s = view.Scale;
    const std::int64_t m = (e.X1 - 2 * std::int64_t{view.Left} - s) * d + n;
    const std::int64_t q = -FloorDiv(-m, 2 * s * d);  // rounded up
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(q, 0, view.Width));
}

// A row's spans by the even-odd rule over the active edges, left to right; where the
// centres lie inside more than one sector's lines (overlapping broken sectors), the
// sector entered last, coming from the right, shows. Returns the span count.
std::uint32_t EvenOddSpans(Work& work, std::uint32_t active, std::int64_t y2, const FloorView& view) {
    std::uint32_t crossings = 0;
    for (std::uint32_t k = 0; k < active; ++k) {
        const Edge& e = work.Edges[work.Active[k]];
        const std::int32_t at = CrossingAt(e, y2, view);
        for (std::int32_t sector : e.Sectors)
            if (sector >= 0) work.Crossings[crossings++] = Crossing{at, sector};
    }
    std::sort(work.Crossings, work.Crossings + crossings,
              [](const Crossing& a, const Crossing& b) { return a.At > b.At; });
    // From the right end leftwards: passing a crossing turns its sector's parity.
    std::uint32_t spans = 0, inside = 0;
    std::int32_t to = view.Width;
    const auto emit = [&](std::int32_t from) {
        if (from >= to) return;
        const std::int32_t sector = inside > 0 ? work.Inside[inside - 1] : -1;
        if (spans > 0 && work.EvenOdd[spans - 1].Sector == sector) work.EvenOdd[spans - 1].From = from;
        else work.EvenOdd[spans++] = Span{from, to, sector};
        to = from;
    };
    for (std::uint32_t k = 0; k < crossings; ++k) {
        const Crossing& c = work.Crossings[k];
        emit(c.At);
        std::uint8_t& parity = work.Parity[c.Sector];
        parity ^= 1;
        if (parity != 0) {
            work.Inside[inside++] = c.Sector;
        } else {
            std::uint32_t i = inside;
            while (i > 0 && work.Inside[i - 1] != c.Sector) --i;
            if (i > 0) {
                std::memmove(work.Inside + i - 1, work.Inside + i, (inside - i) * sizeof *work.Inside);
                --inside;
            }
        }
    }
    emit(0);
    // Sectors whose lines do not close leave their parity set: cleared for the next row.
    for (std::uint32_t i = 0; i < inside; ++i) work.Parity[work.Inside[i]] = 0;
    std::reverse(work.EvenOdd, work.EvenOdd + spans);
    return spans;
}

// A row's pixels [from, to) by the nodes, left to right: the sector of the subsector
// each centre's walk ends in (-1 where the walk ends nowhere). The side of a centre
// changes at most once along a row within a node's region, so each node splits the
// run it gets in two at most.
std::uint32_t NodeSpans(const FloorNodes& nodes, Work& work, std::int32_t from, std::int32_t to, std::int64_t y2,
                        const FloorView& view) {
    struct Step {
        std::uint32_t Child;  // with bit 15: a subsector
        std::int32_t From, To;
        std::uint32_t Depth;
    };
    constexpr std::uint32_t MostDepth = 1024;  // a node tree with a loop ends here
    Step stack[MostDepth + 2];
    std::uint32_t depth = 0, spans = 0;
    const auto emit = [&](std::int32_t a, std::int32_t b, std::int32_t sector) {
        if (spans > 0 && work.ByNodes[spans - 1].Sector == sector && work.ByNodes[spans - 1].To == a) {
            work.ByNodes[spans - 1].To = b;
        } else if (spans < work.SpanRoom) {
            work.ByNodes[spans++] = Span{a, b, sector};
        }
    };
    // No nodes: the one subsector is the whole level.
    stack[depth++] = Step{nodes.NodeCount == 0 ? 0x8000u : nodes.NodeCount - 1, from, to, 0};
    while (depth > 0) {
        const Step step = stack[--depth];
        if ((step.Child & 0x8000u) != 0) {
            const std::uint32_t subsector = step.Child & 0x7FFFu;
            emit(step.From, step.To, subsector < nodes.SubsectorCount ? nodes.SubsectorSector[subsector] : -1);
            continue;
        }
        if (step.Child >= nodes.NodeCount || step.Depth >= MostDepth) {
            emit(step.From, step.To, -1);
            continue;
        }
        const FloorNode& node = nodes.Nodes[step.Child];
        const int first = PointSide(node, PixelCentreX(view, step.From), y2);
        const int last = PointSide(node, PixelCentreX(view, step.To - 1), y2);
        if (first == last) {
            stack[depth++] = Step{node.Child[first], step.From, step.To, step.Depth + 1};
            continue;
        }
        // The first pixel on the other side: from where the partition line crosses the
        // row's centre line, a step or two to where the game's own test turns.
        std::int32_t high = step.From + 1;
        if (node.Dy != 0) {
            const double crossing = 2.0 * node.X + static_cast<double>(node.Dx) * (static_cast<double>(y2) - 2.0 * node.Y) / node.Dy;
            const double column = (crossing - 2.0 * view.Left - view.Scale) / (2.0 * view.Scale);
            if (column > step.From + 1 && column < step.To - 1) high = static_cast<std::int32_t>(column);
        }
        while (high > step.From + 1 && PointSide(node, PixelCentreX(view, high - 1), y2) != first) --high;
        while (high < step.To - 1 && PointSide(node, PixelCentreX(view, high), y2) == first) ++high;
        // The right part below the left one, so that the spans come left to right.
        stack[depth++] = Step{node.Child[last], high, step.To, step.Depth + 1};
        stack[depth++] = Step{node.Child[first], step.From, high, step.Depth + 1};
    }
    return spans;
}

// ---- Painting ---------------------------------------------------------------------------

// The COLORMAP row of a light level: (255 - light) / 8.
int LightRow(std::int32_t light) { return (255 - std::clamp<std::int32_t>(light, 0, 255)) / 8; }

void PaintSpan(const LevelDrawing& drawing, const FloorArt& art, const FloorView& view, std::uint8_t* row,
               std::int64_t y2, std::int32_t from, std::int32_t to, std::int32_t sector) {
    const std::uint8_t* flat = art.SectorFlat[sector];
    if (flat == nullptr) {
        std::memset(row + from, MissingArtColour, static_cast<std::size_t>(to - from));
        return;
    }
    const std::uint8_t* shade = art.Colormap[LightRow(drawing.Sectors[sector].Light)];
    // The texel (x mod 64, -y mod 64) of the centre, its coordinates rounded down.
    const std::uint8_t* texels = flat + (((-y2) >> 1) & 63) * 64;
    std::int64_t x2 = PixelCentreX(view, from);
    const std::int64_t step = 2 * std::int64_t{view.Scale};
    for (std::int32_t p = from; p < to; ++p, x2 += step) row[p] = shade[texels[(x2 >> 1) & 63]];
}

void PaintFloors(const LevelDrawing& drawing, const FloorNodes* nodes, const FloorArt& art, const FloorView& view,
                 Work& work, std::uint8_t* pixels) {
    std::uint32_t next = 0, active = 0;
    for (int r = 0; r < view.Height; ++r) {
        std::uint8_t* row = pixels + static_cast<std::size_t>(r) * static_cast<std::size_t>(view.Width);
        std::memset(row, BackgroundColour, static_cast<std::size_t>(view.Width));
        // The active edges: those that end above this row go, those that start here come.
        std::uint32_t kept = 0;
        for (std::uint32_t k = 0; k < active; ++k)
            if (work.Edges[work.Active[k]].LastRow >= r) work.Active[kept++] = work.Active[k];
        active = kept;
        while (next < work.EdgeCount && work.Edges[work.ByRow[next]].FirstRow == r) work.Active[active++] = work.ByRow[next++];
        if (active == 0) continue;
        const std::int64_t y2 = PixelCentreY(view, r);
        const std::uint32_t spans = EvenOddSpans(work, active, y2, view);
        std::int32_t from = view.Width, to = 0;
        for (std::uint32_t k = 0; k < spans; ++k) {
            if (work.EvenOdd[k].Sector < 0) continue;
            from = std::min(from, work.EvenOdd[k].From);
            to = std::max(to, work.EvenOdd[k].To);
        }
        if (from >= to) continue;
        if (nodes == nullptr) {
            for (std::uint32_t k = 0; k < spans; ++k)
                if (work.EvenOdd[k].Sector >= 0)
                    PaintSpan(drawing, art, view, row, y2, work.EvenOdd[k].From, work.EvenOdd[k].To, work.EvenOdd[k].Sector);
            continue;
        }
        // Inside a sector's lines, the nodes' sector where they give one.
        const std::uint32_t byNodes = NodeSpans(*nodes, work, from, to, y2, view);
        std::uint32_t n = 0;
        for (std::uint32_t k = 0; k < spans; ++k) {
            const Span& e = work.EvenOdd[k];
            if (e.Sector < 0) continue;
            for (std::int32_t at = e.From; at < e.To;) {
                while (n < byNodes && work.ByNodes[n].To <= at) ++n;
                std::int32_t end = e.To, sector = e.Sector;
                if (n < byNodes && work.ByNodes[n].From <= at) {
                    end = std::min(e.To, work.ByNodes[n].To);
                    if (work.ByNodes[n].Sector >= 0) sector = work.ByNodes[n].Sector;
                } else if (n < byNodes) {
                    end = std::min(e.To, work.ByNodes[n].From);
                }
                PaintSpan(drawing, art, view, row, y2, at, end, sector);
                at = end;
            }
        }
    }
}

// The pixel of a map point: the one whose square holds it.
struct Pixel {
    std::int64_t X, Y;
};
Pixel PixelOf(const FloorView& view, std::int64_t x, std::int64_t y) {
    return Pixel{FloorDiv(x - view.Left, view.Scale), FloorDiv(view.Top - y, view.Scale)};
}

void PutPixel(const FloorView& view, std::uint8_t* pixels, std::int64_t x, std::int64_t y, std::uint8_t colour) {
    if (x < 0 || y < 0 || x >= view.Width || y >= view.Height) return;
    pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(view.Width) + static_cast<std::size_t>(x)] = colour;
}

// A one-pixel line between two pixels, both ends set.
void PaintLine(const FloorView& view, std::uint8_t* pixels, Pixel a, Pixel b, std::uint8_t colour) {
    const std::int64_t dx = b.X > a.X ? b.X - a.X : a.X - b.X, dy = b.Y > a.Y ? b.Y - a.Y : a.Y - b.Y;
    const std::int64_t sx = b.X >= a.X ? 1 : -1, sy = b.Y >= a.Y ? 1 : -1;
    std::int64_t error = dx - dy;
    for (;;) {
        PutPixel(view, pixels, a.X, a.Y, colour);
        if (a.X == b.X && a.Y == b.Y) return;
        const std::int64_t twice = 2 * error;
        if (twice > -dy) {
            error -= dy;
            a.X += sx;
        }
        if (twice < dx) {
            error += dx;
            a.Y += sy;
        }
    }
}

void PaintLines(const LevelDrawing& drawing, const FloorView& view, std::uint8_t* pixels) {
    for (std::uint32_t i = 0; i < drawing.LinedefCount; ++i) {
        const DrawLinedef& line = drawing.Linedefs[i];
        if (line.V1 >= drawing.VertexCount || line.V2 >= drawing.VertexCount) continue;
        const std::int32_t front = SideSector(drawing, line.Front), back = SideSector(drawing, line.Back);
        std::uint8_t colour = WallColour;
        if (front >= 0 && back >= 0) {
            const DrawSector& f = drawing.Sectors[front];
            const DrawSector& b = drawing.Sectors[back];
            if (f.FloorHeight != b.FloorHeight) colour = FloorStepColour;
            else if (f.CeilingHeight != b.CeilingHeight) colour = CeilingStepColour;
            else continue;
        }
        const DrawVertex& a = drawing.Vertexes[line.V1];
        const DrawVertex& b = drawing.Vertexes[line.V2];
        PaintLine(view, pixels, PixelOf(view, a.X, a.Y), PixelOf(view, b.X, b.Y), colour);
    }
}

void PaintMark(const FloorView& view, std::uint8_t* pixels, Pixel at, std::uint8_t colour) {
    for (int k = -MarkArm; k <= MarkArm; ++k) {
        PutPixel(view, pixels, at.X + k, at.Y, colour);
        PutPixel(view, pixels, at.X, at.Y + k, colour);
    }
}

// The sprite centred on the thing, a texel a map unit: each pixel whose centre falls
// on an opaque texel shows it.
void PaintSprite(const FloorView& view, std::uint8_t* pixels, const DrawThing& thing, const SpritePicture& sprite) {
    const std::int64_t s = view.Scale;
    // The sprite's box in half units: x from 2 tx - w to 2 tx + w, y from 2 ty + h down to 2 ty - h.
    const std::int64_t left2 = 2 * std::int64_t{thing.X} - sprite.Width, top2 = 2 * std::int64_t{thing.Y} + sprite.Height;
    // Columns whose centres lie in [left2, left2 + 2w): p >= (left2 - 2L - s) / 2s.
    const std::int64_t firstColumn = std::max<std::int64_t>(-FloorDiv(-(left2 - 2 * std::int64_t{view.Left} - s), 2 * s), 0);
    const std::int64_t firstRow = std::max<std::int64_t>(-FloorDiv(-(2 * std::int64_t{view.Top} - top2 - s), 2 * s), 0);
    for (std::int64_t py = firstRow; py < view.Height; ++py) {
        const std::int64_t texelRow = (top2 - PixelCentreY(view, py)) >> 1;
        if (texelRow >= sprite.Height) break;
        if (texelRow < 0) continue;
        const std::uint16_t* texels = sprite.Texels + texelRow * sprite.Width;
        std::uint8_t* row = pixels + static_cast<std::size_t>(py) * static_cast<std::size_t>(view.Width);
        for (std::int64_t px = firstColumn; px < view.Width; ++px) {
            const std::int64_t column = (PixelCentreX(view, px) - left2) >> 1;
            if (column >= sprite.Width) break;
            if (column < 0) continue;
            if (texels[column] != TransparentTexel) row[px] = static_cast<std::uint8_t>(texels[column]);
        }
    }
}

void PaintThings(const LevelDrawing& drawing, const FloorArt& art, const FloorView& view, std::uint8_t* pixels) {
    for (std::uint32_t i = 0; i < drawing.ThingCount; ++i) {
        const DrawThing& thing = drawing.Things[i];
        const ThingArt& how = art.Things[i];
        if (how.Sprite != nullptr) PaintSprite(view, pixels, thing, *how.Sprite);
        else PaintMark(view, pixels, PixelOf(view, thing.X, thing.Y), how.MarkColour);
    }
}

}  // namespace

bool PaintFloorMap(const LevelDrawing& drawing, const FloorNodes* nodes, const FloorArt& art, const FloorView& view,
                   std::uint8_t* pixels) {
    // The working memory: the edges and their order, two crossings a line, a parity
    // and a place in the inside list a sector, the spans of a row.
    const std::size_t lines = drawing.LinedefCount, sectors = drawing.SectorCount;
    const std::size_t spanRoom = 2 * lines + static_cast<std::size_t>(view.Width) + 2;
    const std::size_t bytes = lines * (sizeof(Edge) + 2 * sizeof(std::uint32_t) + 2 * sizeof(Crossing)) +
                              sectors * (1 + sizeof(std::int32_t) * 2) + 2 * spanRoom * sizeof(Span) + 64;
    auto* block = static_cast<unsigned char*>(platform::AllocateBlock(bytes));
    if (block == nullptr) return false;
    Work work{};
    std::memset(block, 0, bytes);
    unsigned char* at = block;
    const auto take = [&](std::size_t size) {
        unsigned char* here = at;
        at += (size + 7) & ~std::size_t{7};
        return here;
    };
    work.Edges = reinterpret_cast<Edge*>(take(lines * sizeof(Edge)));
    work.ByRow = reinterpret_cast<std::uint32_t*>(take(lines * sizeof(std::uint32_t)));
    work.Active = reinterpret_cast<std::uint32_t*>(take(lines * sizeof(std::uint32_t)));
    work.Crossings = reinterpret_cast<Crossing*>(take(2 * lines * sizeof(Crossing)));
    work.Inside = reinterpret_cast<std::int32_t*>(take(2 * sectors * sizeof(std::int32_t)));
    work.EvenOdd = reinterpret_cast<Span*>(take(spanRoom * sizeof(Span)));
    work.ByNodes = reinterpret_cast<Span*>(take(spanRoom * sizeof(Span)));
    work.Parity = take(sectors);
    work.SpanRoom = static_cast<std::uint32_t>(spanRoom);
    MakeEdges(drawing, view, work);
    PaintFloors(drawing, nodes, art, view, work, pixels);
    platform::ReleaseBlock(block);
    PaintLines(drawing, view, pixels);
    PaintThings(drawing, art, view, pixels);
    return true;
}

bool WriteFloorMap(const char* wadName, const char* levelName, const LevelDrawing& drawing, const LevelTables& level,
                   bool hasDoomNodes) {
    // The picture of an earlier run went at the start (outputs.h): a run that paints
    // none leaves none. In a dump directory that could not be made nothing is painted.
    if (!DumpDirectoryUsable()) return true;
    char path[40];
    std::snprintf(path, sizeof path, "%s/%s", DumpDirectory(), FloorMapFileName);
    FloorView view{};
    if (!FitFloorView(drawing, view)) {
        ForgoOutput(FloorMapFileName);  // no vertexes: nothing to paint
        return true;
    }
    FloorArt art{};
    if (!GatherFloorArt(wadName, levelName, drawing, art, wadfile::SystemIwadDirectories)) {
        ReleaseFloorArt(art);
        if (platform::BreakPending()) return false;
        ForgoOutput(FloorMapFileName);
        return true;
    }
    FloorNodes nodes{};
    const bool withNodes = hasDoomNodes && BuildFloorNodes(level, drawing, nodes);
    const std::size_t bytes = static_cast<std::size_t>(view.Width) * static_cast<std::size_t>(view.Height);
    auto* pixels = static_cast<std::uint8_t*>(platform::AllocateBlock(bytes));
    if (pixels == nullptr || !PaintFloorMap(drawing, withNodes ? &nodes : nullptr, art, view, pixels)) {
        std::fprintf(Messages().Err, "%s: not written: no memory for its %zu pixels\n", path, bytes);
        ForgoOutput(FloorMapFileName);
    } else {
        char scale[16], left[16], top[16];
        std::snprintf(scale, sizeof scale, "%d", view.Scale);
        std::snprintf(left, sizeof left, "%d", view.Left);
        std::snprintf(top, sizeof top, "%d", view.Top);
        const platform::PictureText texts[] = {
            {"Map units per pixel", scale}, {"Map left", left}, {"Map top", top}};
        const platform::PalettePicture picture{pixels, view.Width, view.Height, art.Palette, texts, 3};
        const int saved = platform::WritePalettePng(path, picture);
        if (saved != 0) ReportWriteError(path, saved);
    }
    platform::ReleaseBlock(pixels);
    ReleaseFloorNodes(nodes);
    ReleaseFloorArt(art);
    return true;
}

}  // namespace leveldump
