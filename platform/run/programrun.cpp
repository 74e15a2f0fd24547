// Program run: the DOS EXEC service, the logged run of a native game and the run at a
// program's end. Every child is started directly from its file (childrun.cpp), never
// through a shell and never searched on PATH.
#include "programrun.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include "run/childrun.h"
#include "console.h"
#include "dosrun.h"
#include "files/filefaults.h"
#include "files/filenames.h"
#include "runreport.h"
#include "text.h"

namespace platform {
namespace {

// 126 characters hold at most 63 arguments; argv[0] and the terminator come on top.
constexpr int MaxArguments = 64;

// How much of a file's start is read to tell whether it is a program (the kernel
// reads as much for a "#!" line).
constexpr std::size_t HeadSize = 256;

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

// The interpreter of a "#!" line must exist and be executable; otherwise the start
// fails with its code here, before any child exists.
int CheckInterpreter(const char* head, std::size_t size) {
    std::size_t i = 2;
    while (i < size && IsBlankOrTab(head[i])) ++i;
    std::size_t start = i;
    while (i < size && !IsBlankOrTab(head[i]) && head[i] != '\n' && head[i] != '\0') ++i;
    if (i == start) return ENOEXEC;
    char interpreter[PathCapacity];
    if (int error = NamePath(std::string_view(head + start, i - start), interpreter)) return error;
    struct stat info;
    if (::stat(interpreter, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EACCES;
    if (::access(interpreter, X_OK) != 0) return errno;
    return 0;
}

// Decides up front whether the file at path may be started: 0, or the code of the
// failed start. A file that is neither an executable image of this system nor a
// "#!" script is ENOEXEC (8), so that no libc ever hands it to /bin/sh.
int CheckProgramFile(const char* path) {
    struct stat info;
    if (::stat(path, &info) != 0) return errno;
    if (!S_ISREG(info.st_mode)) return EACCES;  // directories and devices do not run
    if (::access(path, X_OK) != 0) return errno;

    int descriptor = ::open(path, O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        // Execute-only: only the system can look inside. Its exec refuses a file that
        // is no program with ENOEXEC, and a shell could not read such a file either.
        return errno == EACCES ? 0 : errno;
    }
    char head[HeadSize];
    std::size_t got = 0;
    while (got < sizeof(head)) {
        ssize_t n = ::read(descriptor, head + got, sizeof(head) - got);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(descriptor);
            return error;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    ::close(descriptor);

    switch (ClassifyProgramHead(reinterpret_cast<const unsigned char*>(head), got)) {
    case ProgramHead::Image: return 0;
    case ProgramHead::Script: return CheckInterpreter(head, got);
    case ProgramHead::Other: break;
    }
    return ENOEXEC;
}

}  // namespace

int SplitCommandTail(std::string_view tail, std::string_view* args, int maxArgs) {
    int count = 0;
    std::size_t i = 0;
    while (i < tail.size() && count < maxArgs) {
        while (i < tail.size() && tail[i] == ' ') ++i;
        std::size_t start = i;
        while (i < tail.size() && tail[i] != ' ') ++i;
        if (i > start) args[count++] = tail.substr(start, i - start);
    }
    return count;
}

int RunProgram(std::string_view name, std::string_view commandTail, const DosSerialLine* serial) {
    ClearRunReport();
    if (int fault = TakeFileFault(FileOperation::Run)) return fault;
    // The name is resolved in the current directory when it has no directory part;
    // execve takes the path as it is and never searches PATH.
    char path[PathCapacity];
    if (int resolved = ResolveFileName(name, path)) return resolved;
    if (std::strchr(path, '/') == nullptr) {
        // "./" in front, so that a name beginning with "-" is never taken as an
        // option by a script's interpreter.
        std::size_t length = std::strlen(path);
        if (length + 2 >= sizeof(path)) return ENAMETOOLONG;
        std::memmove(path + 2, path, length + 1);
        path[0] = '.';
        path[1] = '/';
    }
    // A DOS program runs in DOSBox; everything else runs here or not at all.
    if (IsDosProgram(path, name)) return RunDosProgram(path, name, commandTail, serial);
    if (int refused = CheckProgramFile(path)) return refused;

    // argv: the name as given, then the tail's first 126 characters split at blanks.
    char argumentText[PathCapacity + TailLimit + MaxArguments + 1];
    char* argv[MaxArguments + 2];
    std::memcpy(argumentText, name.data(), name.size());
    argumentText[name.size()] = '\0';
    argv[0] = argumentText;
    std::size_t used = name.size() + 1;
    std::string_view tail = CutTail(commandTail);
    std::string_view pieces[MaxArguments];
    int count = SplitCommandTail(tail, pieces, MaxArguments);
    for (int i = 0; i < count; ++i) {
        argv[i + 1] = argumentText + used;
        std::memcpy(argumentText + used, pieces[i].data(), pieces[i].size());
        used += pieces[i].size();
        argumentText[used++] = '\0';
    }
    argv[count + 1] = nullptr;

    ChildRun run{path, argv, -1, 0, 0};
    int error = RunChild(run);
    EndBySignal(run.EndingSignal);
    return error;
}

// ---- A logged run ------------------------------------------------------------------------

namespace {

// The directory name of a logged run: "hangar-game-" and the six characters of mkdtemp.
constexpr std::string_view GameDirPrefix = "hangar-game-";

}  // namespace

int RunLoggedProgram(const char* path, char* const argv[], std::string_view logName, std::string_view who) {
    ClearRunReport();
    if (int fault = TakeFileFault(FileOperation::Run)) return fault;
    char log[256];
    TextBuffer logText = MakeBuffer(log, sizeof(log));
    Append(logText, logName);
    char base[PathCapacity];
    if (int error = ChooseRunBase(40, base, sizeof(base))) {
        if (error == EPERM) {
            SetRunReport(true, UnsafeTempDirLine);
            return EINVAL;
        }
        ReportRunDirectoryFault(base, error);
        return error;
    }
    RemoveStaleRunDirectories(base, GameDirPrefix, logName, {logName});
    char dirPath[PathCapacity];
    int dir = MakeRunDirectory(base, GameDirPrefix, dirPath, sizeof(dirPath));
    int error = dir >= 0 ? 0 : errno;
    // The log, locked until the run and its child have ended (RemoveStaleRunDirectories).
    int logDescriptor = dir >= 0 ? ::openat(dir, log, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600) : -1;
    if (error == 0 && logDescriptor < 0) error = errno;
    if (error == 0 && ::flock(logDescriptor, LOCK_EX) != 0) error = errno;
    if (error != 0) {
        ReportRunDirectoryFault(base, error);
        if (logDescriptor >= 0) ::close(logDescriptor);
        if (dir >= 0) {
            RemoveDirectoryContents(dir, {});
            ::close(dir);
            ::rmdir(dirPath);
        }
        return error;
    }

    ChildRun run{path, argv, logDescriptor, 0, 0};
    error = RunChild(run);
    ::close(logDescriptor);
    const int status = run.WaitStatus;
    const bool failed = error == 0 && run.EndingSignal == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    if (!failed) {
        RemoveDirectoryContents(dir, {});
        ::close(dir);
        ::rmdir(dirPath);
        EndBySignal(run.EndingSignal);
        return error;
    }
    std::string_view shortWho = who.substr(0, 40);
    char line[80];
    TextBuffer cause = MakeBuffer(line, sizeof(line));
    char last[80];
    LastMeaningfulLogLine(dir, logName, last, sizeof(last));
    if (WIFSIGNALED(status)) {
        char name[24];
        SignalName(WTERMSIG(status), name, sizeof(name));
        Append(cause, shortWho);
        Append(cause, " was ended by a signal (");
        Append(cause, name);
        Append(cause, ").");
    } else if (last[0] != '\0') {
        Append(cause, last);
    } else {
        Append(cause, shortWho);
        Append(cause, " ended with status ");
        AppendDecimal(cause, WEXITSTATUS(status));
        Append(cause, ".");
    }
    char where[80];
    TextBuffer place = MakeBuffer(where, sizeof(where));
    Append(place, shortWho);
    Append(place, "'s log: ");
    Append(place, dirPath);
    Append(place, "/");
    Append(place, log);
    SetRunReport(false, line, where);
    RemoveDirectoryContents(dir, logName);
    ::close(dir);
    return 0;
}

// ---- HANGAR_GAME ----------------------------------------------------------------------

static_assert(sizeof(GameCommand::Path) == PathCapacity);

bool AddGameArgument(GameCommand& command, std::string_view argument) {
    if (command.ArgumentCount >= GameMaxArguments || argument.find('\0') != std::string_view::npos ||
        command.TextUsed + argument.size() + 1 > sizeof command.Text)
        return false;
    char* at = command.Text + command.TextUsed;
    std::memcpy(at, argument.data(), argument.size());
    at[argument.size()] = '\0';
    command.TextUsed += argument.size() + 1;
    command.Arguments[command.ArgumentCount++] = at;
    command.Arguments[command.ArgumentCount] = nullptr;
    return true;
}

int ReadGameCommand(GameCommand& command) {
    command.Set = false;
    command.Path[0] = '\0';
    command.ArgumentCount = 0;
    command.OwnCount = 0;
    command.Arguments[0] = nullptr;
    command.TextUsed = 0;
    std::string_view words[GameMaxArguments + 1];
    const int count = SplitCommandTail(EnvironmentText(GameVariable), words, GameMaxArguments + 1);
    if (count == 0) return 0;
    command.Set = true;
    if (count > GameMaxArguments) return E2BIG;
    for (int i = 0; i < count; ++i)
        if (!AddGameArgument(command, words[i])) return E2BIG;
    command.OwnCount = count;
    const std::string_view program = words[0];
    if (program.find('/') == std::string_view::npos)
        return FindOnPath(program, command.Path, sizeof command.Path) ? 0 : ENOENT;
    if (program.size() >= sizeof command.Path) return ENAMETOOLONG;
    std::memcpy(command.Path, program.data(), program.size());
    command.Path[program.size()] = '\0';
    return 0;
}

bool HasGameArgument(const GameCommand& command, std::string_view argument) {
    for (int i = 1; i < command.OwnCount; ++i) {
        const std::string_view own = command.Arguments[i];
        if (own.size() != argument.size()) continue;
        std::size_t k = 0;
        while (k < own.size() && FoldCase(own[k]) == FoldCase(argument[k])) ++k;
        if (k == own.size()) return true;
    }
    return false;
}

const char* SignalText(int signal) { return ::strsignal(signal); }

int RunProgramAtEnd(const char* path, char* const argv[], ChildEnd& end) {
    end = ChildEnd{0, 0};
    EndScreen();
    if (int fault = TakeFileFault(FileOperation::Run)) return fault;
    if (int refused = CheckProgramFile(path)) return refused;
    // The terminal has been given back for good: the run hands nothing over and
    // takes nothing back (termchild.h).
    ChildRun run{path, argv, -1, 0, 0};
    const int error = RunChild(run);
    EndBySignal(run.EndingSignal);
    if (error != 0) return error;
    if (WIFSIGNALED(run.WaitStatus)) end.Signal = WTERMSIG(run.WaitStatus);
    else if (WIFEXITED(run.WaitStatus)) end.ExitStatus = WEXITSTATUS(run.WaitStatus);
    return 0;
}

}  // namespace platform
