// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's state records and their one reset.
#include "terminal/termstate.h"

namespace platform {

TerminalState Term = {};
SignalShared Signals = {};

void ResetTerminal(bool testMode, bool usesScreen, BreakMode mode) {
    // An atexit registration cannot be withdrawn, so this flag outlives the wipe; otherwise a
    // second start would register the restore again.
    const bool atExitRegistered = Term.AtExitRegistered;
    Term = TerminalState{};
    Term.AtExitRegistered = atExitRegistered;
    Term.TestMode = testMode;
    Term.UsesScreen = usesScreen;
    Term.Break = mode;
    Term.InFd = 0;
    Term.OutFd = 1;
    Term.Columns = ScreenColumns;
    Term.Rows = ScreenRows;
    Term.TermAttr = UnknownAttr;
    Term.FlowAttr = DefaultAttr;
    // The wipe left 0 here, which names standard input: ClosePipe would close it and WakeReader
    // write to it.
    Term.WakePipe[0] = Term.WakePipe[1] = -1;
    Signals.Break = 0;
    Signals.Repaint = 0;
    Signals.PictureResize = 0;
    Signals.Picture = 0;
    Signals.Held = 0;
    Signals.Raw = 0;
    Signals.RestoreDone = 0;
    // At length 0 WriteRestoreText writes nothing, so the old text bytes can stay.
    Signals.RestoreLength[0] = 0;
    Signals.RestoreLength[1] = 0;
    Signals.RestoreIndex = 0;
}

void TerminalStartForTests() { ResetTerminal(true, true, BreakMode::Off); }

}  // namespace platform
