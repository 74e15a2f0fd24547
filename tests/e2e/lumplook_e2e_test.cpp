// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK in a real terminal: the built program on a WAD made by the built wadbuild,
// the lines as a person sees them, the picture saved before the key wait, a key
// ending the run with the terminal handed back; the missing WAD; end of input as
// the key.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "harness.h"

namespace {

// A scratch directory holding DOOM1.WAD from "wadbuild sample", and a session in it
// without a display (no window: the wait is the terminal's).
struct Lumplook {
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;

    explicit Lumplook(bool withWad) {
        if (withWad) {
            const std::string command =
                e2e::ProgramPath("wadbuild") + " sample '" + Dir.Path + "/DOOM1.WAD'";
            Built = std::system(command.c_str()) == 0;
        }
        Options.Directory = Dir.Path;
        Options.Program = e2e::ProgramPath("LUMPLOOK");
        Options.Environment = {{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
    }
    ::testing::AssertionResult Start() { return e2e::StartSession(Session, Options); }
    std::string File(const std::string& name) {
        std::string bytes;
        if (!e2e::ReadFile(Dir.Path + "/" + name, bytes)) return "<missing>";
        return bytes;
    }
    bool Built = true;
};

// The picture is written after "Dump written!" shows (the line reaches the terminal
// first) and before the key wait: waits until the file is whole, its IEND chunk last.
bool WaitForWholePicture(Lumplook& run) {
    const std::string iend("IEND\xAE\x42\x60\x82", 8);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(e2e::DefaultTimeoutMs);
    for (;;) {
        const std::string png = run.File("dump/overview.png");
        if (png.size() >= iend.size() && png.compare(png.size() - iend.size(), iend.size(), iend) == 0) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
}

TEST(LumplookE2e, DumpsTheLevelSavesThePictureAndEndsAtAKey) {
    Lumplook run(true);
    ASSERT_TRUE(run.Built);
    run.Options.Args = {"e1m1"};
    ASSERT_TRUE(run.Start());

    // Waiting for the key (the overview in the terminal meanwhile), with everything
    // written already.
    ASSERT_TRUE(WaitForWholePicture(run));
    EXPECT_FALSE(e2e::ProgramEnded(run.Session));
    EXPECT_EQ(run.File("dump/overview.png").substr(1, 3), "PNG");
    EXPECT_EQ(run.File("dump/things.lev").substr(0, 26), "OPT=OPTION\r\n00000:  X:  25");
    EXPECT_EQ(run.File("dump/reject.lev"), "As far as I can tell this lump has no effect what so ever.\r\n");

    ASSERT_TRUE(e2e::SendText(run.Session, "x"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));

    // The lines as printed, on the normal screen again.
    ASSERT_TRUE(e2e::WaitForText(run.Session, "$"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(run.Session, screen));
    const std::string all = e2e::ScreenText(screen);
    const int first = e2e::FindRow(screen, "NOTE: This program will work with the Registered AND");
    ASSERT_GT(first, 1) << all;
    EXPECT_NE(e2e::RowText(screen, first - 1).find("Hangar Tools"), std::string::npos) << all;
    EXPECT_EQ(e2e::RowText(screen, first + 1), "Un-Registered versions of DOOM") << all;
    EXPECT_NE(e2e::RowText(screen, first + 2).find("Hangar Tools"), std::string::npos) << all;
    EXPECT_EQ(e2e::RowText(screen, first + 3), "DOOM1.WAD:E1M1") << all;
    EXPECT_EQ(e2e::RowText(screen, first + 4), "Making Directory DUMP") << all;
    EXPECT_EQ(e2e::RowText(screen, first + 5), "Dump written!") << all;
}

TEST(LumplookE2e, WithoutTheWadItReportsTheSystemsReasonAndEndsWithStatus1) {
    Lumplook run(false);
    run.Options.Args = {"E1M1"};
    ASSERT_TRUE(run.Start());
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 1);
    ASSERT_TRUE(e2e::WaitForText(run.Session, "DOOM1.WAD: No such file or directory"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(run.Session, screen));
    const int row = e2e::FindRow(screen, "DOOM1.WAD: No such file or directory");
    EXPECT_EQ(e2e::RowText(screen, row + 1), "LUMPLOOK must be in the same directory as a WAD file")
        << e2e::ScreenText(screen);
    EXPECT_EQ(e2e::RowText(screen, row + 2), "named DOOM.WAD") << e2e::ScreenText(screen);
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
    EXPECT_EQ(run.File("dump/things.lev"), "<missing>");
}

TEST(LumplookE2e, TheEndOfInputAnswersTheKeyWait) {
    Lumplook run(true);
    ASSERT_TRUE(run.Built);
    run.Options.Args = {"E1M1"};
    run.Options.StdinFile = "/dev/null";
    ASSERT_TRUE(run.Start());
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_EQ(status, 0);
    ASSERT_TRUE(e2e::WaitForText(run.Session, "Dump written!"));
    EXPECT_EQ(run.File("dump/overview.png").substr(1, 3), "PNG");
}

// The sample level as wadbuild writes it in the Hexen format and as a TEXTMAP: the
// built program draws each as it draws the DOOM-format level, says that the TEXTMAP
// level is in the text format, and writes textmap.txt in place of the .lev files.
TEST(LumplookE2e, HexenAndTextFormatLevelsFromWadbuildDrawAsTheDoomLevel) {
    struct Format {
        const char* Command;  // wadbuild's command that turns DOOM1.WAD into LEVEL.WAD; none for DOOM1.WAD itself
        Lumplook Run{true};
    };
    Format formats[] = {{nullptr}, {"hexen"}, {"udmf"}};
    for (Format& format : formats) {
        SCOPED_TRACE(format.Command ? format.Command : "doom");
        Lumplook& run = format.Run;
        ASSERT_TRUE(run.Built);
        std::string wad = "DOOM1.WAD";
        if (format.Command != nullptr) {
            wad = run.Dir.Path + "/LEVEL.WAD";
            const std::string command = e2e::ProgramPath("wadbuild") + " " + format.Command + " '" + wad + "' '" +
                                        run.Dir.Path + "/DOOM1.WAD' E1M1";
            ASSERT_EQ(std::system(command.c_str()), 0) << command;
            run.Options.Environment.push_back({"LUMPLOOK_WAD", wad});
        }
        run.Options.Args = {"E1M1"};
        run.Options.StdinFile = "/dev/null";
        ASSERT_TRUE(run.Start());
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
        EXPECT_EQ(status, 0);
        ASSERT_TRUE(e2e::WaitForText(run.Session, "Dump written!"));
        e2e::TermScreen screen;
        ASSERT_TRUE(e2e::Capture(run.Session, screen));
        const int found = e2e::FindRow(screen, wad + ":E1M1");
        ASSERT_GT(found, 0) << e2e::ScreenText(screen);
        const bool text = format.Command != nullptr && std::string(format.Command) == "udmf";
        EXPECT_EQ(e2e::RowText(screen, found + 1),
                  text ? "The level is in the text format (UDMF): dump/textmap.txt holds its TEXTMAP"
                       : "Making Directory DUMP")
            << e2e::ScreenText(screen);
        EXPECT_EQ(run.File("dump/things.lev") == "<missing>", text);
        EXPECT_EQ(run.File("dump/textmap.txt").substr(0, 3), text ? "// " : "<mi");
        EXPECT_TRUE(run.File("dump/overview.png") == formats[0].Run.File("dump/overview.png"))
            << "the picture differs from the DOOM-format level's";
    }
    EXPECT_EQ(formats[1].Run.File("dump/things.lev").substr(0, 30), "TID=thing ID for the scripts\r\n");
}

// Ctrl-C during a directory walk of tens of seconds: a sparse 64 GiB WAD whose
// directory starts behind the header and runs on through the zeros of the file.
// The break ends the walk at once, with status 255 and the terminal restored.
TEST(LumplookE2e, CtrlCEndsALongDirectoryWalk) {
    Lumplook run(false);
    const std::string wad = run.Dir.Path + "/DOOM1.WAD";
    {
        std::ofstream out(wad, std::ios::binary);
        out.write("IWAD\0\0\0\0\x0c\0\0\0", 12);  // no lumps counted, the directory at byte 12
    }
    std::error_code failed;
    std::filesystem::resize_file(wad, std::uint64_t{64} << 30, failed);
    ASSERT_FALSE(failed) << failed.message();
    run.Options.Args = {"E1M1"};
    ASSERT_TRUE(run.Start());
    ASSERT_TRUE(e2e::WaitForText(run.Session, "Un-Registered versions of DOOM"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_FALSE(e2e::ProgramEnded(run.Session)) << "the walk takes far longer than this";
    const auto sent = std::chrono::steady_clock::now();
    ASSERT_TRUE(e2e::SendKeys(run.Session, {"C-c"}));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(run.Session, status));
    EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(5));
    EXPECT_EQ(status, 255);
    EXPECT_TRUE(e2e::SttyUnchanged(run.Session));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(run.Session, screen));
    EXPECT_EQ(e2e::FindRow(screen, "Cant Find Level"), 0) << e2e::ScreenText(screen);
    EXPECT_GT(e2e::FindRow(screen, "^C"), 0) << e2e::ScreenText(screen);
    EXPECT_FALSE(std::filesystem::exists(run.Dir.Path + "/dump"));
}

}  // namespace
