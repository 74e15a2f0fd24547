// SPDX-License-Identifier: GPL-2.0-or-later
// Fuzz target for LUMPLOOK: one input is one whole run of the level dumper, in
// process, on the console's test state (no terminal, no window, a scripted key for
// the wait).
//
// Input layout:
//   byte 0   bit 6 (0x40) set: the WAD is written as VariableWad and LUMPLOOK_WAD
//            names it (DOOM1.WAD is not there; MAPnn names pass the name test);
//            clear: the WAD is DOOM1.WAD and LUMPLOOK_WAD is unset. The other bits,
//            s = byte 0 without bit 6, are the level name: 0..30 gives the length of
//            the name that follows byte 1; 31..127 runs without an argument (the
//            usage lines); 128..191 takes the name field of directory entry (s - 128)
//            of the WAD below, so that the lookup finds markers the mutations have
//            not spelled out.
//   byte 1   a failing allocation: 1..10 makes allocation (byte 1 - 1) of the run
//            fail ("Out of Memory"); any other value fails none.
//   then     the name bytes (as many as byte 0 says), then the WAD, written in a
//            scratch directory made once per process, which is the current directory
//            of the runs.
//
// Besides the sanitizers, each run checks what every run must give: an exit through
// the program's end with status 0 (the WAD is always there), the terminal restored,
// no second key read (a read past the one scripted key aborts), and no dump file
// larger than its bound (the SizeBound of its row of leveldump::DumpFiles).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include <stdlib.h>

#include "console.h"
#include "dumps.h"
#include "graphics.h"
#include "keyboard.h"
#include "memory.h"
#include "messages.h"
#include "levelpage.h"
#include "overviewsvg.h"
#include "run.h"
#include "textlevel.h"
#include "wad.h"

namespace {

namespace fs = std::filesystem;

// Byte 0's bit that puts the WAD under VariableWad, named by LUMPLOOK_WAD.
constexpr unsigned VariableBit = 0x40;
constexpr const char* VariableWad = "levels.wad";

// The process's scratch directory and the sinks for the run's messages.
struct FuzzState {
    bool Ready;
    char Scratch[4096];
    std::FILE* Out;
    std::FILE* Err;
    char Name[32];  // the level name argument of the run in progress
    bool HasName;
};
FuzzState Fuzz{};

void RemoveScratch() {
    if (Fuzz.Scratch[0] == '\0') return;
    std::error_code ignored;
    fs::current_path("/", ignored);
    fs::remove_all(Fuzz.Scratch, ignored);
}

void Prepare() {
    if (Fuzz.Ready) return;
    // Under TMPDIR where it is set: a run on a memory file system is not held up by
    // a busy disk (every input rewrites DOOM1.WAD and the dump files).
    const char* base = std::getenv("TMPDIR");
    if (base == nullptr || base[0] == '\0') base = "/tmp";
    const int length = std::snprintf(Fuzz.Scratch, sizeof Fuzz.Scratch, "%s/hangar-fuzz-XXXXXX", base);
    if (length < 0 || static_cast<std::size_t>(length) >= sizeof Fuzz.Scratch) {
        std::fprintf(stderr, "fuzz_lumplook: TMPDIR is too long\n");
        std::abort();
    }
    if (::mkdtemp(Fuzz.Scratch) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    std::error_code failed;
    fs::current_path(Fuzz.Scratch, failed);
    if (failed) {
        std::fprintf(stderr, "chdir %s: %s\n", Fuzz.Scratch, failed.message().c_str());
        std::abort();
    }
    std::atexit(RemoveScratch);
    Fuzz.Out = std::fopen("/dev/null", "w");
    Fuzz.Err = std::fopen("/dev/null", "w");
    if (Fuzz.Out == nullptr || Fuzz.Err == nullptr) {
        std::perror("/dev/null");
        std::abort();
    }
    platform::AllowGraphicsWindow(false);
    Fuzz.Ready = true;
}

// The name field of directory entry number index, up to its first NUL; empty when
// the WAD has no such entry.
void NameOfEntry(const std::uint8_t* wad, std::size_t size, unsigned index, char (&name)[32]) {
    name[0] = '\0';
    if (size < 12) return;
    const std::int64_t directory = leveldump::Signed32(wad + 8);
    const std::int64_t at = directory + 16 * static_cast<std::int64_t>(index);
    if (directory < 0 || at + 16 > static_cast<std::int64_t>(size)) return;
    const std::uint8_t* field = wad + at + 8;
    int n = 0;
    while (n < 8 && field[n] != 0) {
        name[n] = static_cast<char>(field[n]);
        ++n;
    }
    name[n] = '\0';
}

void RunBody() {
    // Static: the run ends by a jump out of this frame.
    static const char* argv[3];
    argv[0] = "LUMPLOOK";
    argv[1] = Fuzz.HasName ? Fuzz.Name : nullptr;
    argv[2] = nullptr;
    leveldump::RunLumplook(Fuzz.HasName ? 2 : 1, argv);
}

bool WriteWad(const char* name, const std::uint8_t* bytes, std::size_t size) {
    std::FILE* file = std::fopen(name, "wb");
    if (file == nullptr) return false;
    const bool written = size == 0 || std::fwrite(bytes, 1, size, file) == size;
    return std::fclose(file) == 0 && written;
}

// Aborts when a dump file of the run holds more than its bound: the work of a run is
// bounded whatever the WAD, and an input that gets past the bound is a finding.
void CheckDumpSize(const char* name, std::uint64_t bound) {
    const fs::path path = fs::path("dump") / name;
    std::error_code missing;
    const std::uintmax_t size = fs::file_size(path, missing);
    if (missing) return;  // not written by this run
    if (size > bound) {
        std::fprintf(stderr, "fuzz_lumplook: %s holds %ju bytes, more than its bound of %ju\n", path.c_str(), size,
                     static_cast<std::uintmax_t>(bound));
        std::abort();
    }
}

void CheckDumpSizes() {
    for (int position = 0; position < leveldump::LevelLumpCount; ++position)
        CheckDumpSize(leveldump::DumpFiles[position].FileName, leveldump::DumpFileBound(position));
    CheckDumpSize(leveldump::TextmapFileName, leveldump::TextmapFileBound);
    CheckDumpSize("overview.svg", leveldump::OverviewSvgBound);
    CheckDumpSize("level.json", leveldump::LevelJsonBound);
    CheckDumpSize("overview.html", leveldump::LevelPageBound());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return -1;  // not an input of this layout: kept out of the corpus
    Prepare();

    const bool viaVariable = (data[0] & VariableBit) != 0;
    const unsigned selector = data[0] & ~VariableBit;
    const unsigned fault = data[1];
    const std::uint8_t* rest = data + 2;
    std::size_t restSize = size - 2;

    Fuzz.HasName = true;
    if (selector <= 30) {
        const std::size_t length = selector < restSize ? selector : restSize;
        std::memcpy(Fuzz.Name, rest, length);
        Fuzz.Name[length] = '\0';  // a NUL among the bytes ends the argument there, as in argv
        rest += length;
        restSize -= length;
    } else if (selector < 128) {
        Fuzz.HasName = false;
    } else {
        NameOfEntry(rest, restSize, selector - 128, Fuzz.Name);
    }

    // The WAD under the one name the run reads; the other name holds none.
    const char* const wad = viaVariable ? VariableWad : leveldump::WadFileName;
    std::error_code ignored;
    fs::remove(viaVariable ? leveldump::WadFileName : VariableWad, ignored);
    if (!WriteWad(wad, rest, restSize)) {
        std::perror(wad);
        std::abort();
    }
    if (viaVariable) ::setenv(leveldump::WadVariable, VariableWad, 1);
    else ::unsetenv(leveldump::WadVariable);

    platform::StartConsoleForTests("LUMPLOOK", platform::BreakMode::On);
    platform::ClearAllocationFaults();
    if (fault >= 1 && fault <= 10) platform::FailNextAllocation(static_cast<int>(fault) - 1);
    leveldump::SetMessageStreams(Fuzz.Out, Fuzz.Err);
    platform::ScriptKeys("\r");

    const int status = platform::RunCatchingExit(&RunBody);

    // Dumped (0) or no level of that name (2); the WAD is always there and writable.
    if (status != leveldump::StatusDone && status != leveldump::StatusNoLevel) {
        std::fprintf(stderr, "fuzz_lumplook: the run ended with status %d, not 0 or 2\n", status);
        std::abort();
    }
    if (!platform::TerminalRestored()) {
        std::fprintf(stderr, "fuzz_lumplook: the run ended without the terminal restore\n");
        std::abort();
    }
    CheckDumpSizes();
    platform::ClearAllocationFaults();
    leveldump::ReleaseRunMemory();
    return 0;
}
