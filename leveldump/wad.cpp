// SPDX-License-Identifier: GPL-2.0-or-later
// The level dumper's WAD: the close that reports a failed read, the level lookup.
#include "wad.h"

#include <cstdint>

#include "messages.h"
#include "text.h"

namespace leveldump {

void CloseWadReporting(WadStream& stream) {
    const int error = wadfile::CloseWad(stream);
    if (error != 0) ReportFileError(stream.Name, error);
}

void FormLevelName(const char* argument, char (&levelName)[LevelNameCapacity]) {
    std::size_t length = 0;
    // A longer argument is cut to 29 characters; it cannot name an entry of 8 anyway.
    while (length < LevelNameCapacity - 1 && argument[length] != '\0') {
        levelName[length] = platform::FoldCase(argument[length]);
        ++length;
    }
    levelName[length] = '\0';
}

bool PassesNameTest(const char* levelName) {
    if (levelName[0] == 'E') return true;
    // Only a name of three characters or more has a third one.
    return levelName[0] != '\0' && levelName[1] != '\0' && levelName[2] == 'M';
}

bool FindLevel(WadStream& stream, const char* levelName, LumpEntry& entry) {
    DirectoryWalk walk = StartWalk(stream, INT64_MAX);
    while (WalkEntry(walk, entry))
        if (wadfile::EntryNameIs(entry, levelName)) return true;
    return false;
}

}  // namespace leveldump
