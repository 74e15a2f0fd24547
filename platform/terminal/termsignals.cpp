// SPDX-License-Identifier: GPL-2.0-or-later
// Signals and the restore: the terminal's start (modes, handlers, the wake-up pipe),
// the handlers of the break, the resize, the stop and continue and of every ending
// signal, and the one restore that gives the terminal back at every end.
#include "terminal/termsignals.h"

#include <fcntl.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "terminal/escapes.h"
#include "terminal/presenter.h"
#include "terminal/termstate.h"

namespace platform {

namespace {

void WakeReader() {
    if (Term.WakePipe[1] >= 0) {
        char byte = 1;
        ssize_t ignored = write(Term.WakePipe[1], &byte, 1);
        (void)ignored;  // a full pipe is awake already
    }
}

extern "C" void OnBreakSignal(int) {
    int saved = errno;
    Signals.Break = 1;
    WakeReader();
    errno = saved;
}

extern "C" void OnResizeSignal(int) {
    int saved = errno;
    Signals.Repaint = 1;
    Signals.PictureResize = 1;
    WakeReader();
    errno = saved;
}

// Writes the restore bytes kept ready for the handlers (async-signal-safe).
void WriteRestoreText() {
    int index = Signals.RestoreIndex;
    const char* text = Signals.RestoreText[index];
    ssize_t left = Signals.RestoreLength[index];
    while (left > 0) {
        ssize_t n = write(Term.OutFd, text, static_cast<std::size_t>(left));
        if (n <= 0) break;
        text += n;
        left -= n;
    }
}

void SetDefaultAction(int signal) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(signal, &action, nullptr);
}

// Gives the terminal back with async-signal-safe calls only, then dies of the signal
// with its default action (status 128 + signal).
extern "C" void OnFatalSignal(int signal) {
    if (!Signals.RestoreDone) {
        Signals.RestoreDone = 1;
        WriteRestoreText();
        if (Signals.Held && Signals.Raw) tcsetattr(Term.InFd, TCSANOW, &Term.StartModes);
    }
    SetDefaultAction(signal);
    raise(signal);
}

// SIGINT with the break off, and SIGQUIT: one that the terminal raised for a key (the
// kernel's line discipline, in a moment the keyboard was not raw: the start, a child's
// start or end, the end) is no reason to end; one sent by a program (kill) ends the
// program like SIGTERM.
extern "C" void OnKeySignal(int signal, siginfo_t* info, void*) {
#ifdef SI_KERNEL
    if (info != nullptr && info->si_code == SI_KERNEL) return;
#else
    (void)info;
#endif
    OnFatalSignal(signal);
}

// SIGTSTP, SIGTTIN, SIGTTOU: the terminal gets back its start modes, default colours
// and a visible cursor, then the program stops as the signal's default action would.
// The continue (OnContinueSignal) takes the terminal back.
extern "C" void OnStopSignal(int signal) {
    int saved = errno;
    if (Signals.Held) {
        WriteRestoreText();
        if (Signals.Raw) tcsetattr(Term.InFd, TCSANOW, &Term.StartModes);
    }
    // Raised while this handler blocks it, the stop takes effect at the unblock; once
    // the program is continued, the handler is put back.
    struct sigaction own;
    sigaction(signal, nullptr, &own);
    SetDefaultAction(signal);
    raise(signal);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    sigprocmask(SIG_UNBLOCK, &set, nullptr);
    sigaction(signal, &own, nullptr);
    errno = saved;
}

// SIGCONT, after a stop of any kind: raw again, and since the terminal may show
// anything by now, the whole model is painted at the next present.
extern "C" void OnContinueSignal(int) {
    int saved = errno;
    if (Signals.Held) {
        if (Signals.Raw) tcsetattr(Term.InFd, TCSANOW, &Term.RawModes);
        if (Signals.Picture) {
            // The stop left the picture's alternate screen: back to it, drawn anew.
            ssize_t ignored = write(Term.OutFd, EnterPictureScreen.data(), EnterPictureScreen.size());
            (void)ignored;
            Signals.PictureResize = 1;
        }
        Signals.Repaint = 1;
        WakeReader();
    }
    errno = saved;
}

// How the program handles a signal: the break request, a key, a stop, the continue,
// the resize repaint, SIGXFSZ ignored (a write past the file size limit is then a
// short write, the disk write error, never the end with a partial file), SIGPIPE
// ignored where the setup asks (the write to a pipe without a reader then fails with
// EPIPE), and every other one gives the terminal back and ends the program.
struct sigaction ActionFor(int signal) {
    struct sigaction action;
    std::memset(&action, 0, sizeof action);
    sigemptyset(&action.sa_mask);
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK;
    if (signal == SIGINT && Term.Break == BreakMode::On) {
        action.sa_handler = OnBreakSignal;
        action.sa_flags = 0;
    } else if (signal == SIGINT || signal == SIGQUIT) {
        action.sa_sigaction = OnKeySignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    } else if (signal == SIGTSTP || signal == SIGTTIN || signal == SIGTTOU) {
        action.sa_handler = OnStopSignal;
        action.sa_flags = SA_RESTART;
    } else if (signal == SIGCONT) {
        action.sa_handler = OnContinueSignal;
        action.sa_flags = SA_RESTART;
    } else if (signal == SIGWINCH) {
        // A program without the screen repaints nothing, but a picture it shows does.
        action.sa_handler = Term.UsesScreen || Term.PictureShown ? OnResizeSignal : SIG_DFL;
        action.sa_flags = SA_RESTART;
    } else if (signal == SIGXFSZ || (signal == SIGPIPE && Term.PipeWriteError)) {
        action.sa_handler = SIG_IGN;
        action.sa_flags = 0;
    }
    return action;
}

// Installs the alternate stack and every handler; what was installed is recorded for
// UndoStart.
int InstallHandlers() {
    stack_t stack{};
    stack.ss_sp = Signals.AltStack;
    stack.ss_size = sizeof Signals.AltStack;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, &Term.OldAltStack) != 0) return errno;
    Term.AltStackInstalled = true;
    for (int signal = 1; signal < NSIG; ++signal) {
        if (!IsHandledSignal(signal)) continue;
        struct sigaction action = ActionFor(signal);
        if (sigaction(signal, &action, &Term.OldActions[Term.ActionsInstalled]) != 0) return errno;
        Term.InstalledSignals[Term.ActionsInstalled++] = signal;
    }
    return 0;
}

void ClosePipe() {
    for (int& fd : Term.WakePipe) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
}

int OpenPipe() {
    if (pipe(Term.WakePipe) != 0) {
        int status = errno;
        Term.WakePipe[0] = Term.WakePipe[1] = -1;
        return status;
    }
    for (int fd : Term.WakePipe) {
        int flags = fcntl(fd, F_GETFL);
        if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0 ||
            fcntl(fd, F_SETFD, FD_CLOEXEC) != 0) {
            int status = errno;
            ClosePipe();
            return status;
        }
    }
    return 0;
}

void MakeRawModes() {
    termios raw = Term.StartModes;
    raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | IXOFF | ISTRIP | INPCK | PARMRK);
    raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
    // Output processing stays on, so that line output still ends lines properly.
    raw.c_oflag |= OPOST;
    if (Term.Break == BreakMode::On) {
        // Ctrl-C raises SIGINT, the break request; no other key raises a signal.
        raw.c_lflag |= ISIG;
        raw.c_cc[VINTR] = 3;
        raw.c_cc[VQUIT] = _POSIX_VDISABLE;
        raw.c_cc[VSUSP] = _POSIX_VDISABLE;
#ifdef VDSUSP
        raw.c_cc[VDSUSP] = _POSIX_VDISABLE;
#endif
    } else {
        raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);  // Ctrl-C reads as code 3
    }
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    Term.RawModes = raw;
}

extern "C" void RestoreAtProcessExit() { TerminalRestore(); }

// Descriptors 0, 1 and 2 that the program was started without are opened on
// /dev/null, before anything else takes a descriptor: else the wake-up pipe, a WAD
// or a dump file would become "standard input" or "standard output", and the key
// wait would block on the pipe for ever. Input from /dev/null ends at once. 0 or an
// errno.
int OpenClosedStandardDescriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // The lower ones are open, so the open takes this very number.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened < 0) return errno;
        if (opened != fd) {
            close(opened);
            return EBADF;
        }
    }
    return 0;
}

// The one undo of a start that failed half-way: whatever was installed goes back, in
// the reverse order.
void UndoStart() {
    while (Term.ActionsInstalled > 0) {
        --Term.ActionsInstalled;
        sigaction(Term.InstalledSignals[Term.ActionsInstalled], &Term.OldActions[Term.ActionsInstalled], nullptr);
    }
    if (Term.AltStackInstalled) sigaltstack(&Term.OldAltStack, nullptr);
    Term.AltStackInstalled = false;
    ClosePipe();
}

}  // namespace

bool IsHandledSignal(int signal) {
    for (int handled : HandledSignals) {
        if (signal == handled) return true;
    }
#ifdef SIGRTMIN
    return signal >= SIGRTMIN && signal <= SIGRTMAX;
#else
    return false;
#endif
}

// Sets the action of one signal to what the program has for it, or to ignore.
void SetAction(int signal, bool ignore) {
    struct sigaction action = ActionFor(signal);
    if (ignore) {
        action.sa_handler = SIG_IGN;
        action.sa_flags = 0;
    }
    sigaction(signal, &action, nullptr);
}

int SetModes(const termios& modes) {
    while (tcsetattr(Term.InFd, TCSADRAIN, &modes) != 0) {
        if (errno != EINTR) return errno;
    }
    return 0;
}

// ---- Start and end ------------------------------------------------------------------------------

int TerminalStart(const ConsoleSetup& setup) {
    if (int status = OpenClosedStandardDescriptors()) return status;
    ResetTerminal(false, setup.UsesScreen, setup.Break);
    Term.PipeWriteError = setup.ClosedPipeIsWriteError;
    Term.InIsTerminal = isatty(Term.InFd) == 1;
    Term.OutIsTerminal = isatty(Term.OutFd) == 1;
    const char* colourTerm = std::getenv("COLORTERM");
    Term.TrueColor = colourTerm && (std::strcmp(colourTerm, "truecolor") == 0 ||
                                    std::strcmp(colourTerm, "24bit") == 0);
    ReadTerminalSize();

    if (Term.InIsTerminal) {
        if (tcgetattr(Term.InFd, &Term.StartModes) != 0) return errno;
        MakeRawModes();
    }
    UpdateSignalRestoreText();
    // A SIGCHLD ignored by whoever started the program is reset: ignored, the system
    // reaps every child at its end, and no run would learn how its child ended.
    SetDefaultAction(SIGCHLD);
    int status = OpenPipe();
    if (status == 0) status = InstallHandlers();
    if (status == 0 && Term.InIsTerminal) {
        status = SetModes(Term.RawModes);
        Term.RawActive = status == 0;
        Signals.Raw = Term.RawActive;
    }
    if (status != 0) {
        UndoStart();
        return status;
    }
    Signals.Held = 1;
    if (!Term.AtExitRegistered) {
        // Also an exit that bypasses ExitProgram gives the terminal back.
        if (std::atexit(RestoreAtProcessExit) == 0) Term.AtExitRegistered = true;
    }
    Term.Started = true;
    return 0;
}

void TerminalRestore() {
    if (Term.Restored || (!Term.Started && !Term.TestMode)) return;
    Term.Restored = true;
    if (!Term.TestMode) {
        // The end has begun: no key changes the exit status any more, also one whose
        // signal the terminal raises once it is back in its start modes.
        SetAction(SIGINT, true);
        SetAction(SIGQUIT, true);
        Signals.Held = 0;
    }
    SequenceText text{};
    BuildRestoreText(text);
    Send(text.Chars, text.Size());
    Flush();
    Term.PictureShown = false;
    Signals.Picture = 0;
    Signals.RestoreDone = 1;
    if (Term.RawActive) {
        SetModes(Term.StartModes);
        Term.RawActive = false;
        Signals.Raw = 0;
    }
}

}  // namespace platform
