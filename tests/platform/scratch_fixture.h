// Test support for the platform layer: each test runs in a fresh current directory
// under /tmp (made with mkdtemp, removed afterwards) with the file fault switch clear.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>

#include "files.h"

namespace platformtest {

class ScratchDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/hangar-platform-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        scratch_ = pattern;
        previous_ = std::filesystem::current_path();
        std::filesystem::current_path(scratch_);
        platform::ClearFileFaults();
    }
    void TearDown() override {
        platform::ClearFileFaults();
        if (!previous_.empty()) std::filesystem::current_path(previous_);
        if (!scratch_.empty()) std::filesystem::remove_all(scratch_);
    }
    std::filesystem::path scratch_;
    std::filesystem::path previous_;
};

}  // namespace platformtest
