// Small text tools of the setup manager: upper case and decimal numbers.
#pragma once

#include <cstdint>
#include <string_view>

#include "countedtext.h"

namespace setupmgr {

// A copy with a..z turned into A..Z.
LineText UpperText(std::string_view text);
// Decimal digits, a minus sign for negatives; no padding.
CountedText<6> IntToText(std::int16_t value);

}  // namespace setupmgr
