// SPDX-License-Identifier: GPL-2.0-or-later
// DOS runs through a stand-in for DOSBox (a script that records what it was given
// and acts as DOSBox would: it runs RUN.BAT's mark, or says why it could not come
// up), for the tests of the DOS run and of the logged run's directory beneath it.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "programrun.h"
#include "scratch_fixture.h"

namespace dosruntest {

namespace fs = std::filesystem;

inline std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(name, std::ios::binary) << bytes;
    ::chmod(name.c_str(), mode);
}

class DosRunTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        ::unsetenv("TMPDIR");  // the runs' directories under /tmp unless a test says otherwise
        Write("SERSETUP.EXE", hangartest::SmallDosProgram());
    }
    // A stand-in for DOSBox at ./fake/dosbox. It writes its arguments (one a line)
    // to ARGS.TXT in the current directory, which is also C:, copies the layer and
    // the batch file, prints to its standard output and error, and then runs body.
    // The temporary directory is the one behind "-conf .../serial.conf".
    void FakeEmulator(const std::string& body) {
        fs::create_directories("fake");
        Write("fake/dosbox",
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
              "dir=$(printf '%s\\n' \"$@\" | sed -n 's|/serial.conf$||p')\n"
              "printf '%s' \"$dir\" > TEMPDIR.TXT\n"
              "cp \"$dir/serial.conf\" LAYER.TXT\n"
              "cp \"$dir/D/RUN.BAT\" BATCH.TXT\n"
              "ls \"$dir/C/\" > CDRIVE.TXT\n"
              "ls \"$dir/E/\" > EDRIVE.TXT 2>/dev/null\n"
              "echo 'DOSBox version 0.74-3'\n"
              "echo 'ALSA lib: no card' >&2\n" +
                  body,
              0755);
        ::setenv("HANGAR_DOSBOX", (Scratch + "/fake/dosbox").c_str(), 1);
    }
    std::vector<std::string> Lines(const std::string& name) {
        std::istringstream in(ReadAll(name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    hangartest::SavedVariable Emulator{"HANGAR_DOSBOX"};
    hangartest::SavedVariable Path{"PATH"};
    hangartest::SavedVariable Tmp{"TMPDIR"};
    platform::DosSerialLine Cable{3, platform::DosSerialMode::Cable, "2400", "127.0.0.1:2500"};
};

}  // namespace dosruntest
