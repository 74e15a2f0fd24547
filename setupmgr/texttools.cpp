// SPDX-License-Identifier: GPL-2.0-or-later
// Small text tools of the setup manager.
#include "texttools.h"

#include "text.h"

namespace setupmgr {

LineText UpperText(std::string_view text) {
    LineText upper{};
    upper.Assign(text);
    for (std::size_t i = 0; i < upper.Size(); ++i) upper.Chars[i] = platform::FoldCase(upper.Chars[i]);
    return upper;
}

}  // namespace setupmgr
