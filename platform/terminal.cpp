// The terminal side of the console: the presenter that mirrors the screen model
// (only the differences), raw key input, the break, resize, stop and continue
// signals, and giving the terminal back at every end, crashes included.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "console.h"
#include "internal.h"

namespace platform {

namespace {

constexpr int UnknownAttr = -1;
constexpr std::uint8_t DefaultAttr = LightGrey | Black << 4;  // what the terminal's default colours stand for

// DOS colour number -> ANSI colour number (DOS 1 is blue, ANSI 1 is red).
constexpr std::uint8_t AnsiColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Every signal the terminal handles while the program runs (InstallHandlers says how).
constexpr int HandledSignals[] = {SIGTERM, SIGHUP,  SIGSEGV, SIGABRT, SIGBUS,  SIGFPE,  SIGILL,   SIGPIPE,
                                  SIGINT,  SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU, SIGCONT, SIGWINCH, SIGXFSZ};
constexpr int HandledSignalCount = sizeof(HandledSignals) / sizeof(HandledSignals[0]);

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
    struct sigaction OldActions[HandledSignalCount];
    int ActionsInstalled;  // HandledSignals[0 .. ActionsInstalled - 1] carry our handlers
    stack_t OldAltStack;
    bool AltStackInstalled;
    bool AtExitRegistered;
};

TerminalState Term = {};

// The bytes of escape sequences are built in a counted text: the longest, the
// restore text, has fewer than 64.
using SequenceText = CountedText<96>;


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

SignalShared Signals = {};

// ---- Output -------------------------------------------------------------------------

void Send(const char* bytes, std::size_t count) {
    Term.BytesSent += count;
    if (Term.TestMode) {
        std::size_t room = sizeof(Term.Captured) - Term.CapturedLength;
        std::size_t n = count < room ? count : room;
        std::memcpy(Term.Captured + Term.CapturedLength, bytes, n);
        Term.CapturedLength += n;
        return;
    }
    if (Term.OutputFailed) return;
    // Through the standard output stream, so that the order with the program's own
    // formatted output is kept.
    if (std::fwrite(bytes, 1, count, stdout) != count) Term.OutputFailed = true;
}

void Send(std::string_view text) { Send(text.data(), text.size()); }

void Flush() {
    if (Term.TestMode || Term.OutputFailed) return;
    if (std::fflush(stdout) != 0) Term.OutputFailed = true;
}

// ---- Colours and cursor -----------------------------------------------------------------

// The exact VGA colour as a 24-bit SGR parameter, after its "38;2;" or "48;2;".
void AddTrueColour(SequenceText& text, std::string_view prefix, int colour) {
    text.Append(prefix);
    AppendDecimal(text, VgaPalette[colour][0]);
    text.Append(";");
    AppendDecimal(text, VgaPalette[colour][1]);
    text.Append(";");
    AppendDecimal(text, VgaPalette[colour][2]);
}

void AddForeground(SequenceText& text, int foreground) {
    if (Term.TrueColor) return AddTrueColour(text, "38;2;", foreground);
    AppendDecimal(text, foreground < 8 ? 30 + AnsiColour[foreground] : 90 + AnsiColour[foreground - 8]);
}

void AddBackground(SequenceText& text, int background) {
    if (Term.TrueColor) return AddTrueColour(text, "48;2;", background);
    AppendDecimal(text, 40 + AnsiColour[background]);
}

// Sets the terminal's colours to attr, sending only the half that changes.
void SetColours(std::uint8_t attr) {
    if (Term.TermAttr == attr) return;
    int foreground = attr & 0x0F;
    int background = (attr >> 4) & 0x07;
    bool sendFore = Term.TermAttr == UnknownAttr || (Term.TermAttr & 0x0F) != foreground;
    bool sendBack = Term.TermAttr == UnknownAttr || ((Term.TermAttr >> 4) & 0x07) != background;
    SequenceText text{};
    text.Append("\x1b[");
    if (sendFore) AddForeground(text, foreground);
    if (sendFore && sendBack) text.Append(";");
    if (sendBack) AddBackground(text, background);
    text.Append("m");
    Send(text.Chars, text.Size());
    Term.TermAttr = attr;
}

void AddCursorPosition(SequenceText& text, int column, int row) {
    text.Append("\x1b[");
    if (row != 1 || column != 1) AppendDecimal(text, row);
    if (column != 1) {
        text.Append(";");
        AppendDecimal(text, column);
    }
    text.Append("H");
}

void AddRelative(SequenceText& text, int count, char final) {
    text.Append("\x1b[");
    if (count != 1) AppendDecimal(text, count);
    text.Append(std::string_view(&final, 1));
}

// Horizontal move on the current row from column 'from' (known) to 'to'.
void AddHorizontal(SequenceText& text, int from, int to) {
    if (to == from) return;
    if (to == 1) {
        text.Append("\r");
    } else if (to < from && from - to <= 3) {
        for (int i = 0; i < from - to; ++i) text.Append("\b");
    } else if (to < from) {
        AddRelative(text, from - to, 'D');
    } else {
        AddRelative(text, to - from, 'C');
    }
}

// Moves the terminal cursor to (column, row) by the shortest sequence.
void MoveTo(int column, int row) {
    if (Term.TermX == column && Term.TermY == row) return;
    SequenceText best{};
    AddCursorPosition(best, column, row);
    if (Term.TermX > 0 && Term.TermY > 0) {
        SequenceText near{};
        if (row < Term.TermY) AddRelative(near, Term.TermY - row, 'A');
        if (row > Term.TermY) AddRelative(near, row - Term.TermY, 'B');
        AddHorizontal(near, Term.TermX, column);
        if (near.Size() < best.Size()) best = near;
    }
    Send(best.Chars, best.Size());
    Term.TermX = column;
    Term.TermY = row;
}

void HideCursor() {
    if (Term.CursorHidden) return;
    Send("\x1b[?25l");
    Term.CursorHidden = true;
}

void ShowCursor() {
    if (!Term.CursorHidden) return;
    Send("\x1b[?25h");
    Term.CursorHidden = false;
}

// Writes one model cell at the terminal cursor.
void SendCell(int column, int row) {
    ScreenCell cell = Screen.Cells[row - 1][column - 1];
    SetColours(cell.Attr);
    char glyph[4];
    int n = Cp437ToUtf8(cell.Char, glyph);
    Send(glyph, static_cast<std::size_t>(n));
    Term.Front[row - 1][column - 1] = cell;
    // Past the terminal's last column the cursor waits to wrap: take it as unknown.
    if (column >= Term.Columns)
        Term.TermX = 0;
    else
        Term.TermX = column + 1;
}

bool SameCell(ScreenCell a, ScreenCell b) { return a.Char == b.Char && a.Attr == b.Attr; }

// True when the cells from column 'from' to before 'to' on row may simply be
// written again: shown as they are, in the colours now set, one byte each.
bool CheapToRewrite(int row, int from, int to) {
    if (to - from > 4) return false;
    for (int column = from; column < to; ++column) {
        ScreenCell cell = Screen.Cells[row - 1][column - 1];
        if (cell.Attr != Term.TermAttr || Cp437Unicode[cell.Char] >= 0x80) return false;
    }
    return true;
}

// ---- Terminal size and the exit placement ----------------------------------------------------

void ReadTerminalSize() {
    Term.Columns = ScreenColumns;
    Term.Rows = ScreenRows;
    if (!Term.OutIsTerminal) return;
    winsize size{};
    if (ioctl(Term.OutFd, TIOCGWINSZ, &size) == 0 && size.ws_col > 0 && size.ws_row > 0) {
        Term.Columns = size.ws_col;
        Term.Rows = size.ws_row;
    }
}

// The row below the last line the program showed, where the shell prompt goes.
int RowBelowShownLines() {
    int last = 0;
    for (int row = ScreenRows; row >= 1 && last == 0; --row)
        for (int column = 1; column <= ScreenColumns; ++column) {
            ScreenCell cell = Screen.Cells[row - 1][column - 1];
            if ((cell.Char != ' ' && cell.Char != 0 && cell.Char != 255) || (cell.Attr & 0x70) != 0) {
                last = row;
                break;
            }
        }
    int below = last + 1;
    int cursorRow = Screen.CursorX > 1 ? Screen.CursorY + 1 : Screen.CursorY;
    return cursorRow > below ? cursorRow : below;
}

// Leaves the alternate screen of a picture: the normal screen comes back as it was.
constexpr std::string_view LeavePictureText = "\x1b[0m\x1b[?25h\x1b[?1049l";

// The bytes that give the terminal back: the normal screen when a picture is shown,
// default colours, visible cursor, and after a take-over the cursor below the last
// shown line.
void BuildRestoreText(SequenceText& text) {
    text.Clear();
    if (Term.PictureShown) text.Append(LeavePictureText);
    if (!Term.UsesScreen) return;
    text.Append("\x1b[0m");
    if (Term.TookOver) {
        int row = RowBelowShownLines();
        int rows = Term.Rows < ScreenRows ? Term.Rows : ScreenRows;
        if (row <= Term.Rows) {
            AddCursorPosition(text, 1, row);
        } else {
            AddCursorPosition(text, 1, rows);
            text.Append("\r\n");
        }
    }
    text.Append("\x1b[?25h");
}

// Keeps the restore bytes ready for the signal handlers.
void UpdateSignalRestoreText() {
    SequenceText text{};
    BuildRestoreText(text);
    int next = 1 - Signals.RestoreIndex;
    std::memcpy(Signals.RestoreText[next], text.Chars, text.Size());
    Signals.RestoreLength[next] = static_cast<sig_atomic_t>(text.Size());
    Signals.RestoreIndex = next;
}

// ---- Signals --------------------------------------------------------------------------------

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
            static const char enter[] = "\x1b[?1049h\x1b[?25l";
            ssize_t ignored = write(Term.OutFd, enter, sizeof enter - 1);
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
// short write, the disk write error, never the end with a partial file), and every
// other one gives the terminal back and ends the program.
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
    } else if (signal == SIGXFSZ) {
        action.sa_handler = SIG_IGN;
        action.sa_flags = 0;
    }
    return action;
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

// Installs the alternate stack and every handler; what was installed is recorded for
// UndoStart.
int InstallHandlers() {
    stack_t stack{};
    stack.ss_sp = Signals.AltStack;
    stack.ss_size = sizeof Signals.AltStack;
    stack.ss_flags = 0;
    if (sigaltstack(&stack, &Term.OldAltStack) != 0) return errno;
    Term.AltStackInstalled = true;
    for (int signal : HandledSignals) {
        struct sigaction action = ActionFor(signal);
        if (sigaction(signal, &action, &Term.OldActions[Term.ActionsInstalled]) != 0) return errno;
        ++Term.ActionsInstalled;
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

int SetModes(const termios& modes) {
    while (tcsetattr(Term.InFd, TCSADRAIN, &modes) != 0) {
        if (errno != EINTR) return errno;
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

// The one undo of a start that failed half-way: whatever was installed goes back, in
// the reverse order.
void UndoStart() {
    while (Term.ActionsInstalled > 0) {
        --Term.ActionsInstalled;
        sigaction(HandledSignals[Term.ActionsInstalled], &Term.OldActions[Term.ActionsInstalled], nullptr);
    }
    if (Term.AltStackInstalled) sigaltstack(&Term.OldAltStack, nullptr);
    Term.AltStackInstalled = false;
    ClosePipe();
}

// The one reset of the terminal record and of what the handlers share, for the real
// start and the test start alike: nothing installed, nothing shown yet, an 80 x 25
// terminal of 16 colours until the real start asks the terminal.
void ResetTerminal(bool testMode, bool usesScreen, BreakMode mode) {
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
    Term.WakePipe[0] = Term.WakePipe[1] = -1;
    Signals.Break = 0;
    Signals.Repaint = 0;
    Signals.PictureResize = 0;
    Signals.Picture = 0;
    Signals.Held = 0;
    Signals.Raw = 0;
    Signals.RestoreDone = 0;
    Signals.RestoreLength[0] = 0;
    Signals.RestoreLength[1] = 0;
    Signals.RestoreIndex = 0;
}

}  // namespace

// ---- Start and end ------------------------------------------------------------------------------

int TerminalStart(const ConsoleSetup& setup) {
    ResetTerminal(false, setup.UsesScreen, setup.Break);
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

void TerminalStartForTests() { ResetTerminal(true, true, BreakMode::Off); }

// ---- The presenter ---------------------------------------------------------------------------------

void TerminalPresent() {
    bool resized = false;
    if (Term.TestMode) {
        resized = Term.ResizeForTests;
        Term.ResizeForTests = false;
    } else if (Signals.Repaint) {
        Signals.Repaint = 0;
        ReadTerminalSize();
        resized = true;
    }
    if (resized && Term.TookOver) Term.ClearFirst = true;
    if (!Term.UsesScreen || Term.Suspended || !Screen.Cleared) {
        // Text without a screen and text before the first clear are sent as they are written.
        Flush();
        return;
    }
    if (!Term.TookOver || Term.ClearFirst) {
        // The first clear takes over the top-left 80 x 25 of the terminal, the cursor at
        // its home. Later (a resize, a child program) the terminal may show anything:
        // it is cleared, the cursor where it is, and the whole model painted.
        const bool takeOver = !Term.TookOver;
        Send(takeOver ? "\x1b[0m\x1b[2J\x1b[H" : "\x1b[0m\x1b[2J");
        Term.TookOver = true;
        Term.ClearFirst = false;  // only ever set after the take-over
        Term.FrontValid = false;
        Term.TermX = takeOver ? 1 : 0;
        Term.TermY = takeOver ? 1 : 0;
        Term.TermAttr = UnknownAttr;
    }
    if (!Screen.Changed && Term.FrontValid) {
        Flush();
        return;
    }
    int rows = Term.Rows < ScreenRows ? Term.Rows : ScreenRows;
    int columns = Term.Columns < ScreenColumns ? Term.Columns : ScreenColumns;
    for (int row = 1; row <= rows; ++row) {
        for (int column = 1; column <= columns; ++column) {
            if (Term.FrontValid && SameCell(Term.Front[row - 1][column - 1], Screen.Cells[row - 1][column - 1]))
                continue;
            HideCursor();
            if (Term.TermY == row && Term.TermX > 0 && Term.TermX < column &&
                CheapToRewrite(row, Term.TermX, column)) {
                for (int between = Term.TermX; between < column; ++between) SendCell(between, row);
            } else {
                MoveTo(column, row);
            }
            SendCell(column, row);
        }
    }
    Term.FrontValid = true;
    if (Screen.CursorX <= columns && Screen.CursorY <= rows) MoveTo(Screen.CursorX, Screen.CursorY);
    ShowCursor();
    Screen.Changed = false;
    if (!Term.TestMode) UpdateSignalRestoreText();
    Flush();
}

void TerminalFlowText(std::string_view cp437, std::uint8_t attr) {
    if (attr != Term.FlowAttr) {
        if (attr == DefaultAttr) {
            Send("\x1b[0m");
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

void TerminalFlowLineEnd() { Send("\r\n"); }

// ---- Key input -----------------------------------------------------------------------------------------

int TerminalReadInput(std::uint8_t* buffer, std::size_t size, int waitMs) {
    if (Term.TestMode) return 0;
    for (;;) {
        if ((Signals.Break && Term.Break == BreakMode::On) || Signals.Repaint) return -2;
        pollfd fds[2] = {{Term.InFd, POLLIN, 0}, {Term.WakePipe[0], POLLIN, 0}};
        int ready = poll(fds, Term.WakePipe[0] >= 0 ? 2 : 1, waitMs);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return 0;  // the input cannot be waited for: taken as its end
        }
        if (ready == 0) return -1;
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (read(Term.WakePipe[0], drain, sizeof drain) > 0) {
            }
            continue;
        }
        if (fds[0].revents & (POLLIN | POLLHUP | POLLERR | POLLNVAL)) {
            ssize_t n = read(Term.InFd, buffer, size);
            if (n > 0) return static_cast<int>(n);
            if (n == 0) return 0;
            if (errno == EINTR || errno == EAGAIN) continue;
            return 0;  // a terminal that has gone away (EIO) ends the input
        }
    }
}

bool TerminalTakeBreak() {
    if (!Signals.Break) return false;
    Signals.Break = 0;
    return true;
}

// ---- The picture on the alternate screen ----------------------------------------------------

// A dumb terminal cannot place cells; the Linux text console has no alternate screen
// to give the text lines back from, and its fonts have no Braille.
bool TerminalTakesPicture() {
    if (Term.TestMode || !Term.Started || !Term.OutIsTerminal || Term.OutputFailed) return false;
    const char* type = std::getenv("TERM");
    return type == nullptr || (std::strcmp(type, "dumb") != 0 && std::strcmp(type, "linux") != 0);
}

void TerminalSizeNow(int& columns, int& rows) {
    if (!Term.TestMode) ReadTerminalSize();
    columns = Term.Columns;
    rows = Term.Rows;
}

void TerminalSendBytes(std::string_view bytes) { Send(bytes); }

void TerminalFlush() { Flush(); }

ColourSequence TerminalColourSequence(int foreground, int background) {
    SequenceText text{};
    text.Append("\x1b[");
    AddForeground(text, foreground & 0x0F);
    text.Append(";");
    AddBackground(text, background & 0x07);
    text.Append("m");
    ColourSequence sequence{};
    sequence.Assign(text.View());
    return sequence;
}

void TerminalEnterPicture() {
    if (Term.PictureShown) return;
    Signals.PictureResize = 0;
    Term.PictureShown = true;
    Signals.Picture = 1;
    if (!Term.TestMode) {
        SetAction(SIGWINCH, false);
        // The restore bytes leave the alternate screen before the switch is sent, so
        // that a fatal signal at any moment from here on takes the normal screen back.
        UpdateSignalRestoreText();
    }
    Send("\x1b[?1049h\x1b[?25l");
    Flush();
}

void TerminalLeavePicture() {
    if (!Term.PictureShown) return;
    Send(LeavePictureText);
    Flush();
    Term.PictureShown = false;
    Signals.Picture = 0;
    if (!Term.TestMode) {
        SetAction(SIGWINCH, false);
        UpdateSignalRestoreText();
    }
}

PictureWake TerminalWaitWithPicture() {
    if (Term.TestMode) return PictureWake::Input;
    for (;;) {
        if (Signals.Break && Term.Break == BreakMode::On) return PictureWake::Break;
        if (Signals.PictureResize) {
            Signals.PictureResize = 0;
            return PictureWake::Resize;
        }
        pollfd fds[2] = {{Term.InFd, POLLIN, 0}, {Term.WakePipe[0], POLLIN, 0}};
        int ready = poll(fds, Term.WakePipe[0] >= 0 ? 2 : 1, -1);
        if (ready < 0) {
            if (errno == EINTR) continue;
            return PictureWake::Input;  // the key read finds out what is wrong with the input
        }
        if (fds[1].revents & POLLIN) {
            char drain[64];
            while (read(Term.WakePipe[0], drain, sizeof drain) > 0) {
            }
            continue;
        }
        if (fds[0].revents != 0) return PictureWake::Input;
    }
}

// ---- Child programs --------------------------------------------------------------------------------------

// While a child runs, a Ctrl-C or Ctrl-\ typed at it must not end this program as
// well (the child has default handling of its own): both are ignored before the
// terminal leaves raw mode and handled again only once it is raw again.
void SuspendTerminal() {
    if (Term.Suspended || (!Term.Started && !Term.TestMode)) return;
    if (Term.UsesScreen) {
        // The child writes at the cursor in the default colours.
        Send("\x1b[0m\x1b[?25h");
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

void ResumeTerminal() {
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

// ---- Counters and test support ----------------------------------------------------------------------------

unsigned long PresenterBytesSent() { return Term.BytesSent; }

std::string_view PresenterOutputForTests() { return std::string_view(Term.Captured, Term.CapturedLength); }

void ClearPresenterOutputForTests() { Term.CapturedLength = 0; }

void SetTerminalForTests(int columns, int rows, bool trueColor) {
    Term.Columns = columns;
    Term.Rows = rows;
    Term.TrueColor = trueColor;
}

void SimulateResizeForTests(int columns, int rows) {
    Term.Columns = columns;
    Term.Rows = rows;
    Term.ResizeForTests = true;
}

}  // namespace platform
