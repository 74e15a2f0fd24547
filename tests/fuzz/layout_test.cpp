// SPDX-License-Identifier: GPL-2.0-or-later
// The fuzz target's input layout, on the target itself: bit 6 of byte 0 puts the WAD
// under another name and has LUMPLOOK_WAD name it, so that the fuzzer reaches the
// runs of a WAD the variable names (MAPnn levels among them) as well as DOOM1.WAD's.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "wadbuild.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

namespace fs = std::filesystem;

// Byte 0 (the name length, with bit 6 as given), no allocation fault, the name, the WAD.
wadbuild::Bytes Input(std::uint8_t bits, const std::string& name, const wadbuild::Bytes& wad) {
    wadbuild::Bytes input;
    input.push_back(static_cast<std::uint8_t>(bits | name.size()));
    input.push_back(0);
    for (char c : name) input.push_back(static_cast<std::uint8_t>(c));
    input.insert(input.end(), wad.begin(), wad.end());
    return input;
}

TEST(FuzzLayout, Bit6OfTheFirstByteHasLumplookWadNameTheWad) {
    wadbuild::Wad wad;
    wadbuild::AddLevel(wad, "MAP01", wadbuild::SampleLevel());
    const wadbuild::Bytes bytes = wadbuild::Build(wad);

    // Set: MAP01, a name only LUMPLOOK_WAD lets through, is dumped from the WAD it names.
    wadbuild::Bytes input = Input(0x40, "MAP01", bytes);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    // The target runs in its scratch directory, the current one from its first input on.
    const char* named = std::getenv("LUMPLOOK_WAD");
    ASSERT_NE(named, nullptr);
    EXPECT_TRUE(fs::exists(named));
    EXPECT_FALSE(fs::exists("DOOM1.WAD"));
    EXPECT_TRUE(fs::exists("dump/things.lev"));

    // Clear: DOOM1.WAD, no variable, and MAP01 fails the name test.
    fs::remove_all("dump");
    input = Input(0, "MAP01", bytes);
    LLVMFuzzerTestOneInput(input.data(), input.size());
    EXPECT_EQ(std::getenv("LUMPLOOK_WAD"), nullptr);
    EXPECT_TRUE(fs::exists("DOOM1.WAD"));
    EXPECT_FALSE(fs::exists("dump/things.lev"));
}

}  // namespace
