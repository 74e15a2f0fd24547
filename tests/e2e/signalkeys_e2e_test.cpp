// SPDX-License-Identifier: GPL-2.0-or-later
// Ctrl-C and Ctrl-\ typed without pause while the programs switch the terminal between
// raw and line mode: each start and return of a QUOMEL driver that ends at once, and
// the end; wadpicker's normal end. QUOMEL's break is off, so
// no key ever ends it; at wadpicker's normal end no key changes the exit status.
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "harness.h"
#include "setupmgr/quomel_fixture.h"

namespace {

// Types Ctrl-C and Ctrl-\ (or only Ctrl-\) into the pane until told to stop. Where
// the system lets the test put bytes into the pane's input (TIOCSTI: root, and a
// kernel that still allows it) one comes every 100 microseconds, so that even a
// moment of a few microseconds in line mode meets one; else three threads type them
// through tmux, a burst about every millisecond or two.
struct KeyStorm {
    std::atomic<bool> Stop{false};
    std::atomic<int> Sent{0};
    std::thread Workers[3];

    KeyStorm(e2e::Session& session, bool withCtrlC) {
        const std::string tty = e2e::Display(session, "#{pane_tty}");
        const int fd = open(tty.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
        const char first = '\x1c';
        if (fd >= 0 && ioctl(fd, TIOCSTI, &first) == 0) {
            Workers[0] = std::thread([this, fd, withCtrlC] {
                const char keys[2] = {withCtrlC ? '\x03' : '\x1c', '\x1c'};
                for (int i = 0; !Stop; ++i) {
                    if (ioctl(fd, TIOCSTI, &keys[i % 2]) != 0) break;
                    ++Sent;
                    std::this_thread::sleep_for(std::chrono::microseconds(100));
                }
                close(fd);
            });
            return;
        }
        if (fd >= 0) close(fd);
        for (std::thread& worker : Workers) {
            worker = std::thread([this, &session, withCtrlC] {
                const std::vector<std::string> keys =
                    withCtrlC ? std::vector<std::string>{"C-c", "C-\\", "C-c", "C-\\"}
                              : std::vector<std::string>{"C-\\", "C-\\", "C-\\", "C-\\"};
                while (!Stop) {
                    if (!e2e::SendKeys(session, keys)) break;
                    Sent += 4;
                }
            });
        }
    }
    ~KeyStorm() { Finish(); }
    void Finish() {
        Stop = true;
        for (std::thread& worker : Workers)
            if (worker.joinable()) worker.join();
    }
};

// The item letter behind "Choose: " on QUOMEL's main menu, or 0 when it is not shown.
char Highlight(e2e::Session& session) {
    e2e::TermScreen screen;
    if (!e2e::Capture(session, screen)) return '\0';
    const int row = e2e::FindRow(screen, "Choose: ");
    if (row == 0) return '\0';
    const std::string text = e2e::RowText(screen, row);
    const std::size_t at = text.find("Choose: ");
    return at + 8 < text.size() ? text[at + 8] : '\0';
}

// Sends Down every 300 ms until the highlight stands on another item than 'from'.
::testing::AssertionResult WaitForHighlightToMove(e2e::Session& session, char from) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::DefaultTimeoutMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (!e2e::SendKeys(session, {"Down"})) return ::testing::AssertionFailure() << "tmux failed";
        const auto next = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
        while (std::chrono::steady_clock::now() < next) {
            const char now = Highlight(session);
            if (now != '\0' && now != from) return ::testing::AssertionSuccess();
            if (e2e::ProgramEnded(session)) return ::testing::AssertionFailure() << "QUOMEL has ended";
            std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
    }
    return ::testing::AssertionFailure() << "the highlight never left " << from;
}

// Slot 1 runs QUICK, a driver that ends at once after a screenful of output, which
// the terminal is still taking in while QUOMEL takes the terminal back (no core file
// for it: the storm's Ctrl-\ may end it by SIGQUIT before it ignores both keys).
TEST(SignalKeysE2E, QuomelSurvivesEveryKeyAcrossDriverStartsAndReturns) {
    e2e::ScratchDir dir;
    std::string store = quomeltest::DefaultStoreBytes();
    store[129] = 5;
    store.replace(130, 5, "QUICK");
    ASSERT_TRUE(e2e::WriteFile(dir.Path + "/QUOMEL.CFG", store));
    ASSERT_TRUE(e2e::WriteFile(dir.Path + "/QUICK", "#!/bin/sh\ntrap '' INT QUIT\nhead -c 4000 /dev/zero | tr '\\0' .\nexit 0\n"));
    ASSERT_EQ(chmod((dir.Path + "/QUICK").c_str(), 0755), 0);
    e2e::Session session;
    e2e::SessionOptions options;
    options.Directory = dir.Path;
    options.Program = "/usr/bin/prlimit";
    options.Args = {"--core=0", e2e::ProgramPath("QUOMEL")};
    ASSERT_TRUE(e2e::StartSession(session, options));
    // The keys come once QUOMEL holds the terminal: before, in the moment between the
    // process start and its console start, a Ctrl-C ends any program.
    ASSERT_TRUE(e2e::WaitForText(session, "Choose: 1"));
    KeyStorm storm(session, true);

    // Each run is chosen by its letter, which leaves the highlight where it was; keys
    // typed while the driver runs are dropped at its return. So once a Down has moved
    // the highlight, QUOMEL is back at its menu, reading keys, and the next run can
    // be chosen.
    constexpr int Runs = 20;
    for (int run = 1; run <= Runs; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        const char before = Highlight(session);
        ASSERT_NE(before, '\0');
        ASSERT_TRUE(e2e::SendText(session, "r"));
        ASSERT_TRUE(WaitForHighlightToMove(session, before));
    }
    EXPECT_FALSE(e2e::ProgramEnded(session));
    // The end, with the keys still coming.
    ASSERT_TRUE(e2e::SendText(session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(session, status));
    storm.Finish();
    EXPECT_EQ(status, 0);
    EXPECT_GT(storm.Sent.load(), 4 * Runs);
    EXPECT_TRUE(e2e::SttyUnchanged(session));
    EXPECT_EQ(store, [&] {
        std::string bytes;
        e2e::ReadFile(dir.Path + "/QUOMEL.CFG", bytes);
        return bytes;
    }());
}

// A SIGINT that a program sends (kill) is no key: it still ends QUOMEL, with the
// terminal given back, as SIGTERM does.
TEST(SignalKeysE2E, QuomelEndsOnASigintSentByKill) {
    e2e::ScratchDir dir;
    ASSERT_TRUE(e2e::WriteFile(dir.Path + "/QUOMEL.CFG", quomeltest::DefaultStoreBytes()));
    e2e::Session session;
    e2e::SessionOptions options;
    options.Directory = dir.Path;
    options.Program = e2e::ProgramPath("QUOMEL");
    ASSERT_TRUE(e2e::StartSession(session, options));
    ASSERT_TRUE(e2e::WaitForText(session, "Choose: 1"));
    ASSERT_TRUE(e2e::SendSignal(session, SIGINT));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(session, status));
    EXPECT_EQ(status, 128 + SIGINT);
    EXPECT_TRUE(e2e::SttyUnchanged(session));
}

// Ctrl-\ is a key to wadpicker (its break is Ctrl-C alone): typed up to and across its
// normal end, it never changes the status of a run that wrote runsel.bat.
TEST(SignalKeysE2E, WadpickerEndsWithZeroWhateverCtrlBackslashIsTyped) {
    constexpr int Runs = 8;
    for (int run = 1; run <= Runs; ++run) {
        SCOPED_TRACE(testing::Message() << "run " << run);
        e2e::ScratchDir dir;
        ASSERT_TRUE(e2e::WriteFile(dir.Path + "/MAP1.wad", "PWAD"));
        ASSERT_TRUE(e2e::WriteFile(dir.Path + "/MAP2.wad", "PWAD"));
        e2e::Session session;
        e2e::SessionOptions options;
        options.Directory = dir.Path;
        options.Program = e2e::ProgramPath("wadpicker");
        ASSERT_TRUE(e2e::StartSession(session, options));
        ASSERT_TRUE(e2e::WaitForText(session, "MAP2"));
        KeyStorm storm(session, false);
        ASSERT_TRUE(e2e::SendText(session, "1"));
        ASSERT_TRUE(e2e::SendKeys(session, {"Enter"}));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(session, status));
        storm.Finish();
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(e2e::SttyUnchanged(session));
        std::string batch;
        ASSERT_TRUE(e2e::ReadFile(dir.Path + "/runsel.bat", batch));
        EXPECT_EQ(batch.rfind("doom -file MAP", 0), 0u) << batch;
    }
}

}  // namespace
