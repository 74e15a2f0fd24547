// SPDX-License-Identifier: GPL-2.0-or-later
// The scratch directory of the in-process tests: each test runs in a fresh current
// directory under /tmp (made with mkdtemp, removed afterwards) with the file fault
// switch clear at its start and at its end. The fixtures of the programs build on it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "files.h"
#include "files/filefaults.h"

namespace hangartest {

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/hangar-test-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        Scratch = pattern;
        Previous = std::filesystem::current_path().string();
        std::filesystem::current_path(Scratch);
        platform::ClearFileFaults();
    }
    void TearDown() override {
        platform::ClearFileFaults();
        std::error_code ignored;
        if (!Previous.empty()) std::filesystem::current_path(Previous, ignored);
        if (!Scratch.empty()) std::filesystem::remove_all(Scratch, ignored);
    }

    std::string Scratch;   // the scratch directory, the current one during the test
    std::string Previous;  // the current directory before the test
};

// Puts an environment variable back as it was (set or not) when the record ends.
struct SavedVariable {
    std::string Name;
    bool Set;
    std::string Value;
    explicit SavedVariable(const char* name) : Name(name), Set(::getenv(name) != nullptr) {
        if (Set) Value = ::getenv(name);
    }
    ~SavedVariable() {
        if (Set)
            ::setenv(Name.c_str(), Value.c_str(), 1);
        else
            ::unsetenv(Name.c_str());
    }
    SavedVariable(const SavedVariable&) = delete;
    SavedVariable& operator=(const SavedVariable&) = delete;
};

// The smallest DOS program image DOS loads: a 32-byte MZ header (one page, 64 bytes
// in it, two header paragraphs) and 32 bytes of image.
inline std::string SmallDosProgram() {
    std::string image = std::string("MZ\x40\x00\x01\x00\x00\x00\x02\x00", 10);
    image.resize(64, '\0');
    return image;
}

}  // namespace hangartest
