// SPDX-License-Identifier: GPL-2.0-or-later
// Text before the first clear: what a program without the screen writes at the
// console, and what a screen program writes before it clears the screen, flows at
// the terminal's cursor as ordinary output.
#include "terminal/termflow.h"

#include "terminal/escapes.h"
#include "terminal/presenter.h"
#include "terminal/termglyphs.h"
#include "terminal/termstate.h"

namespace platform {

void TerminalFlowText(std::string_view cp437, std::uint8_t attr) {
    if (attr != Term.FlowAttr) {
        if (attr == DefaultAttr) {
            Send(DefaultColours);
        } else {
            Term.TermAttr = UnknownAttr;
            SetColours(attr);
        }
        Term.FlowAttr = attr;
    }
    for (char c : cp437) {
        char glyph[4];
        int n = Cp437ToUtf8(static_cast<std::uint8_t>(c), glyph);
        Send(glyph, static_cast<std::size_t>(n));
    }
}

void TerminalFlowLineEnd() { Send(LineEnd); }

}  // namespace platform
