// SPDX-License-Identifier: GPL-2.0-or-later
// Directory: the DOS directory search (find first / find next over ordinary files
// matching a name or pattern) and the path split into directory, name and extension.
#pragma once

#include <string_view>

#include "countedtext.h"

namespace platform {

// The search state. Name holds the entry found last, as the directory spells it.
struct SearchRecord {
    void* Handle;      // the open directory stream, nullptr when closed
    char Name[256];    // NUL-terminated name of the entry just found
    char Pattern[256]; // the name part of the pattern
    char Folder[1024]; // the directory searched ("." when the pattern has none)
};

// Starts a search for ordinary files matching pattern (a name or a pattern with "*"
// and "?", case ignored, optionally behind a directory). An ordinary file is a
// regular file (after following a link) whose name does not begin with "."; read-only
// files count, directories never match. Entries come in the order the directory
// gives them. Returns 0 with Name set, or a non-zero code (2 when nothing matches,
// or the directory's error); the search is then closed.
int FindFirst(std::string_view pattern, SearchRecord& search);
// The next matching entry: 0 with Name set, or non-zero at the end (search closed).
int FindNext(SearchRecord& search);
// Ends a search early. Harmless on a closed search.
void FindClose(SearchRecord& search);
// True when a search for ordinary files by that name (or pattern) finds one; every
// failure of the search reads as false.
bool FileExists(std::string_view name);

// Splits a path: directory part up to and including the last "/", the name part up
// to the last "." of the rest (never cut to 8 characters), and the extension from
// that "." on ("" when there is none).
void SplitPath(std::string_view path, LineText& folder, LineText& name, LineText& extension);

}  // namespace platform
