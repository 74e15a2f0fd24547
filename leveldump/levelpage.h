// SPDX-License-Identifier: GPL-2.0-or-later
// The level page: dump/overview.html, one self-contained file (its script, styles and
// the level's records inline, as columns; nothing fetched) that shows the level on a canvas to zoom,
// pan, select, search and filter in a browser. Its source is overview.html.in, built in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "levelformat.h"
#include "leveljson.h"

namespace leveldump {

// The page's text, as overview.html.in holds it (made from that file at build time).
extern const unsigned char LevelPageTemplate[];
extern const std::size_t LevelPageTemplateSize;
// The places in the template where the level's JSON and the thing radii go, in this order.
constexpr std::string_view LevelPageDataMark = "/*LEVEL-JSON*/";
constexpr std::string_view LevelPageRadiiMark = "/*THING-RADII*/";

// The most bytes overview.html can hold: the template, the level's records as columns
// and the radii.
std::uint64_t LevelPageBound();

// Writes dump/overview.html with the dumps' rules: a file that cannot be written is
// reported (the run's status says so), and a write that fails removes it.
void WriteLevelPage(const LevelJsonInput& input, const LevelJsonWritten& written);

// level.json and overview.html of the run's level: the dumps' tables (DOOM or Hexen
// format) or the TEXTMAP's records (text), their stats and problems. False when the
// work memory cannot be had (nothing is written then).
bool WriteLevelFiles(LevelFormat format, const char* wadName, const char* levelName);
// Gives back the TEXTMAP's records that WriteLevelFiles decoded.
void ReleaseLevelData();

}  // namespace leveldump
