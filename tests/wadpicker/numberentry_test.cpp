// Number entry: the text conversions against a table of texts and values, and
// ReadNumber with scripted keys on the in-memory screen.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <string_view>

#include "console.h"
#include "keyboard.h"
#include "numberentry.h"

using namespace std::literals;

namespace {

using namespace wadpicker;

LineText Text(std::string_view s) {
    LineText t;
    t.Assign(s);
    return t;
}

struct IntCase {
    std::string_view Text;
    int Expected;
};

TEST(TextToInt, TableOfTexts) {
    const IntCase cases[] = {
        {" 1 2 ", 12},          // blanks before, between and after
        {"12", 12},
        {"12.0", 0},            // a point anywhere: no whole number
        {"1,5", 0},             // a comma too
        {"-32768", -32768},     // both bounds are in range
        {"32767", 32767},
        {"32768", 0},
        {"-32769", 0},
        {"2E3", 2000},          // exponent notation
        {"2e+3", 2000},
        {"-327685E-1", 0},      // -32768.5: out of range before truncation
        {"327675E-1", 0},       // 32767.5 likewise
        {"32768E-1", 3276},     // 3276.8 truncated toward zero
        {"-32768E-1", -3276},
        {"+7", 7},
        {"007", 7},
        {"", 0},
        {"   ", 0},
        {"abc", 0},
        {"12abc", 0},
        {"\t12", 0},            // a tab is no blank and stays in the text
        {"1 E 3", 1000},
        {"1e400", 0},           // out of the floating-point range
        {"inf", 0},
        {"nan", 0},
        {"0x10", 0},
        {"-", 0},
        {"E3", 0},
    };
    for (const IntCase& c : cases)
        EXPECT_EQ(TextToInt(Text(c.Text)), c.Expected) << "text \"" << c.Text << "\"";
}

struct RealCase {
    std::string_view Text;
    double Expected;
};

TEST(TextToReal, TableOfTexts) {
    const RealCase cases[] = {
        {"1,5", 1.5},   {"abc", 0.0},     {" 2 . 5 ", 2.5},  {"1,5E2", 150.0}, {".5", 0.5},
        {"5.", 5.0},    {"-1e-3", -0.001}, {"+2.25", 2.25},  {"1e400", 0.0},   {"-1e400", 0.0},
        {"1,2,3", 0.0}, {"1.2.3", 0.0},    {"E5", 0.0},      {"1E", 0.0},      {"1E+", 0.0},
        {"", 0.0},      {"+", 0.0},        {".", 0.0},       {"\t1", 0.0},     {"1\n", 0.0},
        {"infinity", 0.0}, {"0x1p3", 0.0}, {"12 34", 1234.0}, {"3e-2", 0.03},
    };
    for (const RealCase& c : cases)
        EXPECT_DOUBLE_EQ(TextToReal(Text(c.Text)), c.Expected) << "text \"" << c.Text << "\"";
}

TEST(TextToReal, NulByteInsideTheTextIsNoNumber) {
    EXPECT_EQ(TextToReal(Text("1\0"
                              "2"sv)),
              0.0);
}

TEST(StripBlanks, DropsOnlyBlanks) {
    EXPECT_EQ(StripBlanks(Text(" a b\tc  \x01 ")).View(), "ab\tc\x01"sv);
    EXPECT_EQ(StripBlanks(Text("    ")).Size(), 0u);
}

TEST(RealInRange, BothBoundsIncluded) {
    EXPECT_TRUE(RealInRange(-32768, 32767, -32768));
    EXPECT_TRUE(RealInRange(-32768, 32767, 32767));
    EXPECT_FALSE(RealInRange(-32768, 32767, 32767.5));
    EXPECT_FALSE(RealInRange(-32768, 32767, -32768.001));
}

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
