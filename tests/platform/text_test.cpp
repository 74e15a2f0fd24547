// SPDX-License-Identifier: GPL-2.0-or-later
// The text toolkit: the decimal writer, the counted text's bounded append of it,
// and the case fold.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "text.h"

namespace {

// LLONG_MIN is the hard value: its magnitude does not fit a long long, so a writer that negates
// first would overflow.
TEST(DecimalTest, PlainDecimal) {
    const struct {
        long long Value;
        const char* Text;
    } cases[] = {{0, "0"},         {12, "12"},         {-5, "-5"},
                 {100, "100"},     {32767, "32767"},   {-32768, "-32768"},
                 {LLONG_MAX, "9223372036854775807"}, {LLONG_MIN, "-9223372036854775808"}};
    for (const auto& c : cases) EXPECT_EQ(platform::Decimal(c.Value).View(), c.Text) << c.Value;
}

TEST(DecimalTest, AppendStopsAtTheCapacity) {
    platform::CountedText<6> text{};
    text.Assign("-x");
    // "-x" fills two of the six places, leaving four for "-32768": its front "-327" stays and "68"
    // is dropped.
    platform::AppendDecimal(text, -32768);
    EXPECT_EQ(text.View(), "-x-327");
}

TEST(FoldCaseTest, OnlyLettersChange) {
    std::string folded;
    // The characters {, `, @ and [ sit directly beside the letter ranges and catch a bound off by
    // one.
    for (char c : std::string("az{`@[AZ09 \x81\xe1")) folded += platform::FoldCase(c);
    EXPECT_EQ(folded, "AZ{`@[AZ09 \x81\xe1");
}

}  // namespace
