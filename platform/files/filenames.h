// SPDX-License-Identifier: GPL-2.0-or-later
// File names: a program's name made a path, and the case-insensitive resolution that
// finds DOOM1.WAD as doom1.wad. The file operations and the program run use them.
#pragma once

#include "private.h"

#include <cstddef>
#include <string_view>

namespace platform {

// Room for a resolved path: a directory part of up to 1023 bytes, "/", a name of up
// to 255 bytes and the terminator.
constexpr std::size_t PathCapacity = 1280;

// The case-insensitive name resolution of the file operations, also used by the
// program run. Puts into path the name as spelled when an entry of that spelling
// exists, else the first entry of its directory (in directory order) whose name
// matches with case ignored, else the name as given; the directory part is always
// taken as spelled. Returns 0 when path names an existing entry, ENOENT (2) when no
// entry matches, ENAMETOOLONG (36) for a name that does not fit PathCapacity and
// ENOENT for an empty name or one holding a NUL byte (path is then "").
int ResolveFileName(std::string_view name, char (&path)[PathCapacity]);
// The name as a NUL-ended path, unresolved: 0, ENOENT for an empty name or one
// holding a NUL byte, ENAMETOOLONG when it does not fit (path is then "").
int NamePath(std::string_view name, char (&path)[PathCapacity]);

}  // namespace platform
