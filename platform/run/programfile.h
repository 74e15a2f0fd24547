// SPDX-License-Identifier: GPL-2.0-or-later
// A program's file, looked at once (platform only): what its first bytes and its
// name make it (a DOS .EXE or .COM, a native image, a "#!" script, or none), and
// from that look whether DOS would load it and whether it may start here.
#pragma once

#include "private.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

enum class ProgramKind : std::uint8_t {
    DosExe,       // a name ending in .EXE (case ignored) whose file starts with "MZ" or "ZM"
    DosCom,       // a name ending in .COM whose file is neither a native image nor a script
    NativeImage,  // an executable image of this system (ELF; Mach-O on macOS)
    Script,       // a "#!" script
    None,         // none of these, or a file that is not there, not plain or not readable
};

// How much of a file's start is read (the kernel reads as much for a "#!" line).
constexpr std::size_t ProgramHeadSize = 256;

// One look at the file at path, named by name (empty: no DOS name).
struct ProgramLook {
    ProgramKind Kind;
    int StatError;    // the errno of its stat; 0 when it is there
    bool Regular;     // a plain file (a FIFO or a device is never opened: it could block)
    int ReadError;    // the errno of a plain file's open or read; 0 when its head was read
    long long FileSize;
    std::size_t HeadSize;
    unsigned char Head[ProgramHeadSize];
};
void LookAtProgram(const char* path, std::string_view name, ProgramLook& look);

inline bool IsDosProgram(const ProgramLook& look) {
    return look.Kind == ProgramKind::DosExe || look.Kind == ProgramKind::DosCom;
}

// A DOS program DOS would not load: an .EXE shorter than its 28-byte header, or
// whose header gives it no load image past the header; an empty .COM.
bool IsTooShortForDos(const ProgramLook& look);

// Decides up front whether the file at path, so looked at, may start here: 0, or
// the code of the failed start. A file that is neither an executable image of this
// system nor a "#!" script whose interpreter exists is ENOEXEC (8), so that no libc
// ever hands it to /bin/sh; a directory or device EACCES. An execute-only file,
// which only the system can look inside, may start: its exec refuses a file that is
// no program with ENOEXEC.
int NativeStartError(const char* path, const ProgramLook& look);

}  // namespace platform
