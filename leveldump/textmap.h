// SPDX-License-Identifier: GPL-2.0-or-later
// TEXTMAP: the text form of a level (UDMF 1.1). Its grammar: global assignments and
// blocks; a block is an identifier and assignments in braces; an assignment is an
// identifier, "=", a value and ";"; a value is an integer (decimal, octal with a
// leading 0, hexadecimal with 0x), a float (digits, a point, digits, an exponent), a
// quoted string with backslash escapes, or a keyword (true, false ...); // and /* */
// comments go anywhere blanks go. Identifiers are compared with case ignored.
//
// The parser takes what the overview draws: each vertex block's x and y, each linedef
// block's v1, v2 and its flag keys as the DOOM flag bits, each thing block's x, y and
// type. Every other block and key is skipped. It reads the text once, front to back,
// in time linear in its length, and stores no more records than the caller has room for
// (the records behind dropped blocks are renumbered in that room).
// Its numbers are clamped alike: decimal, octal, hexadecimal or float, one past its
// range (or past 64 bits) is held to the range's end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "drawing.h"
#include "leveldata.h"

namespace leveldump {

// The records are the drawing's (drawing.h) and level.json's (leveldata.h).
// Coordinates are whole map units: the text's number truncated toward zero and held
// to -32768..32767, the range the engines' 16.16 fixed-point coordinates have. A field
// the block does not give is 0, but for a linedef's v1 and v2 (NoVertex: the line is
// not drawn), its id, sidefront and sideback (-1), a sidedef's textures ("-") and
// sector (NoSector), a sector's light (160); a thing's options are the DOOM bits of
// its skill, ambush and single keys (ThingFlagKeys). A vertex or sector number that
// is no whole number of the range 0..2^32-2 (a negative one) names none, as a missing
// one does: NoVertex or NoSector, past every table.
constexpr std::uint32_t NoVertex = 0xFFFFFFFFu;
constexpr std::uint32_t NoSector = 0xFFFFFFFFu;

// The flag keys of a linedef block and the DOOM bit each stands for.
struct TextFlagKey {
    const char* Key;
    std::uint16_t Bit;
};
constexpr TextFlagKey LinedefFlagKeys[] = {
    {"blocking", 0x001},      {"blockmonsters", 0x002}, {"twosided", 0x004},
    {"dontpegtop", 0x008},    {"dontpegbottom", 0x010}, {"secret", 0x020},
    {"blocksound", 0x040},    {"dontdraw", 0x080},      {"mapped", 0x100},
};
// A thing's keys: skill1 and skill2 give bit 1, skill3 bit 2, skill4 and skill5 bit 4,
// ambush bit 8; a thing without single set to true has bit 16 (not in single play).
constexpr TextFlagKey ThingFlagKeys[] = {
    {"skill1", 0x001}, {"skill2", 0x001}, {"skill3", 0x002}, {"skill4", 0x004},
    {"skill5", 0x004}, {"ambush", 0x008}, {"single", 0x010},
};

// One kind of record: where the parse stores it, how many fit, how many are there.
template <typename Record>
struct TextTable {
    Record* Records;      // room for Room records; may be nullptr when Room is 0
    std::uint32_t Room;
    std::uint32_t Count;  // records stored: the first Count blocks of the kind
    std::uint32_t Seen;   // blocks of the kind in the text, stored or not (held at 0xFFFFFFFF)
    std::uint32_t Dropped;  // of those, blocks that left the grammar (held at 0xFFFFFFFF)
};

// Every record of the five kinds, for level.json: the vertexes, linedefs and things as
// the drawing's (with their args, and the things' id, height and special besides),
// and the sidedef and sector blocks (offsetx, offsety, the three textures, "-" where
// not given, sector; heightfloor, heightceiling, the two flats, lightlevel, 160 where
// not given, special, id). Their names point into the text parsed, escapes and all.
struct TextRecordTables {
    TextTable<DataVertex> Vertexes;
    TextTable<DataLinedef> Linedefs;
    TextTable<DataSidedef> Sidedefs;
    TextTable<DataSector> Sectors;
    TextTable<DataThing> Things;
};

// What the parse found.
struct TextmapParse {
    TextTable<DrawVertex> Vertexes;
    TextTable<DrawLinedef> Linedefs;
    TextTable<DrawThing> Things;
    // Sector blocks in the text: counted only (the level list's figure), never stored
    // (held at 0xFFFFFFFF).
    std::uint32_t SectorsSeen;
    // The first place where the text leaves the grammar: its line (from 1), 0 for none.
    // The parse goes on behind it (to the end of the assignment or the block). A
    // block of any of the five kinds in which the text leaves the grammar is dropped
    // (from Records too), with what names it: a linedef that names a dropped vertex,
    // a sidedef that names a dropped sector, a linedef whose front sidedef was dropped;
    // a linedef whose back sidedef was dropped loses its back (sideback -1: a line
    // stands whole without one, not without its front). The records behind a dropped
    // one move up a number, and the numbers that name them with them; a sidedef or
    // sector number that named no stored record is kept as it is. The sidedefs and
    // sectors are stored in Records only: without them the linedefs' sidedef numbers
    // are the text's.
    std::uint32_t ErrorLine;
    // The text ends inside a block, a string or a comment: the block is not taken.
    bool Cut;
    // A break request came in (platform::BreakPending, looked at every megabyte or
    // so): the parse ended there, and what it stored is not the whole text's.
    bool Broken;
    // Where the records for level.json go; nullptr: none are kept.
    TextRecordTables* Records;
};

// Parses text into the tables' room (set Records and Room first; Count, Seen, Dropped,
// SectorsSeen, ErrorLine, Cut and Broken are set here). A first call with no room
// counts the blocks of each kind, so that the caller can size the room for a second.
void ParseTextmap(std::string_view text, TextmapParse& parse);

}  // namespace leveldump
