// SPDX-License-Identifier: GPL-2.0-or-later
// Small text tools of the setup manager: upper case.
#pragma once

#include <cstdint>
#include <string_view>

#include "countedtext.h"

namespace setupmgr {

using platform::CountedText;
using platform::LineText;

// A copy with a..z turned into A..Z.
LineText UpperText(std::string_view text);

}  // namespace setupmgr
