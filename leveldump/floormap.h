// SPDX-License-Identifier: GPL-2.0-or-later
// map.png: the level as the game paints it seen from above. Each sector's floor in its
// flat, shaded by the sector's light through COLORMAP and coloured through PLAYPAL;
// the walls and steps over it in the automap's colours; the things as their sprites.
// The flats, sprites and palette come from the level's own WAD first, then from the
// IWAD (floorart.cpp); the picture is painted here (floormap.cpp).
//
// Which sector a pixel shows: the one whose boundary lines (those with the sector on
// one side only) hold the pixel's centre by the even-odd rule; where the level has
// DOOM-format nodes and they give another sector for the centre (an open or broken
// sector), theirs, as the game draws it. A centre inside no sector's lines is the
// background: the nodes cover the void too, and the void is not painted.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "drawing.h"
#include "dumps.h"
#include "outputs.h"

namespace leveldump {

// The environment variable that names the IWAD map.png's flats, sprites and palette
// come from, after the level's own WAD.
constexpr const char* IwadVariable = "LUMPLOOK_IWAD";

// The picture's colours that are no flat's and no sprite's, as PLAYPAL indices.
constexpr std::uint8_t BackgroundColour = 0;     // inside no sector
constexpr std::uint8_t WallColour = 176;         // a one-sided line (red)
constexpr std::uint8_t FloorStepColour = 64;     // a two-sided line between floors of two heights (brown)
constexpr std::uint8_t CeilingStepColour = 231;  // one between ceilings of two heights, the floors level (yellow)
constexpr std::uint8_t StartMarkColour = 112;    // the mark of a player start, teleport landing or spawn spot (green)
constexpr std::uint8_t UnknownThingColour = 4;   // the mark of a thing type neither game knows (white)
constexpr std::uint8_t MissingArtColour = 251;   // a floor or thing whose flat or sprite no WAD holds (magenta)
// A mark: a cross of MarkArm pixels on each side of the thing's pixel.
constexpr int MarkArm = 2;

// The transform. Pixel (px, py) shows the map point (Left + (px + 0.5) * Scale,
// Top - (py + 0.5) * Scale). Left is the smallest vertex x - 64, Top the largest
// vertex y + 64, and Scale the smallest whole number of map units per pixel, 1 or
// more, that keeps the picture within 4096 x 4096 while it reaches 64 units beyond
// the vertexes on every side.
struct FloorView {
    std::int32_t Left, Top, Scale;
    int Width, Height;
};
// False when the drawing has no vertexes (there is no picture).
bool FitFloorView(const LevelDrawing& drawing, FloorView& view);

// The DOOM-format nodes, decoded for the walk to a point's subsector.
struct FloorNode {
    std::int32_t X, Y, Dx, Dy;  // the partition line
    std::uint16_t Child[2];     // the front (right) and back child; bit 15: a subsector
};
struct FloorNodes {
    const FloorNode* Nodes;
    std::uint32_t NodeCount;
    const std::int32_t* SubsectorSector;  // the sector of each subsector's first seg's sidedef; -1 for none
    std::uint32_t SubsectorCount;
    void* Block;
};
// From the level's NODES, SSECTORS and SEGS records and the drawing's sides. False
// (nodes empty) when the level has no subsectors or the memory cannot be had.
bool BuildFloorNodes(const LevelTables& level, const LevelDrawing& drawing, FloorNodes& nodes);
void ReleaseFloorNodes(FloorNodes& nodes);
// The side of the partition the game's walk takes for the point (x2 / 2, y2 / 2),
// given in half map units: 0 front, 1 back, exactly as the game's fixed-point test.
int PointSide(const FloorNode& node, std::int64_t x2, std::int64_t y2);

// A sprite decoded from its patch: Width x Height texels, row by row, a palette index
// each or TransparentTexel.
constexpr std::uint16_t TransparentTexel = 0x100;
struct SpritePicture {
    std::int32_t Width, Height;
    const std::uint16_t* Texels;
};
// How one thing is drawn: its sprite, or where it has none, a mark.
struct ThingArt {
    const SpritePicture* Sprite;  // nullptr: the mark
    std::uint8_t MarkColour;
};

// What the picture is painted from.
struct FloorArt {
    std::uint8_t Palette[256][3];     // PLAYPAL's first palette
    std::uint8_t Colormap[32][256];   // COLORMAP's light rows
    const std::uint8_t** SectorFlat;  // per sector of the drawing: its flat's 64 x 64 texels, nullptr when missing
    const ThingArt* Things;           // per thing of the drawing
    void* Blocks[4];
};
void ReleaseFloorArt(FloorArt& art);

// Looks the art up for the drawing: the level's WAD wadName first, then the IWAD (see
// ChooseIwad): flats between F_START and F_END or FF_START and FF_END, sprites (the
// first frame of each thing type, its front rotation 1, else its rotation-less 0)
// between S_START and S_END or SS_START and SS_END, PLAYPAL and COLORMAP; the last of a
// name within a WAD counts, as in the game. Each flat or sprite found nowhere is named
// once on the error stream (and drawn in MissingArtColour). False, with one line on the
// error stream, when no IWAD is found or memory cannot be had; silently when neither WAD
// holds a whole PLAYPAL (768 bytes) and COLORMAP (32 rows of 256): such WADs carry no
// game's colours (levels alone), and the run has no picture to speak of; also silently
// after a break request (platform::BreakPending).
bool GatherFloorArt(const char* wadName, const char* levelName, const LevelDrawing& drawing, FloorArt& art,
                    std::span<const std::string_view> systemFolders);

// The IWAD map.png takes what the level's WAD lacks from: the level's WAD itself when
// it is an IWAD; else DOOM1.WAD in the current directory when it is one; else the file
// LUMPLOOK_IWAD names (when set and not empty); else the IWAD the native ports would
// take for the level's kind (ExMy: DOOM, MAPxx: DOOM II), looked for in the current
// directory, DOOMWADDIR, DOOMWADPATH and then systemFolders (wadfile/iwad.h). The
// name chosen: one of the names given, whole, or the search's result (valid until the
// next call); nullptr when there is none.
const char* ChooseIwad(const char* wadName, const char* levelName, std::span<const std::string_view> systemFolders);

// Paints the picture into pixels (view.Width x view.Height, row by row): the floors,
// then the lines, then the things. nodes may be nullptr (a level without DOOM-format
// nodes: the boundary lines alone decide). False when the memory for a row's work
// (the edges, crossings and spans: some 80 bytes a linedef) cannot be had.
bool PaintFloorMap(const LevelDrawing& drawing, const FloorNodes* nodes, const FloorArt& art, const FloorView& view,
                   std::uint8_t* pixels);

// The run's map.png, in the dump directory: the art gathered, the picture painted and
// written with its transform in three texts ("Map units per pixel", "Map left", "Map
// top"), in place of an earlier run's (removed first; a level without vertexes has
// none). level gives the nodes where hasDoomNodes. Every failure is said on the error
// stream; only a failed write of the file counts as a write error of the run. Returns
// false only after a break request, which the caller then takes.
bool WriteFloorMap(const char* wadName, const char* levelName, const LevelDrawing& drawing, const LevelTables& level,
                   bool hasDoomNodes);

}  // namespace leveldump
