// SPDX-License-Identifier: GPL-2.0-or-later
// A child program's run: its file found on PATH; the child started by fork and
// execve (so that the child itself can ask for the parent-death signal before it
// becomes the program, which posix_spawn cannot do), waited for with the ending
// signals held, so that one that comes meanwhile is passed on to the child before
// this program ends by it; and the logged run, in its private directory with its log.
#include "run/childrun.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#if defined(__linux__)
#include <sys/prctl.h>
#endif

#include "console.h"
#include "runreport.h"
#include "terminal/termchild.h"
#include "terminal/termsignals.h"
#include "text.h"

extern char** environ;

namespace platform {
namespace {

// The signals that end this program and are passed on to a running child. SIGINT and
// SIGQUIT are ignored during a run (a key typed at the child ends only the child).
constexpr int EndingSignals[] = {SIGTERM, SIGHUP, SIGUSR1, SIGUSR2, SIGALRM};
// How long a child may take to end after an ending signal was passed on, before it
// is killed.
constexpr long EndingGraceMs = 3000;
// How often the wait looks at the child and the output between signals.
constexpr int WaitSliceMs = 50;
// How deep a run's directory is removed (DOS paths hold at most 64 characters).
constexpr int RemoveDepth = 32;

// One child run: from Path with Argv; with Logged its output goes into the run's
// log, which the child also keeps open (so that it, and what it leaves running,
// hold the log's lock); without it the child uses the terminal.
struct ChildRun {
    const char* Path;
    char* const* Argv;
    LoggedRun* Logged;
    bool Foreground;   // a child on the terminal gets its process group the terminal's foreground
    // Results.
    int WaitStatus;    // the child's wait status (0 when it was reaped elsewhere)
    int EndingSignal;  // an ending signal that came during the run and was passed on; 0 when none
};

long NowMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Writes bytes at offset of the log; the errno of a write that failed (a full disk,
// the file size limit: the log is cut there, the run goes on), else 0.
int WriteAt(int descriptor, const char* bytes, std::size_t count, off_t offset) {
    while (count > 0) {
        ssize_t n = ::pwrite(descriptor, bytes, count, offset);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return ENOSPC;
        bytes += n;
        offset += n;
        count -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Into the log: up to LogHeadBytes as written, then the rest into a ring of
// LogTailBytes behind it (EndLog puts it in order).
void WriteToLog(LoggedRun& run, const char* bytes, std::size_t count) {
    while (count > 0 && run.LogError == 0) {
        const long long at = run.OutputBytes;
        long long offset = at;
        long long room = LogHeadBytes - at;
        if (at >= LogHeadBytes) {
            const long long ring = (at - LogHeadBytes) % LogTailBytes;
            offset = LogHeadBytes + ring;
            room = LogTailBytes - ring;
        }
        const std::size_t part = count < static_cast<unsigned long long>(room) ? count : static_cast<std::size_t>(room);
        run.LogError = WriteAt(run.Log, bytes, part, static_cast<off_t>(offset));
        run.OutputBytes += static_cast<long long>(part);
        bytes += part;
        count -= part;
    }
    run.OutputBytes += static_cast<long long>(count);  // not written: counted all the same
}

// Keeps the last OutputTailBytes of the output; count is at most that many.
void KeepTail(LoggedRun& run, const char* bytes, std::size_t count) {
    const std::size_t keep = run.TailLength + count > sizeof(run.Tail) ? sizeof(run.Tail) - count : run.TailLength;
    std::memmove(run.Tail, run.Tail + run.TailLength - keep, keep);
    std::memcpy(run.Tail + keep, bytes, count);
    run.TailLength = keep + count;
}

// The child's latest line: the last one, line ends and a partial line counted alike.
std::string_view LatestLine(const LoggedRun& run) {
    std::size_t end = run.TailLength;
    while (end > 0 && (run.Tail[end - 1] == '\n' || run.Tail[end - 1] == '\r')) --end;
    std::size_t start = end;
    while (start > 0 && run.Tail[start - 1] != '\n' && run.Tail[start - 1] != '\r') --start;
    return std::string_view(run.Tail + start, end - start);
}

// The ring of the log's tail put in order behind its head, with the line that says
// how much was left out between them; nothing when nothing was.
void EndLog(LoggedRun& run) {
    const long long beyond = run.OutputBytes - LogHeadBytes;
    if (run.LogError != 0 || beyond <= LogTailBytes) return;
    static char ring[LogTailBytes];  // the tail read back whole: no heap, no second file
    const std::size_t start = static_cast<std::size_t>(beyond % LogTailBytes);
    if (::pread(run.Log, ring, sizeof(ring), LogHeadBytes) != static_cast<ssize_t>(sizeof(ring))) return;
    char line[96];
    TextBuffer note = MakeBuffer(line, sizeof(line));
    Append(note, "\n--- ");
    AppendDecimal(note, beyond - LogTailBytes);
    Append(note, " bytes of output left out here ---\n");
    off_t at = LogHeadBytes;
    int error = WriteAt(run.Log, line, note.Length, at);
    at += static_cast<off_t>(note.Length);
    if (error == 0) error = WriteAt(run.Log, ring + start, sizeof(ring) - start, at);
    at += static_cast<off_t>(sizeof(ring) - start);
    if (error == 0) error = WriteAt(run.Log, ring, start, at);
    at += static_cast<off_t>(start);
    if (error == 0 && ::ftruncate(run.Log, at) != 0) error = errno;
    run.LogError = error;
}

// The pseudo-terminal a logged child writes to: the master stays here (non-blocking),
// the slave, raw so that every byte arrives as written, becomes the child's output.
bool OpenOutputTerminal(int& master, int& slave) {
    master = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0) return false;
    char name[128];
    slave = -1;
    if (::grantpt(master) == 0 && ::unlockpt(master) == 0 && ::ptsname_r(master, name, sizeof(name)) == 0)
        slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave >= 0) {
        termios modes{};
        if (::tcgetattr(slave, &modes) == 0) {
            ::cfmakeraw(&modes);
            ::tcsetattr(slave, TCSANOW, &modes);
        }
        ::fcntl(master, F_SETFD, FD_CLOEXEC);
        ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
        return true;
    }
    ::close(master);
    master = -1;
    return false;
}

// Copies what the child wrote so far into the log and the kept tail, and shows its
// latest line where the run asks for it; false once the output has ended.
bool CopyOutput(int master, LoggedRun& run) {
    char bytes[4096];
    static_assert(sizeof(bytes) <= OutputTailBytes);
    bool more = true;
    bool got = false;
    for (;;) {
        ssize_t n = ::read(master, bytes, sizeof(bytes));
        if (n > 0) {
            WriteToLog(run, bytes, static_cast<std::size_t>(n));
            KeepTail(run, bytes, static_cast<std::size_t>(n));
            got = true;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        more = n < 0 && errno == EAGAIN;  // EIO: every writer has closed it
        break;
    }
    if (got && run.LiveRow > 0) ShowChildLine(run.LiveRow, LatestLine(run));
    return more;
}

// Sets every signal that can be caught to its default action, or to be ignored;
// async-signal-safe, for a forked process.
void SetEveryDisposition(bool ignore) {
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = ignore ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int signal = 1; signal < NSIG; ++signal) {
        if (signal != SIGKILL && signal != SIGSTOP) ::sigaction(signal, &action, nullptr);
    }
}

// ---- The game's process tree ----------------------------------------------------------

// Hands the terminal's foreground to the process group (SIGTTOU held, so that a
// program no longer in the foreground can take it back).
void GiveTerminalTo(pid_t group) {
    sigset_t ttou;
    sigset_t before;
    sigemptyset(&ttou);
    sigaddset(&ttou, SIGTTOU);
    ::sigprocmask(SIG_BLOCK, &ttou, &before);
    ::tcsetpgrp(0, group);
    ::sigprocmask(SIG_SETMASK, &before, nullptr);
}

// A child on the terminal stopped by a key: the terminal back to this program, which
// stops as well (the shell sees its job stop; nothing when no shell could continue
// it); when continued, the child gets the terminal again and goes on.
void FollowStoppedChild(pid_t child) {
    GiveTerminalTo(::getpgrp());
    ::raise(SIGTSTP);
    GiveTerminalTo(child);
    ::kill(-child, SIGCONT);
}

// The most processes of a game's tree looked after: far more than any port starts.
constexpr int TreeLimit = 256;

// The processes below this program but the guard, from /proc/PID/task/TID/children
// (which the subreaper keeps whole: an orphan of the game's becomes a child here);
// up to TreeLimit into out. Returns how many. None where /proc does not tell.
int Descendants(pid_t guard, pid_t (&out)[TreeLimit]) {
    int count = 0;
#if defined(__linux__)
    out[count++] = ::getpid();
    for (int next = 0; next < count; ++next) {
        char taskPath[64];
        TextBuffer task = MakeBuffer(taskPath, sizeof(taskPath));
        Append(task, "/proc/");
        AppendDecimal(task, out[next]);
        Append(task, "/task");
        DIR* tasks = OpenListing(taskPath);
        if (tasks == nullptr) continue;
        while (const dirent* entry = ::readdir(tasks)) {
            if (!IsDigit(entry->d_name[0])) continue;
            char childrenPath[96];
            TextBuffer children = MakeBuffer(childrenPath, sizeof(childrenPath));
            Append(children, taskPath);
            Append(children, "/");
            Append(children, entry->d_name);
            Append(children, "/children");
            const int file = ::open(childrenPath, O_RDONLY | O_CLOEXEC);
            if (file < 0) continue;
            char list[2048];
            const ssize_t got = ::read(file, list, sizeof(list) - 1);
            ::close(file);
            long pid = 0;
            for (ssize_t i = 0; i <= got; ++i) {
                if (i < got && IsDigit(list[i])) {
                    pid = pid * 10 + (list[i] - '0');
                    continue;
                }
                if (pid > 0 && pid != guard && count < TreeLimit) out[count++] = static_cast<pid_t>(pid);
                pid = 0;
            }
        }
        ::closedir(tasks);
    }
    // Not this program itself.
    out[0] = out[--count];
#else
    (void)guard;
    (void)out;
#endif
    return count;
}

// Sends the signal to the game's process group and to every other process below
// this program but the guard; true when any of them was there to get it. Those that
// ended are reaped (the ones that are this program's children).
bool SignalGameTree(pid_t group, pid_t guard, int signal) {
    pid_t tree[TreeLimit];
    const int count = Descendants(guard, tree);
    bool any = false;
    for (int i = 0; i < count; ++i) {
        if (::waitpid(tree[i], nullptr, WNOHANG) == tree[i]) continue;
        any = ::kill(tree[i], signal) == 0 || any;
    }
    return ::kill(-group, signal) == 0 || any;
}

// The run's end for every process the game started: SIGTERM (and SIGCONT, so that a
// stopped one gets it), then SIGKILL for those left EndingGraceMs later.
void EndGameTree(pid_t group, pid_t guard) {
    if (!SignalGameTree(group, guard, SIGTERM)) return;
    SignalGameTree(group, guard, SIGCONT);
    const long killAt = NowMs() + EndingGraceMs;
    const timespec pause{0, 20 * 1000000L};
    while (SignalGameTree(group, guard, 0)) {
        if (NowMs() >= killAt) {
            SignalGameTree(group, guard, SIGKILL);
            // Killed: gone as soon as their parents have reaped them.
            for (int i = 0; i < 50 && SignalGameTree(group, guard, 0); ++i) ::nanosleep(&pause, nullptr);
            return;
        }
        ::nanosleep(&pause, nullptr);
    }
}

// The guard of a run: a process of this program's own that waits for the line from
// here to end (this program's end, whichever way, SIGKILL too, or the run's end) and
// then ends the game's process group as the run's end does. So the game's tree
// never outlives this program. Returns its pid (-1 when it could not start); line
// is the line's end held here.
pid_t StartGuard(pid_t group, int& line) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
    const pid_t guard = ::fork();
    if (guard != 0) {
        ::close(ends[0]);
        if (guard < 0) {
            ::close(ends[1]);
            return -1;
        }
        line = ends[1];
        return guard;
    }
    // In the guard: only async-signal-safe calls. It holds nothing of this program's
    // (the log's lock, the output's terminal) and ignores every signal it can.
#if defined(__linux__)
    ::prctl(PR_SET_NAME, "hangar-guard");
#endif
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != ends[0]) ::close(fd);
    }
    SetEveryDisposition(true);
    char byte;
    while (::read(ends[0], &byte, 1) < 0 && errno == EINTR) {
    }
    if (::kill(-group, SIGTERM) == 0) {
        ::kill(-group, SIGCONT);
        const timespec pause{0, 20 * 1000000L};
        for (long waited = 0; waited < EndingGraceMs && ::kill(-group, 0) == 0; waited += 20) ::nanosleep(&pause, nullptr);
        ::kill(-group, SIGKILL);
    }
    ::_exit(0);
}

// The run's end for the guard: the line closed (the game's tree has ended by now)
// and the guard reaped.
void EndGuard(pid_t guard, int line) {
    if (guard < 0) return;
    ::close(line);
    while (::waitpid(guard, nullptr, 0) < 0 && errno == EINTR) {
    }
}

// In the child, between fork and execve: only async-signal-safe calls. Never returns.
[[noreturn]] void BecomeChild(const ChildRun& run, pid_t parent, int input, int output, int report) {
#if defined(__linux__)
    // Killed when this program ends without passing a signal on (SIGKILL); a parent
    // that ended before the request took hold is seen as a changed parent.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != parent) ::_exit(127);
#else
    (void)parent;
#endif
    // A process group of its own, so that the run's end reaches whatever the game
    // starts (a wrapper's game, a helper in the background) as one; a child on the
    // terminal takes the terminal's foreground, as a shell gives it to a job (SIGTTOU
    // is held while this program is still the foreground's owner).
    ::setpgid(0, 0);
    if (run.Foreground) {
        sigset_t ttou;
        sigemptyset(&ttou);
        sigaddset(&ttou, SIGTTOU);
        ::sigprocmask(SIG_BLOCK, &ttou, nullptr);
        ::tcsetpgrp(0, ::getpid());
    }
    SetEveryDisposition(false);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (input >= 0 && ::dup2(input, 0) < 0) ::_exit(127);
    if (output >= 0 && (::dup2(output, 1) < 0 || ::dup2(output, 2) < 0)) ::_exit(127);
    if (run.Logged != nullptr) ::fcntl(run.Logged->Log, F_SETFD, 0);  // kept open: the child holds the log's lock
    ::execve(run.Path, run.Argv, environ);
    int error = errno;
    ssize_t ignored = ::write(report, &error, sizeof(error));
    (void)ignored;
    ::_exit(127);
}

// Starts the child; 0 (child set) or the errno of the failed start, which the child
// reports through a pipe that its execve closes.
int StartChild(const ChildRun& run, int input, int output, pid_t& child) {
    int pipe[2];  // the child's report of a failed execve
    if (::pipe2(pipe, O_CLOEXEC) != 0) return errno;
    const pid_t parent = ::getpid();
    child = ::fork();
    if (child < 0) {
        int error = errno;
        ::close(pipe[0]);
        ::close(pipe[1]);
        return error;
    }
    if (child == 0) {
        ::close(pipe[0]);
        BecomeChild(run, parent, input, output, pipe[1]);
    }
    // Here too, so that the group exists whichever of the two runs first.
    ::setpgid(child, child);
    if (run.Foreground) GiveTerminalTo(child);
    ::close(pipe[1]);
    int error = 0;
    ssize_t got;
    do {
        got = ::read(pipe[0], &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    ::close(pipe[0]);
    if (got == static_cast<ssize_t>(sizeof(error))) {
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        child = -1;
        return error != 0 ? error : ENOEXEC;
    }
    return 0;
}

bool IsEndingSignal(int signal) {
    for (int ending : EndingSignals) {
        if (signal == ending) return true;
    }
    return false;
}

// Waits for the child, copying its output (master >= 0) into the log meanwhile. An
// ending signal is passed on to the child's process group at once; a child that has
// not ended EndingGraceMs later is killed. A child on the terminal that a key
// stopped (Ctrl-Z) stops this program too, as the shell's job, and goes on with it.
// Once the child has ended, so does every process it started (EndGameTree).
void WaitForChild(ChildRun& run, pid_t child, int master, const sigset_t& held, pid_t guard) {
    long killAt = 0;
    for (;;) {
        if (master >= 0) {
            pollfd output{master, POLLIN, 0};
            if (::poll(&output, 1, WaitSliceMs) > 0 && !CopyOutput(master, *run.Logged)) {
                ::close(master);
                master = -1;
            }
        }
        const timespec slice{0, master >= 0 ? 0 : WaitSliceMs * 1000000L};
        siginfo_t info;
        int signal = ::sigtimedwait(&held, &info, &slice);
        if (signal > 0 && IsEndingSignal(signal) && run.EndingSignal == 0) {
            run.EndingSignal = signal;
            ::kill(-child, signal);
            ::kill(child, signal);
            killAt = NowMs() + EndingGraceMs;
        }
        int status = 0;
        pid_t ended = ::waitpid(child, &status, WNOHANG | WUNTRACED);
        if (ended == child && WIFSTOPPED(status)) {
            if (run.Foreground) {
                FollowStoppedChild(child);
            } else if ((WSTOPSIG(status) == SIGTTIN || WSTOPSIG(status) == SIGTTOU) && ::isatty(0) == 1 &&
                       ::tcgetpgrp(0) == ::getpgrp()) {
                // A logged child that reaches for the terminal (a wrapper's stty, a
                // port's own terminal set-up) was stopped as a background job is: it
                // gets the terminal's foreground, as a shell's "fg" gives it, and goes
                // on; the terminal comes back at the run's end.
                run.Foreground = true;
                GiveTerminalTo(child);
                ::kill(-child, SIGCONT);
            }
            continue;
        }
        if (ended == child || (ended < 0 && errno == ECHILD)) {
            run.WaitStatus = ended == child ? status : 0;  // ECHILD: reaped already (SIGCHLD ignored)
            break;
        }
        if (killAt != 0 && NowMs() >= killAt) {
            ::kill(child, SIGKILL);
            killAt = 0;
        }
    }
    EndGameTree(child, guard);
    if (run.Foreground) GiveTerminalTo(::getpgrp());
    if (master >= 0) {
        CopyOutput(master, *run.Logged);
        ::close(master);
    }
    // An ending signal that came with the child's end is taken too, so that the
    // caller cleans up before this program ends by it.
    const timespec none{0, 0};
    siginfo_t info;
    for (int signal; (signal = ::sigtimedwait(&held, &info, &none)) > 0;) {
        if (IsEndingSignal(signal) && run.EndingSignal == 0) run.EndingSignal = signal;
    }
}

}  // namespace

// ---- The program's file on PATH --------------------------------------------------------

bool IsExecutableFile(const char* path) {
    struct stat info;
    return ::stat(path, &info) == 0 && S_ISREG(info.st_mode) && ::access(path, X_OK) == 0;
}

bool FindOnPath(std::string_view name, char* path, std::size_t capacity) {
    if (name.empty() || name.find('/') != std::string_view::npos) return false;
    const char* variable = std::getenv("PATH");
    std::string_view search = variable != nullptr ? std::string_view(variable) : std::string_view();
    while (!search.empty()) {
        std::size_t colon = search.find(':');
        std::string_view dir = search.substr(0, colon);
        search = colon == std::string_view::npos ? std::string_view() : search.substr(colon + 1);
        if (dir.empty() || dir[0] != '/' || dir.size() + 1 + name.size() + 1 > capacity) continue;
        std::memcpy(path, dir.data(), dir.size());
        path[dir.size()] = '/';
        std::memcpy(path + dir.size() + 1, name.data(), name.size());
        path[dir.size() + 1 + name.size()] = '\0';
        if (IsExecutableFile(path)) return true;
    }
    return false;
}

// ---- The child -------------------------------------------------------------------------

namespace {

// Runs the child and waits for its end. Returns 0 when it started, else the errno of
// the failed start. After an EndingSignal the caller cleans up and calls EndBySignal.
int RunChildProcess(ChildRun& run) {
    run.WaitStatus = 0;
    run.EndingSignal = 0;
    int input = -1;
    int master = -1;
    int slave = -1;
    if (run.Logged != nullptr) {
        input = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
        if (input < 0) return errno;
        if (!OpenOutputTerminal(master, slave)) {
            int error = errno;
            ::close(input);
            return error;
        }
    }
    // The screen as it stands goes to the terminal, which then gets its start modes
    // back for the child (and keys typed at the child end only the child). A logged
    // child reads no keys: the terminal then echoes none onto the run screen.
    PresentScreen();
    SuspendTerminal();
    termios startModes{};
    const bool quiet = run.Logged != nullptr && ::isatty(0) == 1 && ::tcgetattr(0, &startModes) == 0;
    if (quiet) {
        termios noEcho = startModes;
        noEcho.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
        ::tcsetattr(0, TCSANOW, &noEcho);
    }

    sigset_t held;
    sigemptyset(&held);
    for (int signal : EndingSignals) sigaddset(&held, signal);
    sigaddset(&held, SIGCHLD);
    sigset_t before;
    ::sigprocmask(SIG_BLOCK, &held, &before);

    // Whatever the child starts stays below this program (the subreaper takes in
    // those whose parent ended), so that the run's end finds them all.
#if defined(__linux__)
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
#endif
    run.Foreground = run.Logged == nullptr && ::isatty(0) == 1 && ::tcgetpgrp(0) == ::getpgrp();
    pid_t child = -1;
    int error = StartChild(run, input, slave, child);
    if (slave >= 0) ::close(slave);
    if (input >= 0) ::close(input);
    if (error == 0) {
        int guardLine = -1;
        const pid_t guard = StartGuard(child, guardLine);
        WaitForChild(run, child, master, held, guard);
        EndGuard(guard, guardLine);
    } else if (master >= 0) {
        ::close(master);
    }
    if (error != 0 && run.Foreground) GiveTerminalTo(::getpgrp());
    ::sigprocmask(SIG_SETMASK, &before, nullptr);

    if (quiet) {
        ::tcflush(0, TCIFLUSH);  // what was typed at the run screen
        ::tcsetattr(0, TCSANOW, &startModes);
    }
    ResumeTerminal();
    return error;
}

// Ends this program by the signal as it would have ended without a child (the
// terminal given back); nothing when signal is 0.
void EndBySignal(int signal) {
    if (signal == 0) return;
    // The terminal back as at every end by a signal, then the signal's default action.
    TerminalRestore();
    std::fflush(stdout);
    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(signal, &action, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(signal);
    ExitProgram(128 + signal);
}

}  // namespace

int RunChild(const char* path, char* const argv[], int& waitStatus) {
    ChildRun run{path, argv, nullptr, false, 0, 0};
    const int error = RunChildProcess(run);
    waitStatus = run.WaitStatus;
    EndBySignal(run.EndingSignal);
    return error;
}

// ---- The run's private directory ------------------------------------------------------

bool IsSafeBaseDirectory(const struct stat& info) {
    if (!S_ISDIR(info.st_mode)) return false;
    if (info.st_uid != ::geteuid() && info.st_uid != 0) return false;
    return (info.st_mode & (S_IWGRP | S_IWOTH)) == 0 || (info.st_mode & S_ISVTX) != 0;
}

int ChooseRunBase(std::size_t maxLength, char* base, std::size_t capacity, const char* fallback) {
    const char* tmpdir = std::getenv("TMPDIR");
    bool named = tmpdir != nullptr && tmpdir[0] == '/' && std::strlen(tmpdir) <= maxLength &&
                 std::strlen(tmpdir) < capacity;
    for (const char* c = tmpdir; named && *c; ++c) {
        named = IsLetterOrDigit(*c) || std::strchr("/._-+", *c) != nullptr;
    }
    struct stat info;
    if (named) {
        std::memcpy(base, tmpdir, std::strlen(tmpdir) + 1);
        if (::stat(tmpdir, &info) != 0) return errno;
        if (!S_ISDIR(info.st_mode)) return ENOTDIR;
        if (IsSafeBaseDirectory(info)) return 0;
    }
    TextBuffer safe = MakeBuffer(base, capacity);
    Append(safe, fallback);
    if (::stat(base, &info) != 0) return errno;
    return IsSafeBaseDirectory(info) ? 0 : EPERM;
}

namespace {

// Makes BASE/PREFIXxxxxxx with mkdtemp, opens it, and checks it is this user's own
// private directory. Returns its descriptor (path filled), or -1 with errno.
int MakeRunDirectory(const char* base, std::string_view prefix, char* path, std::size_t capacity) {
    TextBuffer name = MakeBuffer(path, capacity);
    Append(name, base);
    Append(name, "/");
    Append(name, prefix);
    Append(name, "XXXXXX");
    if (name.Length + 1 >= capacity) {
        errno = ENAMETOOLONG;
        return -1;
    }
    if (::mkdtemp(path) == nullptr) return -1;
    int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (dir >= 0 && (::fstat(dir, &info) != 0 || info.st_uid != ::geteuid() || (info.st_mode & 077) != 0)) {
        // Not the directory mkdtemp made: it was swapped before the open.
        ::close(dir);
        errno = EPERM;
        return -1;
    }
    if (dir < 0) {
        int error = errno;
        ::rmdir(path);
        errno = error;
    }
    return dir;
}

DIR* ListingOfDescriptor(int descriptor) {
    if (descriptor < 0) return nullptr;
    DIR* listing = ::fdopendir(descriptor);
    if (listing == nullptr) ::close(descriptor);
    return listing;
}

}  // namespace

DIR* OpenListing(const char* path) { return ListingOfDescriptor(::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC)); }

DIR* OpenListing(int dir) { return ListingOfDescriptor(::fcntl(dir, F_DUPFD_CLOEXEC, 0)); }

namespace {

void RemoveContents(int dir, std::string_view keep, int depth) {
    DIR* listing = OpenListing(dir);
    if (listing == nullptr) return;
    // Entries removed while the listing is read may let it skip some: read again
    // until a pass removes nothing.
    for (bool removed = true; removed;) {
        removed = false;
        ::rewinddir(listing);
        while (const dirent* entry = ::readdir(listing)) {
            std::string_view name = entry->d_name;
            if (name == "." || name == ".." || name == keep) continue;
            if (::unlinkat(dir, entry->d_name, 0) == 0) {
                removed = true;
                continue;
            }
            if (depth <= 0) continue;
            int sub = ::openat(dir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0) continue;
            RemoveContents(sub, {}, depth - 1);
            ::close(sub);
            if (::unlinkat(dir, entry->d_name, AT_REMOVEDIR) == 0) removed = true;
        }
    }
    ::closedir(listing);
}

bool StartsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// The sound system's complaints, and the program's own start-up lines (skipped):
// never the cause.
bool IsNoiseLine(std::string_view line, std::span<const std::string_view> skipped) {
    static constexpr std::string_view SoundNoise[] = {
        "ALSA", "MIDI:", "SDL_Init", "pulseaudio", "jack server", "JackShm", "Cannot connect to server",
    };
    for (std::string_view start : SoundNoise) {
        if (StartsWith(line, start)) return true;
    }
    for (std::string_view start : skipped) {
        if (StartsWith(line, start)) return true;
    }
    return false;
}

// The log's meaningful line that ends before end (the text in tail), trimmed, and
// end moved to its start; empty when there is none.
std::string_view PreviousMeaningfulLine(const char* tail, std::size_t& end,
                                        std::span<const std::string_view> skipped) {
    while (end > 0) {
        std::size_t lineEnd = end;
        while (lineEnd > 0 && (tail[lineEnd - 1] == '\n' || tail[lineEnd - 1] == '\r')) --lineEnd;
        std::size_t start = lineEnd;
        while (start > 0 && tail[start - 1] != '\n' && tail[start - 1] != '\r') --start;
        end = start;
        std::size_t last = lineEnd;
        while (last > start && (tail[last - 1] == ' ' || tail[last - 1] == '\t')) --last;
        std::size_t first = start;
        while (first < last && (tail[first] == ' ' || tail[first] == '\t')) ++first;
        std::string_view line(tail + first, last - first);
        if (!line.empty() && !IsNoiseLine(line, skipped)) return line;
    }
    return {};
}

// A left log is removed by a later run once it is this old (seconds since its run
// ended: FinishLoggedRun sets the directory's time), so that the report of a run
// just failed keeps naming a log that is there.
constexpr long StaleSeconds = 10 * 60;

// True when the directory open at descriptor holds no entry but the named ones.
bool HoldsOnly(int dir, std::initializer_list<std::string_view> names) {
    DIR* listing = OpenListing(dir);
    if (listing == nullptr) return false;
    bool only = true;
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        bool known = name == "." || name == "..";
        for (std::string_view allowed : names) known = known || name == allowed;
        only = only && known;
    }
    ::closedir(listing);
    return only;
}

// PREFIX and the six letters or digits of mkdtemp.
bool IsRunDirectoryName(std::string_view name, std::string_view prefix) {
    if (name.size() != prefix.size() + 6 || name.substr(0, prefix.size()) != prefix) return false;
    for (char c : name.substr(prefix.size())) {
        if (!IsLetterOrDigit(c)) return false;
    }
    return true;
}

void RemoveDirectoryContents(int dir, std::string_view keep) { RemoveContents(dir, keep, RemoveDepth); }

// Removes the directories that earlier runs in base left (BASE/PREFIXxxxxxx): the
// log of a failed run, and all of a run whose program was ended while its child
// ran. A directory is taken only when nothing holds its log's lock: neither a run
// nor a child left running uses it. Only this user's private directories (not
// links, no access for others) left alone for ten minutes, holding the log and
// nothing at the top but the named entries, are taken; they are removed without
// following a link.
void RemoveStaleRunDirectories(const char* base, std::string_view prefix, std::string_view logName,
                               std::initializer_list<std::string_view> entries) {
    char log[256];
    TextBuffer logText = MakeBuffer(log, sizeof(log));
    Append(logText, logName);
    DIR* listing = OpenListing(base);
    if (listing == nullptr) return;
    const int baseDir = ::dirfd(listing);
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsRunDirectoryName(entry->d_name, prefix)) continue;
        int dir = ::openat(baseDir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) continue;
        struct stat info;
        bool take = ::fstat(dir, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 &&
                    now - info.st_mtime >= StaleSeconds;
        int logDescriptor = take ? ::openat(dir, log, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
        take = logDescriptor >= 0 && ::fstat(logDescriptor, &info) == 0 && S_ISREG(info.st_mode) &&
               info.st_uid == ::geteuid() && ::flock(logDescriptor, LOCK_EX | LOCK_NB) == 0 && HoldsOnly(dir, entries);
        if (take) {
            RemoveDirectoryContents(dir, {});
            ::unlinkat(baseDir, entry->d_name, AT_REMOVEDIR);
        }
        if (logDescriptor >= 0) ::close(logDescriptor);
        ::close(dir);
    }
    ::closedir(listing);
}

// The name of a signal for a report ("SIGKILL"), or its number.
void SignalName(int signal, char* out, std::size_t capacity) {
    struct Named {
        int Signal;
        const char* Name;
    };
    static constexpr Named Names[] = {
        {SIGHUP, "SIGHUP"},   {SIGINT, "SIGINT"},   {SIGQUIT, "SIGQUIT"}, {SIGILL, "SIGILL"},
        {SIGABRT, "SIGABRT"}, {SIGFPE, "SIGFPE"},   {SIGKILL, "SIGKILL"}, {SIGSEGV, "SIGSEGV"},
        {SIGPIPE, "SIGPIPE"}, {SIGALRM, "SIGALRM"}, {SIGTERM, "SIGTERM"}, {SIGBUS, "SIGBUS"},
        {SIGUSR1, "SIGUSR1"}, {SIGUSR2, "SIGUSR2"},
    };
    for (const Named& named : Names) {
        if (named.Signal == signal) {
            TextBuffer text = MakeBuffer(out, capacity);
            Append(text, named.Name);
            return;
        }
    }
    TextBuffer text = MakeBuffer(out, capacity);
    Append(text, "signal ");
    AppendDecimal(text, signal);
}

// Sets LastRunReport for a run directory that cannot be made or filled (errno),
// naming where: the temporary directory is the cause.
void ReportRunDirectoryFault(std::string_view where, int error) {
    char line[sizeof(RunReport{}.Lines[0])];  // a long TMPDIR and the reason: past 79, wrapped
    TextBuffer out = MakeBuffer(line, sizeof(line));
    Append(out, "Temporary directory ");
    AppendShown(out, where);
    Append(out, ": ");
    Append(out, std::strerror(error));
    SetRunReport(false, line);
}

// Closes the run's directory and removes it whole.
void RemoveRunDirectory(LoggedRun& run) {
    RemoveDirectoryContents(run.Dir, {});
    ::close(run.Dir);
    ::rmdir(run.Path);
}

}  // namespace

// ---- The logged run -------------------------------------------------------------------

int OpenLoggedRun(LoggedRun& run, std::string_view prefix, std::string_view logName, std::size_t baseLimit,
                  std::initializer_list<std::string_view> entries) {
    run.Path[0] = '\0';
    run.Dir = -1;
    run.Log = -1;
    run.LiveRow = 0;
    run.WaitStatus = 0;
    run.EndingSignal = 0;
    run.LogError = 0;
    run.OutputBytes = 0;
    run.TailLength = 0;
    TextBuffer log = MakeBuffer(run.LogName, sizeof(run.LogName));
    Append(log, logName);
    if (int error = ChooseRunBase(baseLimit, run.Base, sizeof(run.Base))) {
        if (error == EPERM) {
            SetRunReport(true, UnsafeTempDirLine);
            return EINVAL;
        }
        ReportRunDirectoryFault(run.Base, error);
        return error;
    }
    RemoveStaleRunDirectories(run.Base, prefix, logName, entries);
    run.Dir = MakeRunDirectory(run.Base, prefix, run.Path, sizeof(run.Path));
    if (run.Dir < 0) {
        const int error = errno;
        ReportRunDirectoryFault(run.Base, error);
        return error;
    }
    // The log, locked until the run and its child have ended (RemoveStaleRunDirectories).
    run.Log = ::openat(run.Dir, run.LogName, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = run.Log >= 0 ? 0 : errno;
    if (error == 0 && ::flock(run.Log, LOCK_EX) != 0) error = errno;
    return error != 0 ? AbandonLoggedRun(run, error) : 0;
}

int AbandonLoggedRun(LoggedRun& run, int error) {
    ReportRunDirectoryFault(run.Base, error);
    if (run.Log >= 0) ::close(run.Log);
    run.Log = -1;
    RemoveRunDirectory(run);
    return error;
}

int RunLoggedChild(LoggedRun& run, const char* path, char* const argv[]) {
    ChildRun child{path, argv, &run, false, 0, 0};
    const int error = RunChildProcess(child);
    EndLog(run);
    ::close(run.Log);
    run.Log = -1;
    run.WaitStatus = child.WaitStatus;
    run.EndingSignal = child.EndingSignal;
    return error;
}

void FinishLoggedRun(LoggedRun& run, std::string_view who, std::string_view cause) {
    if (cause.empty()) {
        RemoveRunDirectory(run);
    } else {
        char where[sizeof(RunReport{}.Lines[0])];
        TextBuffer place = MakeBuffer(where, sizeof(where));
        Append(place, who);
        Append(place, "'s log: ");
        Append(place, run.Path);
        Append(place, "/");
        Append(place, run.LogName);
        char unwritten[sizeof(RunReport{}.Lines[0])];  // a name of 40 and the reason: past 79
        TextBuffer fault = MakeBuffer(unwritten, sizeof(unwritten));
        if (run.LogError != 0) {
            Append(fault, who);
            Append(fault, ": the log could not be written: ");
            Append(fault, std::strerror(run.LogError));
        }
        SetRunReport(false, cause, std::string_view(unwritten, fault.Length), where);
        // A failed run keeps its log, which the report names; everything else goes.
        RemoveDirectoryContents(run.Dir, run.LogName);
        // The log's ten minutes count from the run's end, not its start: the
        // directory's time, which the stale test reads, is set to now.
        ::futimens(run.Dir, nullptr);
        ::close(run.Dir);
    }
    EndBySignal(run.EndingSignal);
}

void AppendEndedBySignal(TextBuffer& cause, std::string_view who, int signal) {
    char name[24];
    SignalName(signal, name, sizeof(name));
    Append(cause, who);
    Append(cause, " was ended by a signal (");
    Append(cause, name);
    Append(cause, ").");
}

void AppendEndedWithStatus(TextBuffer& cause, std::string_view who, int status) {
    Append(cause, who);
    Append(cause, " ended with status ");
    AppendDecimal(cause, status);
}

namespace {

// True when a line names a failure: "unable", "failed", "failure", "error" or "could
// not", case ignored.
bool NamesAFailure(std::string_view line) {
    static constexpr std::string_view Words[] = {"UNABLE", "FAILED", "FAILURE", "ERROR", "COULD NOT"};
    for (std::string_view word : Words) {
        for (std::size_t at = 0; at + word.size() <= line.size(); ++at) {
            if (SameIgnoringCase(line.substr(at, word.size()), word)) return true;
        }
    }
    return false;
}

}  // namespace

void LastMeaningfulLogLine(const LoggedRun& run, std::span<const std::string_view> skipped, char* out,
                           std::size_t capacity) {
    out[0] = '\0';
    // From the end: the last meaningful line, and the last that names a failure (a
    // port's last words are often its shutdown, after the line that says why).
    std::size_t end = run.TailLength;
    const std::string_view last = PreviousMeaningfulLine(run.Tail, end, skipped);
    std::string_view lastBefore;  // the meaningful line before last
    std::string_view later;       // the one after line
    std::string_view line = last;
    for (bool first = true; !line.empty() && !NamesAFailure(line); first = false) {
        later = line;
        line = PreviousMeaningfulLine(run.Tail, end, skipped);
        if (first) lastBefore = line;
    }
    std::string_view chosen = last;
    std::string_view next;
    std::string_view before = lastBefore;
    if (!line.empty()) {
        chosen = line;
        next = later;
        before = PreviousMeaningfulLine(run.Tail, end, skipped);
    }
    // A line that ends in ":" is joined to the one it introduces ("Failed to connect
    // to 127.0.0.1:2399:" before "No response from server").
    if (chosen.empty()) return;
    TextBuffer text = MakeBuffer(out, capacity);
    if (chosen.back() == ':' && !next.empty()) {
        AppendShown(text, chosen);
        Append(text, " ");
        AppendShown(text, next);
        return;
    }
    if (!before.empty() && before.back() == ':') {
        AppendShown(text, before);
        Append(text, " ");
    }
    AppendShown(text, chosen);
}

}  // namespace platform
