// SPDX-License-Identifier: GPL-2.0-or-later
// Reading a palette PNG back, whole (for the tests of the pictures written with
// WritePalettePng and WritePicturePng).
#pragma once

#include "private.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct ReadBackPicture {
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Pixels;   // Height rows of Width indices
    std::vector<std::uint8_t> Palette;  // red, green, blue of each colour
    std::vector<std::pair<std::string, std::string>> Texts;  // the tEXt chunks, key and value, in file order
};

// Returns 0 or an error code (EINVAL for a PNG without a palette). The indices come one
// a byte whatever the file's bit depth.
int ReadPalettePng(std::string_view path, ReadBackPicture& picture);

}  // namespace platform
