// SPDX-License-Identifier: GPL-2.0-or-later
// The console prompts and pickers on the in-memory screen with scripted keys.
#include <sys/stat.h>

#include "gamescreens.h"
#include "modemscreens.h"
#include "quomel_fixture.h"
#include "texttools.h"
#include "widgets.h"

namespace {

using namespace quomeltest;

constexpr std::string_view MainChoices = "    12 DLS R Q";

struct PickCase {
    const char* Name;
    std::string Keys;
    int Position;  // where the highlight ends, and what PickChoice returns
    char Key;      // the chosen character
};
// Failure reports and the test list show the case's name, not its bytes.
void PrintTo(const PickCase& c, std::ostream* os) { *os << c.Name; }

class PickChoiceTest : public QuomelTest, public ::testing::WithParamInterface<PickCase> {};

// The main menu's column: rows 5, 6, 8, 9, 10, 12, 14 hold 1, 2, D, L, S, R, Q.
TEST_P(PickChoiceTest, VerticalMenuColumn) {
    const PickCase& c = GetParam();
    platform::GotoXY(9, 16);  // behind "Choose: "
    platform::ScriptKeys(c.Keys);

    const PickedChoice picked = PickChoice(MainChoices, 1, 1, 0, true);

    EXPECT_EQ(picked.Position, c.Position);
    EXPECT_EQ(picked.Key, c.Key);
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    // The highlight covers the letter and its full stop; every other choice is back
    // in the normal colours.
    for (int position = 5; position <= 14; ++position) {
        const char letter = MainChoices[position - 1];
        if (letter == ' ') continue;
        const std::uint8_t want = position == c.Position ? HighlightAttr : NormalAttr;
        if (CharAt(1, position) == ' ') continue;  // never visited
        EXPECT_EQ(CharAt(1, position), letter) << "row " << position;
        EXPECT_EQ(CharAt(2, position), '.') << "row " << position;
        EXPECT_EQ(AttrAt(1, position), want) << "row " << position;
        EXPECT_EQ(AttrAt(2, position), want) << "row " << position;
    }
    // The echo behind the prompt is the highlighted choice, not the key pressed.
    EXPECT_EQ(CharAt(9, 16), MainChoices[c.Position - 1]);
    EXPECT_EQ(AttrAt(9, 16), NormalAttr);
    EXPECT_EQ(platform::WhereX(), 10);
    EXPECT_EQ(platform::WhereY(), 16);
    EXPECT_EQ(platform::CurrentForeground(), 7);
    EXPECT_EQ(platform::CurrentBackground(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, PickChoiceTest,
    ::testing::Values(
        PickCase{"EnterAtOnce", KeyEnter, 5, '1'},
        PickCase{"DownFromTwoSkipsEmptyRow", KeyDown + KeyDown + KeyEnter, 8, 'D'},
        PickCase{"UpFromFirstWrapsToLast", KeyUp + KeyEnter, 14, 'Q'},
        PickCase{"DownFromLastWrapsToFirst", KeyUp + KeyDown + KeyEnter, 5, '1'},
        PickCase{"AllTheWayDown", KeyDown + KeyDown + KeyDown + KeyDown + KeyDown + KeyDown + KeyEnter, 14, 'Q'},
        PickCase{"UpSkipsEmptyRows", KeyUp + KeyUp + KeyUp + KeyEnter, 10, 'S'},
        PickCase{"LowerCaseLetterChoosesWhereHighlightStays", "l", 5, 'L'},
        PickCase{"LetterAfterMoving", KeyDown + "q", 6, 'Q'},
        PickCase{"DigitChooses", "2", 5, '2'},
        PickCase{"IgnoredKeys",
                 std::string(" ") + KeyEscape + "x" + "3" + "\x03" + "." + KeyF1 + KeyLeft + KeyRight + KeyHome +
                     KeyEnter,
                 5, '1'}),
    [](const ::testing::TestParamInfo<PickCase>& info) { return info.param.Name; });

TEST_F(QuomelTest, PickChoiceUsesStartPositionUnchanged) {
    platform::GotoXY(9, 16);
    platform::ScriptKeys(KeyDown + KeyEnter);
    const PickedChoice picked = PickChoice(MainChoices, 1, 1, 12, true);
    EXPECT_EQ(picked.Position, 14);
    EXPECT_EQ(picked.Key, 'Q');
    EXPECT_EQ(AttrAt(1, 12), NormalAttr);
    EXPECT_EQ(AttrAt(1, 14), HighlightAttr);
}

struct StepCase {
    int From;
    bool Backward;
    int To;
};

TEST(StepChoiceTest, SkipsBlanksAndWraps) {
    const StepCase cases[] = {
        {5, false, 6}, {6, false, 8}, {10, false, 12}, {14, false, 5},
        {8, true, 6},  {5, true, 14}, {12, true, 10},  {14, true, 12},
    };
    for (const StepCase& c : cases) {
        int position = c.From;
        StepChoice(MainChoices, 5, 14, position, c.Backward);
        EXPECT_EQ(position, c.To) << "from " << c.From << (c.Backward ? " backward" : " forward");
    }
}

struct YesNoCase {
    const char* Name;
    std::string Keys;
    bool Answer;
    int HighlightColumn;  // the y at 28 or the N at 30
};
// Failure reports and the test list show the case's name, not its bytes.
void PrintTo(const YesNoCase& c, std::ostream* os) { *os << c.Name; }

class AskYesNoTest : public QuomelTest, public ::testing::WithParamInterface<YesNoCase> {};

TEST_P(AskYesNoTest, HorizontalOverTheQuestion) {
    const YesNoCase& c = GetParam();
    platform::GotoXY(1, 10);
    platform::WriteText("Do you wish to change it? ");  // 26 columns: "(y/N) " stands at 27..32
    platform::ScriptKeys(c.Keys);

    EXPECT_EQ(AskYesNo(), c.Answer);

    EXPECT_EQ(CharAt(27, 10), '(');
    EXPECT_EQ(CharAt(29, 10), '/');
    EXPECT_EQ(CharAt(30, 10), 'N');
    EXPECT_EQ(CharAt(31, 10), ')');
    EXPECT_EQ(AttrAt(c.HighlightColumn, 10), HighlightAttr);
    EXPECT_EQ(AttrAt(c.HighlightColumn == 28 ? 30 : 28, 10), NormalAttr);
    EXPECT_EQ(AttrAt(29, 10), NormalAttr);  // the slash is no choice
    // The echo of the highlighted answer stands behind "(y/N) ".
    EXPECT_EQ(CharAt(33, 10), c.HighlightColumn == 28 ? 'Y' : 'N');
    EXPECT_EQ(platform::WhereX(), 34);
    EXPECT_EQ(platform::CurrentForeground(), 7);
    EXPECT_EQ(platform::CurrentBackground(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, AskYesNoTest,
    ::testing::Values(YesNoCase{"EnterAtOnceIsNo", KeyEnter, false, 30},
                      YesNoCase{"LowerY", "y", true, 30},
                      YesNoCase{"UpperY", "Y", true, 30},
                      YesNoCase{"LowerN", "n", false, 30},
                      YesNoCase{"UpperN", "N", false, 30},
                      YesNoCase{"LeftThenEnterIsYes", KeyLeft + KeyEnter, true, 28},
                      YesNoCase{"RightFromNWrapsToY", KeyRight + KeyEnter, true, 28},
                      YesNoCase{"LeftTwiceWrapsBackToN", KeyLeft + KeyLeft + KeyEnter, false, 30},
                      YesNoCase{"LetterAnswersWhereverHighlight", KeyLeft + "n", false, 28},
                      YesNoCase{"UpDownAndOtherKeysIgnored",
                                KeyUp + KeyDown + " " + "x" + KeyEscape + "\x03" + KeyEnter, false, 30}),
    [](const ::testing::TestParamInfo<YesNoCase>& info) { return info.param.Name; });

TEST_F(QuomelTest, AskYesNoPaintsUpperCaseY) {
    platform::WriteText("Change? ");
    platform::ScriptKeys(KeyLeft + KeyRight + KeyEnter);
    EXPECT_FALSE(AskYesNo());
    // Once the highlight has been on it, the y reads as an upper-case Y.
    EXPECT_EQ(RowText(1), "Change? (Y/N) N");
    EXPECT_EQ(AttrAt(10, 1), NormalAttr);
    EXPECT_EQ(AttrAt(12, 1), HighlightAttr);
}

struct RowCase {
    const char* Name;
    std::string Keys;
    int Item;
    char AbortKey;  // 0 when Enter took the item
    int MarkerRow;
};
// Failure reports and the test list show the case's name, not its bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.Name; }

class PickRowTest : public QuomelTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(PickRowTest, SlotList) {
    const RowCase& c = GetParam();
    platform::TextColor(14);  // PickRow writes in whatever colours are set
    platform::TextBackground(1);
    platform::GotoXY(42, 24);
    platform::ScriptKeys(c.Keys);

    const PickedRow answer = PickRow(3, 20, "Q");
    EXPECT_EQ(answer.Item, c.Item);
    EXPECT_EQ(answer.AbortKey, c.AbortKey);

    for (int row = 3; row <= 22; ++row) {
        const std::string marker = RowText(row).substr(0, 2);
        if (row == c.MarkerRow)
            EXPECT_EQ(marker, "->") << "row " << row;
        else
            EXPECT_NE(marker, "->") << "row " << row;
    }
    EXPECT_EQ(AttrAt(1, c.MarkerRow), 0x1E);
    EXPECT_EQ(platform::CurrentForeground(), 14);
    EXPECT_EQ(platform::CurrentBackground(), 1);
    EXPECT_EQ(platform::WhereX(), 42);
    EXPECT_EQ(platform::WhereY(), 24);
}

INSTANTIATE_TEST_SUITE_P(
    Widgets, PickRowTest,
    ::testing::Values(RowCase{"EnterAtOnceIsFirst", KeyEnter, 1, 0, 3},
                      RowCase{"UpWrapsToLast", KeyUp + KeyEnter, 20, 0, 22},
                      RowCase{"DownFromLastWrapsToFirst", KeyUp + KeyDown + KeyEnter, 1, 0, 3},
                      RowCase{"DownTwice", KeyDown + KeyDown + KeyEnter, 3, 0, 5},
                      RowCase{"UpperAbortKey", "Q", 1, 'Q', 3},
                      RowCase{"LowerAbortKey", KeyDown + "q", 2, 'Q', 4},
                      RowCase{"OtherKeysIgnored", std::string("X5 ") + KeyEscape + "\x03" + KeyLeft + KeyF1 + KeyEnter,
                                1, 0, 3}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return info.param.Name; });

TEST_F(QuomelTest, ShowTitleRuleAsLongAsTitle) {
    const std::string title(45, 'T');
    ShowTitle(title);
    EXPECT_EQ(RowText(1), title);
    EXPECT_EQ(RowText(2), std::string(45, '\xC4'));
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 3);
}

TEST_F(QuomelTest, DrawRuleCounts) {
    platform::GotoXY(5, 4);
    DrawRule(0, false);
    DrawRule(-3, false);
    EXPECT_EQ(platform::WhereX(), 5);
    EXPECT_EQ(RowText(4), "");
    DrawRule(3, false);
    EXPECT_EQ(RowText(4), "    \xC4\xC4\xC4");
    EXPECT_EQ(platform::WhereX(), 8);
    DrawRule(-1, true);  // no rule, but the line end
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 5);
}

TEST_F(QuomelTest, PauseMessageReadsOneCodeAndFlushKeysTheRest) {
    platform::ScriptKeys(KeyUp + KeyDown + "ab");
    PauseMessage("Press any key to continue....");
    EXPECT_EQ(RowText(1), "Press any key to continue....");
    EXPECT_EQ(platform::WhereX(), 30);
    // The scan code of the extended key stays and reads as an ordinary code.
    EXPECT_TRUE(platform::KeyPressed());
    EXPECT_EQ(platform::ReadKey(), 72);
    platform::FlushKeys();
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    EXPECT_FALSE(platform::KeyPressed());
    platform::FlushKeys();  // nothing waiting: returns at once
}

// The choice texts made from item tables: one blank for each row above the block
// and for each empty row, nothing for the empty rows below the last item (the
// highlight would stop on such a blank instead of wrapping).
TEST(ChoicesOfRowsTest, MenusAndPickScreens) {
    EXPECT_EQ(ChoicesOfRows(GameMenuRows, 4).View(), "    DGMLSC Q");
    EXPECT_EQ(ChoicesOfRows(ModemMenuRows, 4).View(), "    CSET Q");
    constexpr ItemRow PickRows[] = {{'A', "One"}, {'B', "Two"}};
    EXPECT_EQ(ChoicesOfRows(PickRows, 2).View(), "  AB");
    constexpr ItemRow OnlyEmpty[] = {EmptyRow, EmptyRow};
    EXPECT_EQ(ChoicesOfRows(OnlyEmpty, 1).View(), "");
    EXPECT_EQ(RowOfKey(PickRows, 'B'), 1u);
    EXPECT_EQ(RowOfKey(PickRows, 'C'), 2u);
}

TEST(UpperTextTest, OnlyLettersChange) {
    const struct {
        std::string In;
        std::string Out;
    } cases[] = {
        {"sersetup.exe", "SERSETUP.EXE"},
        {"a1-z.{`@[", "A1-Z.{`@["},
        {"m\x81nchen \x84\xA4", "M\x81NCHEN \x84\xA4"},  // bytes above 127 stay
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(UpperText(c.In).View(), c.Out) << c.In;
    EXPECT_EQ(UpperText(std::string(300, 'x')).View(), std::string(255, 'X'));
}

}  // namespace
