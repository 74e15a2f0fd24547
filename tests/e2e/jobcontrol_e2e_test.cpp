// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL and wadpicker stopped from outside (SIGTSTP, SIGTTIN, SIGTTOU) under an
// interactive shell with job control, then continued with "fg": while stopped, the
// shell's lines are in the default colours with the cursor visible; after "fg" the
// program's screen is back cell for cell, keys are read raw as before (Ctrl-C is
// still key 3 in QUOMEL), and the end leaves the terminal in its start modes. LUMPLOOK's
// picture on the alternate screen comes back the same way.
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <string>
#include <thread>

#include "harness.h"
#include "setupmgr/quomel_fixture.h"

namespace {

bool SameCells(const e2e::TermScreen& a, const e2e::TermScreen& b, std::string& difference) {
    for (int row = 1; row <= a.Rows; ++row)
        for (int column = 1; column <= a.Columns; ++column) {
            const e2e::TermCell& x = e2e::CellAt(a, column, row);
            const e2e::TermCell& y = e2e::CellAt(b, column, row);
            if (x.Glyph != y.Glyph || x.Foreground != y.Foreground || x.Background != y.Background) {
                std::ostringstream text;
                text << "cell " << column << "," << row << ": '" << y.Glyph << "' " << y.Foreground << "/"
                     << y.Background << " instead of '" << x.Glyph << "' " << x.Foreground << "/" << x.Background;
                difference = text.str();
                return false;
            }
        }
    if (a.CursorColumn != b.CursorColumn || a.CursorRow != b.CursorRow || a.CursorVisible != b.CursorVisible) {
        difference = "the cursor differs";
        return false;
    }
    return true;
}

// Waits until the pane shows exactly the screen 'want' (cells, colours and cursor).
::testing::AssertionResult WaitForScreen(e2e::Session& session, const e2e::TermScreen& want) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::DefaultTimeoutMs);
    e2e::TermScreen now;
    std::string difference;
    for (;;) {
        if (!e2e::Capture(session, now)) return ::testing::AssertionFailure() << "no capture";
        if (SameCells(want, now, difference)) return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return ::testing::AssertionFailure() << "the screen did not come back: " << difference << "\nwanted:\n"
                                         << e2e::ScreenText(want) << "shown:\n" << e2e::ScreenText(now);
}

// Stops the program with the signal, checks the shell's view of the stop, and
// continues it with "fg"; the program's screen must come back as it was.
void StopAndContinue(e2e::Session& session, int signal) {
    SCOPED_TRACE(testing::Message() << "signal " << signal);
    e2e::TermScreen before;
    ASSERT_TRUE(e2e::Capture(session, before));
    ASSERT_TRUE(e2e::SendSignal(session, signal));
    ASSERT_TRUE(e2e::WaitForText(session, "Stopped"));
    ASSERT_TRUE(e2e::WaitForText(session, "JOBS>"));
    e2e::TermScreen stopped;
    ASSERT_TRUE(e2e::Capture(session, stopped));
    const int row = e2e::FindRow(stopped, "Stopped");
    ASSERT_NE(row, 0);
    for (int column = 1; column <= 10; ++column) {
        EXPECT_EQ(e2e::CellAt(stopped, column, row).Foreground, e2e::DefaultColour) << e2e::ScreenText(stopped);
        EXPECT_EQ(e2e::CellAt(stopped, column, row).Background, e2e::DefaultColour) << e2e::ScreenText(stopped);
    }
    EXPECT_TRUE(stopped.CursorVisible);
    EXPECT_FALSE(e2e::ProgramEnded(session));
    ASSERT_TRUE(e2e::SendText(session, "fg"));
    ASSERT_TRUE(e2e::SendKeys(session, {"Enter"}));
    ASSERT_TRUE(WaitForScreen(session, before));
}

struct JobRun {
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;
    explicit JobRun(const char* program) {
        Options.Directory = Dir.Path;
        Options.Program = e2e::ProgramPath(program);
        Options.Prompt = "JOBS> ";
        Options.InteractiveShell = true;
    }
};

TEST(JobControlE2E, QuomelStopsAndContinuesWithItsScreenAndRawKeys) {
    JobRun run("QUOMEL");
    ASSERT_TRUE(e2e::WriteFile(run.Dir.Path + "/QUOMEL.CFG", quomeltest::DefaultStoreBytes()));
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "Choose: 1"));
    for (int signal : {SIGTSTP, SIGTTIN, SIGTTOU}) {
        StopAndContinue(run.Session, signal);
        if (HasFatalFailure()) return;
    }
    // Keys are read raw again: an arrow moves at once, Ctrl-C is key 3 (nothing here).
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"Down", "C-c", "C-\\"}));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "Choose: 2"));
    ASSERT_TRUE(e2e::SendText(run.Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
}

TEST(JobControlE2E, WadpickerStopsAndContinuesWithItsScreenAndRawKeys) {
    JobRun run("wadpicker");
    for (int i = 1; i <= 17; ++i) ASSERT_TRUE(e2e::WriteFile(run.Dir.Path + "/MAP" + std::to_string(i) + ".wad", "PWAD"));
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "Weiter mit Return"));
    StopAndContinue(run.Session, SIGTSTP);
    if (HasFatalFailure()) return;
    // The number is taken key by key (no echo of the shell, no line mode).
    ASSERT_TRUE(e2e::SendText(run.Session, "2"));
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"Enter"}));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
    std::string batch;
    ASSERT_TRUE(e2e::ReadFile(run.Dir.Path + "/runsel.bat", batch));
    EXPECT_EQ(batch.rfind("doom -file MAP", 0), 0u) << batch;
}

// LUMPLOOK's overview on the terminal's alternate screen: the stop gives the normal
// screen back for the shell, "fg" brings the picture back as it was.
TEST(JobControlE2E, LumplookPictureStopsAndComesBack) {
    JobRun run("LUMPLOOK");
    const std::string build = e2e::ProgramPath("wadbuild") + " sample '" + run.Dir.Path + "/DOOM1.WAD'";
    ASSERT_EQ(std::system(build.c_str()), 0);
    run.Options.Args = {"E1M1"};
    run.Options.Environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    ASSERT_TRUE(e2e::StartSession(run.Session, run.Options));
    // The picture is drawn once the alternate screen holds lit cells and stays so.
    e2e::TermScreen picture;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::DefaultTimeoutMs);
    std::string last;
    for (;;) {
        ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no picture";
        if (e2e::Display(run.Session, "#{alternate_on}") == "1" && e2e::Capture(run.Session, picture)) {
            if (!picture.Raw.empty() && picture.Raw == last && picture.Raw.find("\xE2\xA0") != std::string::npos) break;
            last = picture.Raw;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(e2e::SendSignal(run.Session, SIGTSTP));
    ASSERT_TRUE(e2e::WaitForText(run.Session, "Stopped"));
    EXPECT_EQ(e2e::Display(run.Session, "#{alternate_on}"), "0");
    EXPECT_FALSE(e2e::ProgramEnded(run.Session));
    ASSERT_TRUE(e2e::SendText(run.Session, "fg"));
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"Enter"}));
    ASSERT_TRUE(WaitForScreen(run.Session, picture));
    EXPECT_EQ(e2e::Display(run.Session, "#{alternate_on}"), "1");
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"Enter"}));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e2e::Display(run.Session, "#{alternate_on}"), "0");
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
}

}  // namespace
