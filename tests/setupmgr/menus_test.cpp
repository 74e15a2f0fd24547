// SPDX-License-Identifier: GPL-2.0-or-later
// The main flow and the three menus, run as the program runs them: RunQuomel with
// scripted keys. A screen in the middle of a menu loop is taken from a forked run
// that stops where the scripted keys run out.
#include <sys/stat.h>

#include "menus.h"
#include "quomel_fixture.h"
#include "store.h"

namespace {

using namespace quomeltest;

const std::string MainRows[] = {
    "1. Game Config Menu", "2. Modem Config Menu", "", "D. Change Configuration Description", "L. Load a Setup",
    "S. Save Current Setup", "", "R. Run Serial DOOM NOW!!!", "", "Q. Quit QUOMEL", "",
};

std::string StoreWithNames() {
    std::string store = DefaultStoreBytes();
    for (int slot = 1; slot <= 20; ++slot) {
        SetupRecord setup{};
        NewSetup(setup);
        setup.Description.Assign("Stored setup " + std::to_string(slot));
        store.replace((slot - 1) * 142, 142, std::string(reinterpret_cast<const char*>(&setup), 142));
    }
    return store;
}

// The main menu as a person sees it, with the highlight on the item of row.
void ExpectMainMenu(const ScreenSnapshot& shot, const std::string& name, int highlightRow) {
    ASSERT_EQ(shot.Ending, ScreenSnapshot::KeysRanOut) << "the program did not wait at its menu";
    EXPECT_EQ(shot.Row(1), MainTitle);
    EXPECT_EQ(shot.Row(2), std::string(MainTitle.size(), '\xC4'));
    EXPECT_EQ(shot.Row(3), "Current Configuration Name: " + name);
    EXPECT_EQ(shot.Row(4), "");
    for (int row = 5; row <= 15; ++row) EXPECT_EQ(shot.Row(row), MainRows[row - 5]) << "row " << row;
    const char letter = shot.Char(1, highlightRow);
    EXPECT_EQ(shot.Row(16), std::string("Choose: ") + letter);
    for (int row = 5; row <= 14; ++row) {
        if (shot.Row(row).empty()) continue;
        const std::uint8_t want = row == highlightRow ? HighlightAttr : NormalAttr;
        EXPECT_EQ(shot.Attr(1, row), want) << "row " << row;
        EXPECT_EQ(shot.Attr(2, row), want) << "row " << row;
        EXPECT_EQ(shot.Attr(3, row), NormalAttr) << "row " << row;
    }
    EXPECT_EQ(shot.Attr(9, 16), NormalAttr);
    EXPECT_EQ(shot.CursorX, 10);
    EXPECT_EQ(shot.CursorY, 16);
}

TEST_F(QuomelTest, FirstStartShowsTheMainMenu) {
    platform::GotoXY(1, 5);  // the shell's prompt line
    platform::ScriptKeys("x");  // the creation's pause
    const ScreenSnapshot shot = RunUntilKeysRunOut(RunQuomel);
    ExpectMainMenu(shot, "<New Configuration>", 5);
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), DefaultStoreBytes());
}

TEST_F(QuomelTest, CreationMessageStandsWhereThePromptLeftTheCursor) {
    platform::GotoXY(1, 5);
    const ScreenSnapshot shot = RunUntilKeysRunOut(RunQuomel);  // keys run out at the pause
    ASSERT_EQ(shot.Ending, ScreenSnapshot::KeysRanOut);
    EXPECT_EQ(shot.Row(6), "Error opening QUOMEL.CFG.  Creating with Defaults.");
    EXPECT_EQ(shot.Row(7), "");
    EXPECT_EQ(shot.Row(8), "Press any key to continue....");
}

TEST_F(QuomelTest, StartUpLoadsSlotOne) {
    WriteWholeFile("QUOMEL.CFG", StoreWithNames());
    const ScreenSnapshot shot = RunUntilKeysRunOut(RunQuomel);
    ExpectMainMenu(shot, "Stored setup 1", 5);
}

TEST_F(QuomelTest, ShortStoreStartsWhenSlotOneIsThere) {
    WriteWholeFile("QUOMEL.CFG", StoreWithNames().substr(0, 142 + 20));
    const ScreenSnapshot shot = RunUntilKeysRunOut(RunQuomel);
    ExpectMainMenu(shot, "Stored setup 1", 5);
}

// The main menu's highlight across actions and moves.
struct HighlightCase {
    const char* Name;
    std::string Keys;
    int HighlightRow;
    const char* Description;
};
// Failure reports and the test list show the case's name, not its bytes.
void PrintTo(const HighlightCase& c, std::ostream* os) { *os << c.Name; }

class MainMenuHighlightTest : public QuomelTest, public ::testing::WithParamInterface<HighlightCase> {};

TEST_P(MainMenuHighlightTest, IsWhereItWas) {
    const HighlightCase& c = GetParam();
    WriteWholeFile("QUOMEL.CFG", StoreWithNames());
    platform::ScriptKeys(c.Keys);
    const ScreenSnapshot shot = RunUntilKeysRunOut(RunQuomel);
    ExpectMainMenu(shot, c.Description, c.HighlightRow);
}

INSTANTIATE_TEST_SUITE_P(
    Menus, MainMenuHighlightTest,
    ::testing::Values(
        HighlightCase{"DownSkipsEmptyRow", KeyDown + KeyDown, 8, "Stored setup 1"},
        HighlightCase{"UpFromFirstToQuit", KeyUp, 14, "Stored setup 1"},
        HighlightCase{"DownFromQuitToFirst", KeyUp + KeyDown, 5, "Stored setup 1"},
        HighlightCase{"BackFromModemMenuOnTwo", KeyDown + KeyEnter + "q", 6, "Stored setup 1"},
        HighlightCase{"BackFromGameMenuOnOne", KeyEnter + KeyDown + KeyDown + "Q", 5, "Stored setup 1"},
        // L by its key while the highlight stands on 1: a load, and the highlight stays on 1.
        HighlightCase{"LoadByKeyKeepsHighlight", "l" + KeyDown + KeyDown + KeyEnter, 5, "Stored setup 3"},
        HighlightCase{"AbortedLoadOnLoadRow", KeyDown + KeyDown + KeyDown + KeyEnter + "q", 9, "Stored setup 1"},
        HighlightCase{"SaveRow", KeyDown + KeyDown + KeyDown + KeyDown + KeyEnter + KeyUp + KeyEnter, 10,
                      "Stored setup 1"},
        // A driver that cannot start: the report, a key, and the menu is back on R.
        HighlightCase{"FailedRunOnRunRow", KeyUp + KeyUp + KeyEnter + "x", 12, "Stored setup 1"},
        HighlightCase{"CtrlCAndCtrlBreakDoNothing", KeyDown + "\x03\x03", 6, "Stored setup 1"},
        HighlightCase{"OtherKeysDoNothing", std::string("x ") + KeyEscape + KeyF1 + KeyLeft, 5, "Stored setup 1"}),
    [](const ::testing::TestParamInfo<HighlightCase>& info) { return info.param.Name; });

TEST_F(QuomelTest, GameMenuAlwaysOpensOnItsFirstItem) {
    WriteWholeFile("QUOMEL.CFG", StoreWithNames());
    // Into the game menu, down to G, flip the game type by its key, back, and in again.
    platform::ScriptKeys("1" + KeyDown + "g" + "q" + "1");
    const ScreenSnapshot shot = RunUntilKeysRunOut(RunQuomel);
    ASSERT_EQ(shot.Ending, ScreenSnapshot::KeysRanOut);
    EXPECT_EQ(shot.Row(1), std::string(MainTitle) + " - Game Config");
    EXPECT_EQ(shot.Row(2), std::string(MainTitle.size() + 14, '\xC4'));
    EXPECT_EQ(shot.Row(3), "Current Configuration Name: Stored setup 1");
    EXPECT_EQ(shot.Row(14), "Choose: D");
    EXPECT_EQ(shot.Char(1, 5), 'D');
    EXPECT_EQ(shot.Attr(1, 5), HighlightAttr);
    EXPECT_EQ(shot.Attr(1, 6), NormalAttr);
    EXPECT_EQ(shot.Char(1, 12), 'Q');
    EXPECT_EQ(shot.CursorY, 14);
}

TEST_F(QuomelTest, ModemMenuAlwaysOpensOnItsFirstItem) {
    WriteWholeFile("QUOMEL.CFG", StoreWithNames());
    platform::ScriptKeys("2" + KeyUp + "Q" + "2");
    const ScreenSnapshot shot = RunUntilKeysRunOut(RunQuomel);
    ASSERT_EQ(shot.Ending, ScreenSnapshot::KeysRanOut);
    EXPECT_EQ(shot.Row(1), std::string(MainTitle) + " - Modem Config");
    EXPECT_EQ(shot.Row(2), std::string(MainTitle.size() + 15, '\xC4'));
    EXPECT_EQ(shot.Row(12), "Choose: C");
    EXPECT_EQ(shot.Char(1, 5), 'C');
    EXPECT_EQ(shot.Attr(1, 5), HighlightAttr);
    EXPECT_EQ(shot.Attr(1, 10), NormalAttr);
    EXPECT_EQ(shot.Char(1, 10), 'Q');
}

TEST_F(QuomelTest, GameMenuRedrawsAtOnceAfterG) {
    WriteWholeFile("QUOMEL.CFG", StoreWithNames());
    platform::ScriptKeys("1");
    const ScreenSnapshot before = RunUntilKeysRunOut(RunQuomel);
    platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
    platform::ScriptKeys("1g");
    const ScreenSnapshot after = RunUntilKeysRunOut(RunQuomel);
    ASSERT_EQ(after.Ending, ScreenSnapshot::KeysRanOut);
    int changedRows = 0;
    for (int row = 5; row <= 13; ++row) changedRows += before.Row(row) != after.Row(row);
    EXPECT_EQ(changedRows, 1) << "the game type line shows the new value";
    // G was chosen by its key: the highlight stays on D.
    EXPECT_EQ(after.Row(14), "Choose: D");
    EXPECT_EQ(after.Attr(1, 5), HighlightAttr);
    EXPECT_EQ(after.Attr(1, 6), NormalAttr);
}

// ---- The end: Q, the farewell, nothing saved ----------------------------------

struct QuitCase {
    const char* Name;
    std::string Keys;
};
// Failure reports and the test list show the case's name, not its bytes.
void PrintTo(const QuitCase& c, std::ostream* os) { *os << c.Name; }

class QuitTest : public QuomelTest, public ::testing::WithParamInterface<QuitCase> {};

TEST_P(QuitTest, EndsWithTheFarewellAndSavesNothing) {
    const std::string store = StoreWithNames();
    WriteWholeFile("QUOMEL.CFG", store);
    platform::ScriptKeys(GetParam().Keys);

    EXPECT_EQ(platform::RunCatchingExit(RunQuomel), platform::NoExitStatus);  // main then exits with 0

    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    EXPECT_EQ(RowText(1), "Thanks for using Quomelink!");
    EXPECT_NE(RowText(2).find("Hangar Tools"), std::string::npos);
    EXPECT_EQ(RowText(3), "");
    EXPECT_EQ(RowText(4), "");
    EXPECT_EQ(platform::WhereY(), 4);
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), store);
}

INSTANTIATE_TEST_SUITE_P(Menus, QuitTest,
                         ::testing::Values(QuitCase{"UpperQ", "Q"}, QuitCase{"LowerQ", "q"},
                                           QuitCase{"EnterOnQuit", KeyUp + KeyEnter},
                                           QuitCase{"AfterEditsNothingSaved", "1gq2qq"},
                                           QuitCase{"AfterLoadNothingSaved", "l" + KeyUp + KeyEnter + "q"}),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.Name; });

TEST_F(QuomelTest, ChangedGameTypeIsSavedWithS) {
    WriteWholeFile("QUOMEL.CFG", StoreWithNames());
    // G flips the game type in the active setup; S over slot 2 keeps it.
    platform::ScriptKeys("1gq" + std::string("s") + KeyDown + KeyEnter + "q");
    EXPECT_EQ(platform::RunCatchingExit(RunQuomel), platform::NoExitStatus);
    const std::string store = ReadWholeFile("QUOMEL.CFG");
    EXPECT_EQ(store[142 + 60], 1);                                   // slot 2: Deathmatch
    EXPECT_EQ(store.substr(142 + 1, 14), "Stored setup 1");           // a copy of slot 1 as edited
    EXPECT_EQ(store.substr(0, 142), StoreWithNames().substr(0, 142));  // slot 1 untouched
    EXPECT_EQ(::Setup.CurrentSlot, 2);
}

TEST_F(QuomelTest, GarbageRecordsAreShownWithoutACrash) {
    std::string store(2840, '\0');
    unsigned value = 12345;
    for (char& byte : store) {
        value = value * 1103515245u + 12345u;
        byte = static_cast<char>(value >> 16);
    }
    store[0] = static_cast<char>(0xC8);  // a length byte far above the 35 of the description
    WriteWholeFile("QUOMEL.CFG", store);
    // Through both menus and the slot list, back at the main menu.
    platform::ScriptKeys("1q2ql" + KeyDown + "q");
    const ScreenSnapshot shot = RunUntilKeysRunOut(RunQuomel);
    ASSERT_EQ(shot.Ending, ScreenSnapshot::KeysRanOut);
    EXPECT_EQ(shot.Row(1), MainTitle);
    const std::string name = store.substr(1, 35);
    std::string shown;
    for (int column = 29; column < 29 + 35; ++column) shown += shot.Char(column, 3);
    EXPECT_EQ(shown, name);  // every byte one glyph, cut to the capacity
    EXPECT_EQ(shot.Row(16), "Choose: 1");
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), store);
}

TEST_F(QuomelTest, EndOfInputEndsAtOnceAndSavesNothing) {
    const std::string store = StoreWithNames();
    WriteWholeFile("QUOMEL.CFG", store);
    platform::ScriptKeys("1g");  // an edit, then the input ends in the game menu
    platform::ScriptEndOfInput();
    EXPECT_EQ(platform::RunCatchingExit(RunQuomel), 255);
    EXPECT_TRUE(platform::TerminalRestored());
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), store);
}

TEST_F(QuomelTest, LoadOfAShortStoreStops) {
    WriteWholeFile("QUOMEL.CFG", StoreWithNames().substr(0, 5 * 142));
    platform::ScriptKeys("l");
    EXPECT_EQ(platform::RunCatchingExit(RunQuomel), 100);
    EXPECT_TRUE(platform::TerminalRestored());
}

}  // namespace
