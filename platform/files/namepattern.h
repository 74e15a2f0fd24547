// SPDX-License-Identifier: GPL-2.0-or-later
// Name patterns of the directory search: "*" and "?", case ignored.
#pragma once

#include "private.h"

#include <string_view>

namespace platform {

// Case-insensitive pattern match of "*" and "?" (FindFirst, FindNext and their tests).
bool MatchesPattern(std::string_view pattern, std::string_view name);

}  // namespace platform
