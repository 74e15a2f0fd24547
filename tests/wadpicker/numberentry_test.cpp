// SPDX-License-Identifier: GPL-2.0-or-later
// Number entry: ReadNumber with scripted keys on the in-memory screen.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "console.h"
#include "keyboard.h"
#include "numberentry.h"

using namespace std::literals;

namespace {

using namespace wadpicker;

std::string CellsAt(int column, int row, int count) {
    std::string s;
    for (int i = 0; i < count; ++i) s += static_cast<char>(platform::CellAt(column + i, row).Char);
    return s;
}

struct ReadCase {
    std::string_view Keys;
    int LargestDigitCount;
    int Expected;
    std::string_view Echo;   // the cells from the entry column on
    std::size_t KeysLeft;
};

TEST(ReadNumber, ScriptedKeys) {
    const ReadCase cases[] = {
        {"\r"sv, 3, 0, "   "sv, 0},
        {"123"sv, 3, 123, "123"sv, 0},            // the third digit acts as Enter, echoed
        {"1234"sv, 3, 123, "123 "sv, 1},          // the fourth key is not read
        {"007"sv, 3, 7, "007"sv, 0},
        {"4\b2\r"sv, 3, 42, "42 "sv, 0},          // Backspace erases nothing
        {"a4\x1b" "2\r"sv, 3, 42, "42 "sv, 0},     // letters and Escape are ignored
        {"\0H" "1\0;" "\r"sv, 3, 1, "1  "sv, 0},   // Up and F1: 0 and scan codes 72, 59
        {"\0" "5\r"sv, 3, 5, "5  "sv, 0},          // scan code 53 counts as the digit 5
        {"9"sv, 1, 9, "9 "sv, 0},
        {"12\r"sv, 3, 12, "12 "sv, 0},
        {"\r5"sv, 3, 0, "   "sv, 1},
        {"32767"sv, 5, 32767, "32767"sv, 0},     // the largest number
        {"32768"sv, 5, 0, "32768"sv, 0},         // past it: no number
        {"999999\r"sv, 7, 0, "999999 "sv, 0},
    };
    for (const ReadCase& c : cases) {
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        platform::TextColor(14);
        platform::TextBackground(4);
        platform::ScriptKeys(c.Keys);
        int value = ReadNumber(40, 20, static_cast<std::int16_t>(c.LargestDigitCount));
        SCOPED_TRACE(testing::Message() << "keys " << testing::PrintToString(std::string(c.Keys)));
        EXPECT_EQ(value, c.Expected);
        EXPECT_EQ(CellsAt(40, 20, static_cast<int>(c.Echo.size())), std::string(c.Echo));
        EXPECT_EQ(platform::ScriptedKeysLeft(), c.KeysLeft);
        for (std::size_t i = 0; i < c.Echo.size(); ++i) {
            if (c.Echo[i] != ' ') {
                EXPECT_EQ(platform::CellAt(40 + static_cast<int>(i), 20).Attr, 14 | 4 << 4);
            }
        }
        EXPECT_EQ(platform::WhereY(), 20);
        EXPECT_EQ(platform::WhereX(), 40 + static_cast<int>(std::string_view(c.Echo).find_last_not_of(' ') + 1));
    }
}

TEST(ReadNumber, BreakAtThePromptEndsWithStatus255) {
    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    platform::ScriptKeys("12\r");
    platform::RaiseBreakForTests();
    int status = platform::RunCatchingExit([] { ReadNumber(40, 20, 3); });
    EXPECT_EQ(status, 255);
    EXPECT_EQ(platform::ScriptedKeysLeft(), 3u);
}

}  // namespace
