// SPDX-License-Identifier: GPL-2.0-or-later
// Handing the terminal to a child program: back in its start modes while the child
// runs, taken back afterwards and repainted in full.
#include "terminal/termchild.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>

#include "terminal/escapes.h"
#include "terminal/presenter.h"
#include "terminal/screenmodel.h"
#include "terminal/termsignals.h"
#include "terminal/termstate.h"
#include "text.h"

namespace platform {

// While a child runs, a Ctrl-C or Ctrl-\ typed at it must not end this program as
// well (the child has default handling of its own): both are ignored before the
// terminal leaves raw mode and handled again only once it is raw again.
void SuspendTerminal() {
    if (Term.Suspended || Term.Restored || (!Term.Started && !Term.TestMode)) return;
    if (Term.UsesScreen) {
        // The child writes at the cursor in the default colours.
        Send(DefaultColours);
        Send(ShowCursorSequence);
        Term.TermAttr = UnknownAttr;
        Term.CursorHidden = false;
    }
    Flush();
    Term.Suspended = true;
    if (Term.TestMode) return;
    SetAction(SIGINT, true);
    SetAction(SIGQUIT, true);
    Signals.Held = 0;
    if (Term.RawActive) SetModes(Term.StartModes);
}

namespace {

// After every child: the controlling terminal (the one a child reaches, whatever
// standard output is) gets what undoes the screen modes the child may have left
// on. Never blocks: a terminal that takes no more output misses it.
void UndoChildModes() {
    const int tty = open("/dev/tty", O_WRONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (tty < 0) return;
    const char* bytes = UndoChildScreenModes.data();
    std::size_t left = UndoChildScreenModes.size();
    while (left > 0) {
        const ssize_t n = write(tty, bytes, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    close(tty);
}

}  // namespace

void ShowChildLine(int row, std::string_view text) {
    if (!Term.Suspended || !Term.UsesScreen || !Term.TookOver || Term.Restored) return;
    SequenceText place{};
    place.Append(ControlStart);
    AppendDecimal(place, row);
    place.Append(Separator);
    place.Append("1");
    place.Append(PlaceEnd);
    Send(place.View());
    const int width = Term.Columns < ScreenColumns ? Term.Columns : ScreenColumns;
    char shown[ScreenColumns];
    std::size_t count = 0;
    for (char c : text.substr(0, static_cast<std::size_t>(width))) {
        const auto byte = static_cast<unsigned char>(c);
        shown[count++] = byte < 32 || byte >= 127 ? '?' : c;
    }
    Send(shown, count);
    Send(EraseToLineEnd);
    Flush();
}

void ResumeTerminal() {
    if (Term.Started && !Term.TestMode) {
        UndoChildModes();
        // Given back for good before the child ran: the terminal gets the modes it
        // had at the start again, whatever the child left (a port that went raw and
        // crashed).
        if (Term.Restored && Term.InIsTerminal) SetModes(Term.StartModes);
    }
    if (!Term.Suspended) return;
    Term.Suspended = false;
    Term.ClearFirst = Term.TookOver;
    Term.FrontValid = false;
    Term.TermX = 0;
    Term.TermY = 0;
    Term.TermAttr = UnknownAttr;
    Screen.Changed = true;
    if (Term.TestMode) return;
    if (Term.RawActive) SetModes(Term.RawModes);
    Signals.Held = 1;
    SetAction(SIGINT, false);
    SetAction(SIGQUIT, false);
    ReadTerminalSize();
}

}  // namespace platform
