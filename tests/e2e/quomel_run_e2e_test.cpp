// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL's run of a DOS driver in a real terminal, with a stand-in for DOSBox that
// runs for a while: the child never outlives QUOMEL, whatever ends it, and keys typed
// during the run never show on the run screen nor reach the menu afterwards.
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "harness.h"
#include "scratch_fixture.h"
#include "setupmgr/quomel_fixture.h"

namespace {

class QuomelRunE2E : public ::testing::Test {
protected:
    void SetUp() override {
        std::string store;
        for (int slot = 0; slot < 20; ++slot) store += quomeltest::DefaultRecordBytes();
        ASSERT_TRUE(e2e::WriteFile(Dir.Path + "/QUOMEL.CFG", store));
        ASSERT_TRUE(e2e::WriteFile(Dir.Path + "/SERSETUP.EXE", hangartest::SmallDosProgram()));
    }
    void TearDown() override {
        if (ChildPid > 0 && e2e::ProcessAlive(ChildPid)) ::kill(ChildPid, SIGKILL);
    }
    // The stand-in for DOSBox: sets the mark of a session that came up, writes its
    // pid, and becomes the given command (so the pid is the one that runs).
    void FakeEmulator(const std::string& command) {
        const std::string path = Dir.Path + "/fake-dosbox";
        ASSERT_TRUE(e2e::WriteFile(path, "#!/bin/sh\n"
                                         "dir=$(printf '%s\\n' \"$@\" | sed -n 's|/serial.conf$||p')\n"
                                         ": > \"$dir/D/STARTED\"\n"
                                         "echo $$ > PID.TXT\n"
                                         "exec " + command + "\n"));
        ASSERT_EQ(::chmod(path.c_str(), 0755), 0);
    }
    ::testing::AssertionResult StartAndRun() {
        e2e::SessionOptions options;
        options.Directory = Dir.Path;
        options.Program = e2e::ProgramPath("QUOMEL");
        // The runs' directories in the scratch directory, which goes with the test.
        options.Environment = {{"HANGAR_DOSBOX", Dir.Path + "/fake-dosbox"}, {"HOME", Dir.Path}, {"TMPDIR", Dir.Path}};
        if (auto started = e2e::StartSession(Session, options); !started) return started;
        if (auto menu = e2e::WaitForText(Session, "Choose: 1"); !menu) return menu;
        if (auto sent = e2e::SendText(Session, "r"); !sent) return sent;
        if (auto run = e2e::WaitForText(Session, "Running Serial DOOM...."); !run) return run;
        for (int i = 0; i < e2e::ScaledMs(10000) / 25; ++i) {
            std::string pid;
            if (e2e::ReadFile(Dir.Path + "/PID.TXT", pid) && std::atoi(pid.c_str()) > 0) {
                ChildPid = std::atoi(pid.c_str());
                return ::testing::AssertionSuccess();
            }
            ::usleep(25000);
        }
        return ::testing::AssertionFailure() << "the stand-in for DOSBox never started";
    }
    e2e::ScratchDir Dir;
    e2e::Session Session;
    int ChildPid = 0;
};

struct EndCase {
    const char* Name;
    int Signal;
    bool TerminalBack;  // QUOMEL's handler ran (no SIGKILL)
    bool Native;        // the driver is a native program, not a DOS one in DOSBox
};

class ChildNeverOutlivesQuomel : public QuomelRunE2E, public ::testing::WithParamInterface<EndCase> {};

// An ending signal is passed on to DOSBox (or a native driver) before QUOMEL ends by
// it; a QUOMEL killed outright takes it along (the parent-death signal).
TEST_P(ChildNeverOutlivesQuomel, WhateverEndsQuomel) {
    const EndCase& c = GetParam();
    FakeEmulator("sleep 60");
    if (c.Native) {
        const std::string driver = Dir.Path + "/SERSETUP.EXE";
        ASSERT_TRUE(e2e::WriteFile(driver, "#!/bin/sh\necho $$ > PID.TXT\nexec sleep 60\n"));
        ASSERT_EQ(::chmod(driver.c_str(), 0755), 0);
    }
    ASSERT_TRUE(StartAndRun());
    ASSERT_TRUE(e2e::ProcessAlive(ChildPid));
    ASSERT_TRUE(e2e::SendSignal(Session, c.Signal));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(Session, status));
    EXPECT_EQ(status, 128 + c.Signal);
    for (int i = 0; i < e2e::ScaledMs(3000) / 25 && e2e::ProcessAlive(ChildPid); ++i) ::usleep(25000);
    EXPECT_FALSE(e2e::ProcessAlive(ChildPid)) << c.Name << ": the child " << ChildPid << " outlived QUOMEL";
    if (c.TerminalBack) {
        EXPECT_TRUE(e2e::SttyUnchanged(Session));
        // The run cleaned up before QUOMEL ended by the signal.
        for (const auto& entry : std::filesystem::directory_iterator(Dir.Path)) {
            EXPECT_NE(entry.path().filename().string().rfind("hangar-dosbox-", 0), 0u) << entry.path();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ends, ChildNeverOutlivesQuomel,
                         ::testing::Values(EndCase{"Term", SIGTERM, true, false}, EndCase{"Hangup", SIGHUP, true, false},
                                           EndCase{"Kill", SIGKILL, false, false},
                                           EndCase{"NativeTerm", SIGTERM, true, true},
                                           EndCase{"NativeKill", SIGKILL, false, true}),
                         [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.Name); });

// DOSBox reads no keys from the terminal: what is typed during its run is neither
// echoed onto the run screen nor taken by the menu afterwards.
TEST_F(QuomelRunE2E, KeysTypedDuringARunNeverShowNorReachTheMenu) {
    FakeEmulator("sleep 2");  // time to type and look before the menu comes back
    ASSERT_TRUE(StartAndRun());
    ASSERT_TRUE(e2e::SendText(Session, "2q"));
    ASSERT_TRUE(e2e::SendKeys(Session, {"Down", "Down", "Enter"}));
    ::usleep(200000);  // time for the terminal to echo, were the echo on
    EXPECT_TRUE(e2e::OnlyRowHolds(Session, 2, "Running Serial DOOM...."));
    // Back at the main menu, as it was: neither the 2 (Modem Config Menu) nor the q
    // (quit) was taken.
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1", e2e::ScaledMs(10000)));
    ::usleep(300000);
    EXPECT_FALSE(e2e::ProgramEnded(Session));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(Session, screen));
    EXPECT_EQ(e2e::FindRow(screen, "Modem Config"), e2e::FindRow(screen, "2. Modem Config Menu")) << e2e::ScreenText(screen);
    ASSERT_TRUE(e2e::SendText(Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(Session));
}

}  // namespace
