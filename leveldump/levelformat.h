// SPDX-License-Identifier: GPL-2.0-or-later
// Level formats: which of the formats in use a level is in, told from the names of
// the lumps behind its marker and the first bytes of its node lumps, and what each
// format changes in the run.
//   DOOM:  the DOS program's ten dumps, byte for byte.
//   Hexen: a BEHAVIOR lump among the level's lumps; THINGS and LINEDEFS hold Hexen
//          records (HexenThingsFile, HexenLinedefsFile), the other eight dumps are DOOM's.
//   Text:  TEXTMAP right behind the marker (UDMF): textmap.txt instead of the ten
//          dumps (textlevel.h).
// Each format's drawing is filled in drawing.h.
// Any of the first two may carry extended or compressed nodes (SEGS empty, NODES, or
// for GL nodes SSECTORS, beginning with one of the NodeForms signatures): nodes.lev,
// segs.lev and ssector.lev then hold one comment line that names the form.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dumps.h"
#include "wad.h"

namespace leveldump {

enum class LevelFormat : std::uint8_t { Doom, Hexen, Text };

// A node lump's form, told by its first four bytes.
struct NodeForm {
    char Signature[5];
    const char* Name;
};
constexpr NodeForm NodeForms[] = {
    {"XNOD", "extended nodes"},
    {"ZNOD", "compressed extended nodes"},
    {"XGLN", "extended GL nodes"},
    {"ZGLN", "compressed extended GL nodes"},
    {"XGL2", "extended GL nodes, version 2"},
    {"ZGL2", "compressed extended GL nodes, version 2"},
    {"XGL3", "extended GL nodes, version 3"},
    {"ZGL3", "compressed extended GL nodes, version 3"},
};

// The entries read behind a level's marker: as many as the level lumps in use (the
// ten, BEHAVIOR, SCRIPTS).
constexpr int LevelFormLookahead = 12;

// What the run needs to know of a level before its dumps.
struct LevelForm {
    LevelFormat Format;
    const NodeForm* Nodes;       // the form NODES holds; nullptr for DOOM's node records
    const NodeForm* Subsectors;  // the form SSECTORS holds (where GL nodes go); nullptr for DOOM's
    LumpEntry Entries[LevelFormLookahead];  // the entries behind the marker, in directory order
    int EntryCount;                         // entries read (fewer at the end of the directory)
};

// Reads the entries behind the marker (the stream stands just behind it; it is left
// behind the entries read, which the run then takes from Entries). Where SEGS is empty
// (as extended nodes leave it), also the first bytes of NODES and SSECTORS, from the
// WAD file wadName opened for that.
void ReadLevelForm(WadStream& directory, const char* wadName, LevelForm& form);

// The dump file of the row at position (lump order) for a level of that form: the
// Hexen rows for its things and linedefs; for extended nodes a row of the form's
// comment line for segs, subsectors and nodes; otherwise DumpFiles' row.
DumpFileRow DumpRowFor(const LevelForm& form, int position);

// The comment line (CR LF ended) of nodes.lev, segs.lev and ssector.lev for a level
// whose NODES or SSECTORS hold a NodeForms form; empty when neither does.
std::string_view NodeFormLine(const LevelForm& form);

}  // namespace leveldump
