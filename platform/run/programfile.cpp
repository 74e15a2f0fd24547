// SPDX-License-Identifier: GPL-2.0-or-later
// A program's file: its first bytes read once, and what they make it.
#include "run/programfile.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/filenames.h"
#include "text.h"

namespace platform {
namespace {

bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (FoldCase(name[name.size() - suffix.size() + i]) != suffix[i]) return false;
    }
    return true;
}

// The mark of a DOS .EXE's header, either way round.
bool StartsWithMz(const ProgramLook& look) {
    return look.HeadSize >= 2 && ((look.Head[0] == 'M' && look.Head[1] == 'Z') || (look.Head[0] == 'Z' && look.Head[1] == 'M'));
}

bool IsNativeImage(const ProgramLook& look) {
    const unsigned char* head = look.Head;
    if (look.HeadSize >= 4 && std::memcmp(head, "\x7f" "ELF", 4) == 0) return true;
#if defined(__APPLE__)
    if (look.HeadSize >= 4) {
        static constexpr unsigned char MachMagics[][4] = {
            {0xfe, 0xed, 0xfa, 0xce}, {0xce, 0xfa, 0xed, 0xfe}, {0xfe, 0xed, 0xfa, 0xcf},
            {0xcf, 0xfa, 0xed, 0xfe}, {0xca, 0xfe, 0xba, 0xbe}, {0xbe, 0xba, 0xfe, 0xca},
        };
        for (const auto& magic : MachMagics) {
            if (std::memcmp(head, magic, 4) == 0) return true;
        }
    }
#endif
    return false;
}

bool IsScript(const ProgramLook& look) { return look.HeadSize >= 2 && look.Head[0] == '#' && look.Head[1] == '!'; }

// Reads the head of the plain file at path; 0 or errno.
int ReadHead(const char* path, ProgramLook& look) {
    // The file read is the file tested (fstat).
    int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return errno;
    struct stat info;
    if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(descriptor);
        look.Regular = false;
        return EACCES;
    }
    look.FileSize = info.st_size;
    while (look.HeadSize < sizeof(look.Head)) {
        ssize_t n = ::read(descriptor, look.Head + look.HeadSize, sizeof(look.Head) - look.HeadSize);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(descriptor);
            return error;
        }
        if (n == 0) break;
        look.HeadSize += static_cast<std::size_t>(n);
    }
    ::close(descriptor);
    return 0;
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The interpreter of a "#!" line must exist and be executable; otherwise the start
// fails with its code here, before any child exists.
int CheckInterpreter(const ProgramLook& look) {
    const char* head = reinterpret_cast<const char*>(look.Head);
    const std::size_t size = look.HeadSize;
    std::size_t i = 2;
    while (i < size && IsBlankOrTab(head[i])) ++i;
    std::size_t start = i;
    while (i < size && !IsBlankOrTab(head[i]) && head[i] != '\n' && head[i] != '\0') ++i;
    if (i == start) return ENOEXEC;
    char interpreter[PathCapacity];
    if (int error = NamePath(std::string_view(head + start, i - start), interpreter)) return error;
    struct stat info;
    if (::stat(interpreter, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EACCES;
    if (::access(interpreter, X_OK) != 0) return errno;
    return 0;
}

// Reads a 16-bit little-endian word of an MZ header.
unsigned HeaderWord(const unsigned char* head, int offset) { return head[offset] | head[offset + 1] << 8; }

}  // namespace

void LookAtProgram(const char* path, std::string_view name, ProgramLook& look) {
    look.Kind = ProgramKind::None;
    look.StatError = 0;
    look.Regular = false;
    look.ReadError = 0;
    look.FileSize = 0;
    look.HeadSize = 0;
    // Only a plain file is looked into: a FIFO or a device would block the open or
    // the read.
    struct stat info;
    if (::stat(path, &info) != 0) {
        look.StatError = errno;
        return;
    }
    look.Regular = S_ISREG(info.st_mode);
    if (!look.Regular) return;
    look.ReadError = ReadHead(path, look);
    if (look.ReadError != 0) return;
    if (EndsWithIgnoringCase(name, ".EXE") && StartsWithMz(look)) look.Kind = ProgramKind::DosExe;
    else if (IsNativeImage(look)) look.Kind = ProgramKind::NativeImage;
    else if (IsScript(look)) look.Kind = ProgramKind::Script;
    else if (EndsWithIgnoringCase(name, ".COM")) look.Kind = ProgramKind::DosCom;
}

bool IsTooShortForDos(const ProgramLook& look) {
    if (!StartsWithMz(look)) return look.HeadSize == 0;
    if (look.HeadSize < 28) return true;
    const long lastPage = HeaderWord(look.Head, 2);
    const long pages = HeaderWord(look.Head, 4);
    const long headerBytes = 16L * HeaderWord(look.Head, 8);
    const long imageEnd = pages * 512 - (lastPage != 0 ? 512 - lastPage : 0);
    return pages == 0 || imageEnd <= headerBytes || headerBytes > look.FileSize;
}

int NativeStartError(const char* path, const ProgramLook& look) {
    if (look.StatError != 0) return look.StatError;
    if (!look.Regular) return EACCES;  // directories and devices do not run
    if (::access(path, X_OK) != 0) return errno;
    // Execute-only: only the system can look inside. Its exec refuses a file that is
    // no program with ENOEXEC, and a shell could not read such a file either.
    if (look.ReadError != 0) return look.ReadError == EACCES ? 0 : look.ReadError;
    switch (look.Kind) {
    case ProgramKind::NativeImage: return 0;
    case ProgramKind::Script: return CheckInterpreter(look);
    case ProgramKind::DosExe:
    case ProgramKind::DosCom:
    case ProgramKind::None: break;
    }
    return ENOEXEC;
}

}  // namespace platform
