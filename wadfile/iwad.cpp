// SPDX-License-Identifier: GPL-2.0-or-later
// The IWAD a WAD is played with, and where it is found.
#include "iwad.h"

#include <cstring>

#include "directory.h"
#include "environment.h"
#include "text.h"
#include "wadfile.h"

namespace wadfile {

namespace {

// The stream the file's directory is read through (32 KB: module state).
WadStream Stream;

// The entry's name with case ignored, as the ports look lumps up.
std::string_view FoldedName(const LumpEntry& entry, char (&folded)[8]) {
    const std::string_view raw = EntryName(entry);
    for (std::size_t i = 0; i < raw.size(); ++i) folded[i] = platform::FoldCase(raw[i]);
    return std::string_view(folded, raw.size());
}

// Looks for name (case ignored) in folder ("" for the current directory); true with
// path set when it holds one as a regular file.
bool FindIn(std::string_view folder, std::string_view name, LineText& path) {
    LineText pattern;
    pattern.Clear();
    if (!folder.empty()) {
        // A folder that does not fit with the name is passed over.
        if (folder.size() + 1 + name.size() > LineText::Capacity) return false;
        pattern.Append(folder);
        if (folder.back() != '/') pattern.AppendChar('/');
    }
    pattern.Append(name);
    platform::SearchRecord search;
    if (platform::FindFirst(pattern.View(), search) != 0) return false;
    const std::string_view found(search.Name, std::strlen(search.Name));
    platform::FindClose(search);
    path.Assign(pattern.View().substr(0, pattern.Size() - name.size()));
    if (path.Size() + found.size() > LineText::Capacity) return false;
    path.Append(found);
    return true;
}

template <std::size_t N>
bool FindNamesIn(std::string_view folder, const std::string_view (&names)[N], LineText& path) {
    for (std::string_view name : names)
        if (FindIn(folder, name, path)) return true;
    return false;
}

}  // namespace

IwadNeed ReadIwadNeed(std::string_view fileName) {
    char name[LineText::Capacity + 1];
    if (fileName.size() > LineText::Capacity) return IwadNeed::None;
    std::memcpy(name, fileName.data(), fileName.size());
    name[fileName.size()] = '\0';
    if (OpenWad(Stream, name) != 0) return IwadNeed::None;
    WadHeader header{};
    if (!StartDirectory(Stream, header)) {
        CloseWad(Stream);
        return IwadNeed::None;
    }
    if (IsIwad(header)) {
        CloseWad(Stream);
        return IwadNeed::Itself;
    }
    bool episodes = false, maps = false;
    if (std::memcmp(header.Identification, "PWAD", 4) == 0) {
        DirectoryWalk walk = StartWalk(Stream, header.LumpCount);
        for (LumpEntry entry{}; WalkEntry(walk, entry);) {
            char folded[8];
            const std::string_view entryName = FoldedName(entry, folded);
            episodes = episodes || IsEpisodeLevelName(entryName);
            maps = maps || IsMapLevelName(entryName);
        }
        if (walk.Broken) {
            CloseWad(Stream);
            return IwadNeed::None;
        }
    }
    // A read that failed on the way leaves the markers unknown.
    if (CloseWad(Stream) != 0 || episodes == maps) return IwadNeed::None;
    return episodes ? IwadNeed::Doom : IwadNeed::Doom2;
}

bool FindIwad(IwadNeed need, std::span<const std::string_view> systemFolders, LineText& path) {
    if (need != IwadNeed::Doom && need != IwadNeed::Doom2) return false;
    const auto find = [&](std::string_view folder) {
        return need == IwadNeed::Doom ? FindNamesIn(folder, DoomIwads, path) : FindNamesIn(folder, Doom2Iwads, path);
    };
    if (find("")) return true;
    const std::string_view wadDir = platform::EnvironmentText("DOOMWADDIR");
    if (!wadDir.empty() && find(wadDir)) return true;
    std::string_view wadPath = platform::EnvironmentText("DOOMWADPATH");
    while (!wadPath.empty()) {
        const std::size_t colon = wadPath.find(':');
        const std::string_view folder = wadPath.substr(0, colon);
        if (!folder.empty() && find(folder)) return true;
        wadPath = colon == std::string_view::npos ? std::string_view() : wadPath.substr(colon + 1);
    }
    for (std::string_view folder : systemFolders)
        if (find(folder)) return true;
    return false;
}

}  // namespace wadfile
