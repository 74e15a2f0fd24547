// SPDX-License-Identifier: GPL-2.0-or-later
// wadpicker in a real terminal: the list as a person sees it, a number typed at the
// page prompt, runsel.bat written and the terminal handed back; Ctrl-C at the
// prompt; keys piped on standard input.

#include <gtest/gtest.h>

#include <string>

#include "harness.h"

namespace {

using e2e::CellAt;

constexpr int Black = 0, Blue = 1, Red = 4, Yellow = 14, White = 15;

// A scratch directory with 17 WAD files (two pages) and a program session in it.
struct Picker {
    e2e::ScratchDir Dir;
    e2e::Session Session;
    e2e::SessionOptions Options;

    Picker() {
        for (int i = 1; i <= 17; ++i) e2e::WriteFile(Dir.Path + "/MAP" + std::to_string(i) + ".wad", "PWAD");
        e2e::WriteFile(Dir.Path + "/notes.txt", "not listed");
        Options.Directory = Dir.Path;
        Options.Program = e2e::ProgramPath("wadpicker");
    }
    ::testing::AssertionResult Start() { return e2e::StartSession(Session, Options); }
    std::string Batch() {
        std::string bytes;
        if (!e2e::ReadFile(Dir.Path + "/runsel.bat", bytes)) return "<missing>";
        return bytes;
    }
};

// The name shown in the red bar of a list row (from column 27 to the first blank).
std::string NameOnRow(const e2e::TermScreen& screen, int row) {
    std::string name;
    for (int column = 27; column <= 80 && CellAt(screen, column, row).Glyph != " "; ++column)
        name += CellAt(screen, column, row).Glyph;
    return name;
}

TEST(WadpickerE2e, ListTypeNumberWritesBatchFileAndRestoresTheTerminal) {
    Picker picker;
    ASSERT_TRUE(picker.Start());
    ASSERT_TRUE(e2e::WaitForText(picker.Session, "Weiter mit Return"));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(picker.Session, screen));
    const std::string all = e2e::ScreenText(screen);

    EXPECT_EQ(e2e::RowText(screen, 2), "                      Namen der Wad-Files auf der Festplatte") << all;
    EXPECT_EQ(CellAt(screen, 1, 2).Foreground, White);
    EXPECT_EQ(CellAt(screen, 1, 2).Background, Blue);
    EXPECT_EQ(CellAt(screen, 79, 2).Background, Blue);
    EXPECT_EQ(CellAt(screen, 80, 2).Background, Black);  // the title is 79 columns
    EXPECT_EQ(CellAt(screen, 80, 22).Background, Blue);  // the credit line 80
    EXPECT_NE(e2e::RowText(screen, 22).find("Hangar Tools"), std::string::npos) << all;
    for (int row = 4; row <= 18; ++row) {
        const int number = row - 3;
        std::string head = "[";  // appends: GCC 12 warns (-Wrestrict, a false alarm) on "[" + std::string
        head += std::to_string(number);
        head += number < 10 ? "  ]" : " ]";
        EXPECT_EQ(e2e::RowText(screen, row).substr(19, 5), head) << all;
        EXPECT_EQ(CellAt(screen, 20, row).Foreground, Yellow);
        EXPECT_EQ(CellAt(screen, 20, row).Background, Black);
        EXPECT_EQ(CellAt(screen, 26, row).Background, Red);
        EXPECT_EQ(CellAt(screen, 46, row).Background, Red);
        EXPECT_EQ(CellAt(screen, 47, row).Background, Black);
        EXPECT_EQ(NameOnRow(screen, row).rfind("MAP", 0), 0u) << all;
    }
    EXPECT_EQ(CellAt(screen, 10, 20).Foreground, Yellow);
    EXPECT_EQ(screen.CursorColumn, 40);
    EXPECT_EQ(screen.CursorRow, 20);
    const std::string second = NameOnRow(screen, 5);

    // Two digits echoed, then Enter: number 2 is the choice.
    ASSERT_TRUE(e2e::SendText(picker.Session, "02"));
    ASSERT_TRUE(e2e::WaitForText(picker.Session, "Weiter mit Return" + std::string(13, ' ') + "02"));
    ASSERT_TRUE(e2e::SendKeys(picker.Session, {"Enter"}));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(picker.Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_EQ(picker.Batch(), "doom -file " + second + ".wad\r\n");

    EXPECT_TRUE(e2e::SttyUnchanged(picker.Session));
    ASSERT_TRUE(e2e::WaitForText(picker.Session, "$"));
    ASSERT_TRUE(e2e::Capture(picker.Session, screen));
    EXPECT_TRUE(screen.CursorVisible);
    EXPECT_EQ(e2e::FindRow(screen, "Namen der Wad-Files"), 0) << e2e::ScreenText(screen);
    int rowsWithText = 0;
    for (int row = 1; row <= screen.Rows; ++row) rowsWithText += !e2e::RowText(screen, row).empty();
    EXPECT_EQ(rowsWithText, 1) << e2e::ScreenText(screen);  // only the shell's prompt
    EXPECT_EQ(CellAt(screen, 40, 10).Background, Black);    // cleared in light grey on black
}

TEST(WadpickerE2e, CtrlCAtThePagePromptKeepsScreenAndOldBatchFile) {
    Picker picker;
    e2e::WriteFile(picker.Dir.Path + "/runsel.bat", "doom -file OLD.wad\r\n");
    ASSERT_TRUE(picker.Start());
    ASSERT_TRUE(e2e::WaitForText(picker.Session, "Weiter mit Return"));
    ASSERT_TRUE(e2e::SendKeys(picker.Session, {"C-c"}));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(picker.Session, status));
    EXPECT_EQ(status, 255);
    EXPECT_EQ(picker.Batch(), "doom -file OLD.wad\r\n");
    EXPECT_TRUE(e2e::SttyUnchanged(picker.Session));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(picker.Session, screen));
    const std::string all = e2e::ScreenText(screen);
    EXPECT_NE(e2e::FindRow(screen, "Namen der Wad-Files"), 0) << all;  // not cleared
    const int caret = e2e::FindRow(screen, "^C");
    ASSERT_NE(caret, 0) << all;
    EXPECT_EQ(CellAt(screen, 40, caret).Glyph, "^") << all;
    EXPECT_TRUE(screen.CursorVisible);
}

TEST(WadpickerE2e, KeysPipedOnStandardInput) {
    struct Case {
        const char* Keys;
        int Status;
        bool Chosen;
    } cases[] = {
        {"\r17\r", 0, true},  // the 17th file, on page two
        {"\r0\r", 0, false},  // no choice: runsel.bat empty
        {"", 255, false},     // the input ends at the first prompt
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::string(c.Keys)));
        Picker picker;
        ASSERT_TRUE(e2e::WriteFile(picker.Dir.Path + "/runsel.bat", "old"));
        ASSERT_TRUE(e2e::WriteFile(picker.Dir.Path + "/keys", c.Keys));
        picker.Options.StdinFile = picker.Dir.Path + "/keys";
        ASSERT_TRUE(picker.Start());
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(picker.Session, status));
        EXPECT_EQ(status, c.Status);
        EXPECT_TRUE(e2e::SttyUnchanged(picker.Session));
        const std::string batch = picker.Batch();
        if (c.Chosen) {
            EXPECT_EQ(batch.rfind("doom -file MAP", 0), 0u) << batch;
            EXPECT_EQ(batch.substr(batch.size() - 6), ".wad\r\n") << batch;
        } else {
            EXPECT_EQ(batch, c.Status == 255 ? "old" : "");
        }
    }
}

}  // namespace
