// SPDX-License-Identifier: GPL-2.0-or-later
// The terminal's state: one record of what the terminal's files (presenter, flowing
// text, key input, signals, picture screen, child hand-over) know of the terminal,
// and the record the signal handlers share with the program.
#pragma once

#include "private.h"

#include <signal.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>

#include "textscreen.h"
#include "countedtext.h"

namespace platform {

constexpr int UnknownAttr = -1;
constexpr std::uint8_t DefaultAttr = LightGrey | Black << 4;  // what the terminal's default colours stand for

// Every signal the terminal handles while the program runs (ActionFor in
// termsignals.cpp says how): the keys, the stops and the continue, the resize,
// SIGXFSZ, and every signal whose default action ends the program, so that none
// ends it with the terminal left raw. The real-time signals, whose default action
// ends the program too, come on top (IsHandledSignal).
constexpr int HandledSignals[] = {
    SIGTERM, SIGHUP,  SIGSEGV, SIGABRT, SIGBUS,   SIGFPE,   SIGILL,  SIGPIPE, SIGINT,  SIGQUIT,
    SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH, SIGXFSZ,  SIGUSR1, SIGUSR2, SIGALRM, SIGXCPU,
    SIGPROF, SIGVTALRM, SIGSYS, SIGTRAP,
#if defined(__linux__)
    SIGIO,  // SIGPOLL; on other systems its default is to ignore it
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGEMT
    SIGEMT,
#endif
#ifdef SIGLOST
    SIGLOST,
#endif
};
// True for a signal the terminal handles: one of HandledSignals or a real-time signal.
bool IsHandledSignal(int signal);

// The bytes of an escape sequence are built in a counted text: the longest, the
// restore text, has fewer than 64.
using SequenceText = CountedText<96>;

struct TerminalState {
    bool TestMode;
    bool Started;
    bool UsesScreen;
    BreakMode Break;
    int InFd;
    int OutFd;
    bool InIsTerminal;
    bool OutIsTerminal;
    termios StartModes;
    termios RawModes;
    bool RawActive;      // the keyboard is in raw mode while the program holds the terminal
    bool Suspended;      // handed to a child program
    bool Restored;
    bool TrueColor;
    int Columns;         // terminal size
    int Rows;
    bool OutputFailed;   // a write to the terminal failed: nothing more is sent
    int OutputError;     // the cause of the first failed write of standard output (WriteErrorCode), 0 for none
    bool PipeWriteError; // SIGPIPE is ignored: a pipe without a reader fails the write (ConsoleSetup)
    bool PictureShown;   // a picture is on the alternate screen (termpicture.cpp)

    // What the terminal shows of the model.
    bool TookOver;       // the first clear has taken over the top-left 80 x 25
    bool FrontValid;     // Front holds what the terminal shows
    bool ClearFirst;     // the next present clears the terminal before repainting
    ScreenCell Front[ScreenRows][ScreenColumns];
    int TermX;           // terminal cursor in screen positions, 0 when not known
    int TermY;
    int TermAttr;        // colours the terminal writes in now, UnknownAttr when not known
    int FlowAttr;        // colours of the text flowing before the first clear
    bool CursorHidden;

    // Test state.
    char Captured[65536];
    std::size_t CapturedLength;
    unsigned long BytesSent;
    bool ResizeForTests;

    // Signals: what the start installed, so that one undo takes it back.
    int WakePipe[2];
    int InstalledSignals[NSIG];          // the signals that carry our handlers, in the order installed
    struct sigaction OldActions[NSIG];   // what each of them had before, at the same index
    int ActionsInstalled;                // how many InstalledSignals holds
    stack_t OldAltStack;
    bool AltStackInstalled;
    bool AtExitRegistered;
};

extern TerminalState Term;

// What the signal handlers share with the program. The handlers read and write only
// this record, the descriptors and the two sets of modes, which are fixed once the
// start has made them.
struct SignalShared {
    volatile sig_atomic_t Break;        // a break request (SIGINT with the break on) has come in
    volatile sig_atomic_t Repaint;      // a resize, or a continue after a stop: repaint in full
    volatile sig_atomic_t PictureResize;  // a resize the picture has not been drawn again for
    volatile sig_atomic_t Picture;      // a picture is on the alternate screen
    volatile sig_atomic_t Held;         // the program holds the terminal (not handed to a child, not given back)
    volatile sig_atomic_t Raw;          // the keyboard is raw while the terminal is held
    volatile sig_atomic_t RestoreDone;  // the terminal has been given back for good
    // What a handler writes to give the terminal back: two copies, so that the one in
    // use is never half rewritten.
    char RestoreText[2][SequenceText::Capacity];
    volatile sig_atomic_t RestoreLength[2];
    volatile sig_atomic_t RestoreIndex;
    alignas(16) char AltStack[65536];   // where the crash handlers run (an overflowed stack has no room)
};

extern SignalShared Signals;

// The one reset of the terminal record and of what the handlers share, for the real
// start (TerminalStart) and the test start alike: nothing installed, nothing shown
// yet, an 80 x 25 terminal of 16 colours until the real start asks the terminal.
void ResetTerminal(bool testMode, bool usesScreen, BreakMode mode);

// Test state of the terminal (StartConsoleForTests): the presenter writes into an
// in-memory buffer, a terminal of 80 x 25 with 16 colours, nothing shown yet.
void TerminalStartForTests();

}  // namespace platform
