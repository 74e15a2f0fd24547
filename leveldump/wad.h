// SPDX-License-Identifier: GPL-2.0-or-later
// The level dumper's WAD: which file is read, the stream on it (the WAD format's own
// reader, wadfile/, used here by its short names), and the level lookup.
#pragma once

#include <cstddef>
#include <cstdint>

#include "wadfile.h"

namespace leveldump {

using wadfile::DirectoryWalk;
using wadfile::LumpEntry;
using wadfile::LumpEntryBytes;
using wadfile::OpenWad;
using wadfile::ReadLumpEntry;
using wadfile::ReadWad;
using wadfile::SeekWad;
using wadfile::Signed16;
using wadfile::Signed32;
using wadfile::StartDirectory;
using wadfile::StartWalk;
using wadfile::WadHeader;
using wadfile::WadHeaderBytes;
using wadfile::WadStream;
using wadfile::WalkEntry;
using wadfile::Word16;

// The WAD file, relative to the current directory, and its name in messages.
constexpr const char* WadFileName = "DOOM1.WAD";
// The environment variable that names another WAD file (any path) to read instead.
constexpr const char* WadVariable = "LUMPLOOK_WAD";

// Closes the stream. A read that failed is reported here, once, on the error stream
// ("DOOM1.WAD: Input/output error"), so that a cut dump does not pass for a whole one.
void CloseWadReporting(WadStream& stream);

// The level name: the first argument, at most 29 characters, upper-cased (a to z only).
constexpr std::size_t LevelNameCapacity = 30;
void FormLevelName(const char* argument, char (&levelName)[LevelNameCapacity]);
// The name test: first character E, or third character M.
bool PassesNameTest(const char* levelName);
// Walks from the stream's position until an entry is named levelName. True with the
// entry holding the marker and the stream just behind it; false at the end of the
// walk, or when a break request has come in, which the caller then takes.
bool FindLevel(WadStream& stream, const char* levelName, LumpEntry& entry);

}  // namespace leveldump
