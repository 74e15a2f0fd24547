// SPDX-License-Identifier: GPL-2.0-or-later
// Test fixture for the level dumper: each test runs LUMPLOOK in-process in a fresh
// scratch directory (DOOM1.WAD in, dump/ out), with the console in its test state,
// no window, a scripted key for the wait, and the messages captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <stdlib.h>

#include "../../tools/wadbuild.h"
#include "console.h"
#include "dumps.h"
#include "files.h"
#include "graphics.h"
#include "keyboard.h"
#include "memory.h"
#include "messages.h"
#include "run.h"
#include "scratch_fixture.h"

namespace lumplooktest {

namespace fs = std::filesystem;

// What one run printed and how it ended.
struct RunResult {
    int Status;
    std::string Out;
    std::string Err;
    std::size_t KeysLeft;  // scripted keys not read
};

// The opening lines every run past the WAD open prints.
inline std::string OpeningLines() {
    return std::string(leveldump::CreditLine) +
           "NOTE: This program will work with the Registered AND \n"
           "Un-Registered versions of DOOM\n";
}

// The two lines that answer a name failing the name test.
inline const std::string FormatLines =
    "Levels are in the format --->ExMy<---. Where x is episode\n"
    "and y is level. Eg. E1M2 is Episode 1 level 2\n";

// The help on the error stream after a run that dumped no level: the level names of
// the WAD (as the run names it), where the WAD holds MAPxx levels and LUMPLOOK_WAD
// is not set (firstMap not empty), how to look them up, and where it holds levels,
// the command that lists them (with LUMPLOOK_WAD where the tests set it: any other
// WAD name than DOOM1.WAD).
inline std::string LevelHelp(const std::string& wad, const std::string& names, const std::string& firstMap = "") {
    std::string help = "Levels in " + wad + ": " + names + "\n";
    if (!firstMap.empty())
        help += "MAPxx levels are looked up only in a WAD that LUMPLOOK_WAD names: LUMPLOOK_WAD=" + wad +
                " LUMPLOOK " + firstMap + "\n";
    if (names != "none")
        help += "Their formats and sizes: " + (wad == "DOOM1.WAD" ? std::string() : "LUMPLOOK_WAD=" + wad + " ") +
                "LUMPLOOK --list\n";
    return help;
}

// The line on the error stream after the DOS lines when DOOM1.WAD cannot be opened.
inline const std::string OtherWadHint =
    "Any other WAD file is read when LUMPLOOK_WAD names it: LUMPLOOK_WAD=path/to/file.wad LUMPLOOK E1M1\n";

// The console lines of a complete run for the level name.
inline std::string FoundLines(const std::string& level) {
    return OpeningLines() + leveldump::CreditLine + "DOOM1.WAD:" + level + "\nMaking Directory DUMP\nDump written!\n";
}

inline std::string ReadWhole(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadStream(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char chunk[4096];
    std::size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) text.append(chunk, got);
    std::fclose(file);
    return text;
}

// The arguments of the run in progress (RunCatchingExit takes a plain function).
inline std::vector<std::string>& RunArguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

inline void RunBody() {
    // The run ends by a jump out of this frame: the argument vector is static, so the
    // jump skips no release.
    static std::vector<const char*> argv;
    argv.clear();
    for (const std::string& a : RunArguments()) argv.push_back(a.c_str());
    argv.push_back(nullptr);
    leveldump::RunLumplook(static_cast<int>(argv.size()) - 1, argv.data());
}

class LumplookTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        ::unsetenv("LUMPLOOK_WAD");  // DOOM1.WAD unless a test names another WAD
        platform::StartConsoleForTests("LUMPLOOK", platform::BreakMode::On);
        platform::AllowGraphicsWindow(false);
        platform::ClearAllocationFaults();
    }
    void TearDown() override {
        platform::ClearAllocationFaults();
        ::unsetenv("LUMPLOOK_WAD");
        leveldump::SetMessageStreams(nullptr, nullptr);
        leveldump::ReleaseRunMemory();
        ScratchDirTest::TearDown();
    }

    static void PutWad(const wadbuild::Bytes& bytes) { ASSERT_TRUE(wadbuild::WriteFile("DOOM1.WAD", bytes)); }

    // Runs LUMPLOOK with the arguments after the program name; keys answer the waits.
    static RunResult Run(std::vector<std::string> arguments, const std::string& keys = "\r") {
        arguments.insert(arguments.begin(), "LUMPLOOK");
        RunArguments() = arguments;
        std::FILE* out = std::tmpfile();
        std::FILE* err = std::tmpfile();
        leveldump::SetMessageStreams(out, err);
        platform::ScriptKeys(keys);
        const int status = platform::RunCatchingExit(&RunBody);
        leveldump::SetMessageStreams(nullptr, nullptr);
        const std::size_t left = platform::ScriptedKeysLeft();
        // Keys the run did not read are dropped, so they cannot answer a later run.
        platform::StartConsoleForTests("LUMPLOOK", platform::BreakMode::On);
        return RunResult{status, ReadStream(out), ReadStream(err), left};
    }

    static std::string Dump(const std::string& name) { return ReadWhole("dump/" + name); }
    static bool DumpExists(const std::string& name) { return fs::exists("dump/" + name); }

    static std::uint32_t CountOf(leveldump::LevelLump lump) {
        return leveldump::Level.Tables[static_cast<int>(lump)].Count;
    }

};

// The ten dump files in lump order.
inline const std::vector<std::string>& DumpNames() {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const leveldump::DumpFileRow& file : leveldump::DumpFiles) list.push_back(file.FileName);
        return list;
    }();
    return names;
}

}  // namespace lumplooktest
