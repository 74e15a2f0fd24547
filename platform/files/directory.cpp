// SPDX-License-Identifier: GPL-2.0-or-later
// Directory: the DOS find first / find next over ordinary files, on opendir/readdir,
// and the path split.
#include "directory.h"

#include <cerrno>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>

#include "files/filefaults.h"
#include "files/namepattern.h"
#include "text.h"

namespace platform {
namespace {

void CloseSearch(SearchRecord& search) {
    if (search.Handle != nullptr) ::closedir(static_cast<DIR*>(search.Handle));
    search.Handle = nullptr;
}

// Reads on in the open directory until an ordinary file matches the pattern. Only
// names that match are looked at with stat, so a large directory costs one pass.
int NextMatch(SearchRecord& search) {
    DIR* directory = static_cast<DIR*>(search.Handle);
    int folder = ::dirfd(directory);
    for (;;) {
        errno = 0;
        dirent* entry = ::readdir(directory);
        if (entry == nullptr) {
            int error = errno;
            CloseSearch(search);
            return error != 0 ? error : ENOENT;
        }
        // Names beginning with "." are hidden (and "." and ".." are directories).
        if (entry->d_name[0] == '.') continue;
        if (!MatchesPattern(search.Pattern, entry->d_name)) continue;
        if (entry->d_type != DT_UNKNOWN && entry->d_type != DT_REG && entry->d_type != DT_LNK) continue;
        struct stat info;
        if (::fstatat(folder, entry->d_name, &info, 0) != 0) continue;  // a broken link is no file
        if (!S_ISREG(info.st_mode)) continue;
        std::size_t length = std::strlen(entry->d_name);
        if (length >= sizeof(search.Name)) continue;
        std::memcpy(search.Name, entry->d_name, length + 1);
        return 0;
    }
}

}  // namespace

bool MatchesPattern(std::string_view pattern, std::string_view name) {
    // Greedy match with one point to go back to: the last "*" seen and the name
    // position it has taken so far. Linear in practice, never exponential.
    std::size_t p = 0, n = 0;
    std::size_t starAt = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == '*') {
            starAt = p++;
            starName = n;
        } else if (p < pattern.size() && (pattern[p] == '?' || FoldCase(pattern[p]) == FoldCase(name[n]))) {
            ++p;
            ++n;
        } else if (starAt != std::string_view::npos) {
            p = starAt + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

int FindFirst(std::string_view pattern, SearchRecord& search) {
    search.Handle = nullptr;
    search.Name[0] = '\0';
    search.Pattern[0] = '\0';
    search.Folder[0] = '\0';
    if (int fault = TakeFileFault(FileOperation::Search)) return fault;
    if (pattern.find('\0') != std::string_view::npos) return ENOENT;

    std::size_t slash = pattern.rfind('/');
    std::string_view folder = slash == std::string_view::npos ? std::string_view(".") : pattern.substr(0, slash + 1);
    std::string_view leaf = slash == std::string_view::npos ? pattern : pattern.substr(slash + 1);
    if (leaf.empty()) return ENOENT;
    if (leaf.size() >= sizeof(search.Pattern) || folder.size() >= sizeof(search.Folder)) return ENAMETOOLONG;
    std::memcpy(search.Folder, folder.data(), folder.size());
    search.Folder[folder.size()] = '\0';
    std::memcpy(search.Pattern, leaf.data(), leaf.size());
    search.Pattern[leaf.size()] = '\0';

    DIR* directory = ::opendir(search.Folder);
    if (directory == nullptr) return errno;
    search.Handle = directory;
    return NextMatch(search);
}

int FindNext(SearchRecord& search) {
    if (int fault = TakeFileFault(FileOperation::Search)) {
        CloseSearch(search);
        return fault;
    }
    if (search.Handle == nullptr) return ENOENT;
    return NextMatch(search);
}

void FindClose(SearchRecord& search) { CloseSearch(search); }

bool FileExists(std::string_view name) {
    SearchRecord search;
    if (FindFirst(name, search) != 0) return false;
    FindClose(search);
    return true;
}

void SplitPath(std::string_view path, LineText& folder, LineText& name, LineText& extension) {
    std::size_t slash = path.rfind('/');
    std::size_t nameStart = slash == std::string_view::npos ? 0 : slash + 1;
    std::string_view rest = path.substr(nameStart);
    std::size_t dot = rest.rfind('.');
    folder.Assign(path.substr(0, nameStart));
    if (dot == std::string_view::npos) {
        name.Assign(rest);
        extension.Clear();
    } else {
        name.Assign(rest.substr(0, dot));
        extension.Assign(rest.substr(dot));
    }
}

}  // namespace platform
