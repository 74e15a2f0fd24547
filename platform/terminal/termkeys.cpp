// SPDX-License-Identifier: GPL-2.0-or-later
// Key input from the terminal: the wait on standard input and the wake-up pipe of
// the signal handlers, and the read of the bytes that came.
#include "terminal/termkeys.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "terminal/termstate.h"

namespace platform {

InputWait WaitForInput(int waitMs) {
    pollfd fds[2] = {{Term.InFd, POLLIN, 0}, {Term.WakePipe[0], POLLIN, 0}};
    int ready = poll(fds, Term.WakePipe[0] >= 0 ? 2 : 1, waitMs);
    if (ready < 0) return errno == EINTR ? InputWait::Woken : InputWait::Failed;
    if (ready == 0) return InputWait::TimedOut;
    if (fds[1].revents & POLLIN) {
        char drain[64];
        while (read(Term.WakePipe[0], drain, sizeof drain) > 0) {
        }
        return InputWait::Woken;
    }
    return fds[0].revents != 0 ? InputWait::Ready : InputWait::Woken;
}

int TerminalReadInput(std::uint8_t* buffer, std::size_t size, int waitMs) {
    if (Term.TestMode) return 0;
    for (;;) {
        if ((Signals.Break && Term.Break == BreakMode::On) || Signals.Repaint) return -2;
        const InputWait wait = WaitForInput(waitMs);
        if (wait == InputWait::Failed) return 0;  // the input cannot be waited for: taken as its end
        if (wait == InputWait::TimedOut) return -1;
        if (wait == InputWait::Woken) continue;
        ssize_t n = read(Term.InFd, buffer, size);
        if (n > 0) return static_cast<int>(n);
        if (n == 0) return 0;
        if (errno == EINTR || errno == EAGAIN) continue;
        return 0;  // a terminal that has gone away (EIO) ends the input
    }
}

bool TerminalTakeBreak() {
    if (!Signals.Break) return false;
    Signals.Break = 0;
    return true;
}

}  // namespace platform
