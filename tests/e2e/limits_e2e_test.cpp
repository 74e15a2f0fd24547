// SPDX-License-Identifier: GPL-2.0-or-later
// The three programs under a real file size limit (prlimit --fsize, which then runs the
// program itself): a write past the limit is a short write, the disk write error 101,
// never the end of the program by SIGXFSZ (status 153). QUOMEL and wadpicker stop with
// the one-line report and 101, the terminal in its start modes, and no part of the
// store or of the batch line left; LUMPLOOK reports each dump it could not write,
// removes it, and ends as usual.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "harness.h"

namespace {

struct LimitedRun {
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;

    LimitedRun(const char* program, int limitBytes) {
        Options.Directory = Dir.Path;
        Options.Program = "/usr/bin/prlimit";
        Options.Args = {"--fsize=" + std::to_string(limitBytes), e2e::ProgramPath(program)};
        Options.Prompt = "PROMPT> ";
        Options.Environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    }
    std::vector<std::string> Entries(const std::string& under = "") {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Dir.Path + "/" + under))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string File(const std::string& name) {
        std::string bytes;
        if (!e2e::ReadFile(Dir.Path + "/" + name, bytes)) return "<missing>";
        return bytes;
    }
};

TEST(LimitsE2E, AWritePastTheFileSizeLimitIsTheDiskWriteError) {
    if (!std::filesystem::exists("/usr/bin/prlimit")) GTEST_SKIP() << "no prlimit here";
    // QUOMEL's first start writes a store of 2,840 bytes; the batch line is 22 bytes;
    // LUMPLOOK's things.lev of the sample level is longer than 64 bytes.
    LimitedRun quomel("QUOMEL", 1024);
    LimitedRun wadpicker("wadpicker", 10);
    LimitedRun lumplook("LUMPLOOK", 64);
    ASSERT_TRUE(e2e::WriteFile(wadpicker.Dir.Path + "/DOOM1.WAD", "IWAD"));
    const std::string build = e2e::ProgramPath("wadbuild") + " sample '" + lumplook.Dir.Path + "/DOOM1.WAD'";
    ASSERT_EQ(std::system(build.c_str()), 0);
    lumplook.Options.Args.push_back("E1M1");
    lumplook.Options.StdinFile = "/dev/null";  // the key wait ends at once
    for (LimitedRun* run : {&quomel, &wadpicker, &lumplook}) ASSERT_TRUE(e2e::StartSession(run->Session, run->Options));

    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(quomel.Session, status));
    EXPECT_EQ(status, 101);
    EXPECT_TRUE(e2e::WaitForText(quomel.Session, "QUOMEL: I/O error 101 (Disk write error) on QUOMEL.CFG"));
    EXPECT_TRUE(e2e::SttyUnchanged(quomel.Session));
    EXPECT_EQ(quomel.Entries(), std::vector<std::string>{}) << "a store or a part of one was left";

    ASSERT_TRUE(e2e::WaitForText(wadpicker.Session, "DOOM1"));
    ASSERT_TRUE(e2e::SendText(wadpicker.Session, "1"));
    ASSERT_TRUE(e2e::SendKeys(wadpicker.Session, {"Enter"}));
    ASSERT_TRUE(e2e::WaitForExit(wadpicker.Session, status));
    EXPECT_EQ(status, 101);
    EXPECT_TRUE(e2e::WaitForText(wadpicker.Session, "wadpicker: I/O error 101 (Disk write error) on runsel.bat"));
    EXPECT_TRUE(e2e::SttyUnchanged(wadpicker.Session));
    EXPECT_EQ(wadpicker.File("runsel.bat"), "");

    ASSERT_TRUE(e2e::WaitForExit(lumplook.Session, status));
    EXPECT_EQ(status, 4);
    EXPECT_TRUE(e2e::WaitForText(lumplook.Session, "dump/things.lev: Disk write error"));
    EXPECT_TRUE(e2e::SttyUnchanged(lumplook.Session));
    for (const std::string& name : lumplook.Entries("dump"))
        EXPECT_LE(lumplook.File("dump/" + name).size(), 64u) << name;
    EXPECT_EQ(lumplook.File("dump/things.lev"), "<missing>");
}

}  // namespace
