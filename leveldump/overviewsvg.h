// SPDX-License-Identifier: GPL-2.0-or-later
// overview.svg: the overview as vectors, for a browser to zoom into without loss. The
// picture's area in map units (y up), black behind, each linedef the picture draws one
// <line> in its colour and each thing one <circle> (one outside the picture's area too,
// outside the view box), each with a <title> giving the record's numbers, which a
// browser shows under the pointer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drawing.h"
#include "overview.h"

namespace leveldump {

// The most bytes one element's text takes (every number at its widest), and the
// opening and closing text with a level and a WAD name of up to NameRoom bytes each.
constexpr std::size_t SvgElementRoom = 512;
constexpr std::size_t SvgNameRoom = 256;
constexpr std::size_t SvgFrameRoom = 1024 + 2 * 6 * SvgNameRoom;
// The most bytes overview.svg can hold: the drawing's tables hold at most RecordLimit
// entries each.
constexpr std::uint64_t OverviewSvgBound = SvgFrameRoom + 2 * std::uint64_t{RecordLimit} * SvgElementRoom;

// Writes dump/overview.svg of the drawing through the view, with the dumps' rules: a
// file that cannot be written is reported (and the run's status says so), and a write
// that fails removes it.
void WriteOverviewSvg(const MapView& view, const LevelDrawing& drawing, const char* levelName, const char* wadName);

}  // namespace leveldump
