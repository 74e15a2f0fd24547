// SPDX-License-Identifier: GPL-2.0-or-later
// Program run: the DOS EXEC service, the logged run of a native game and the run at a
// program's end. Every child is started directly from its file (childrun.cpp), never
// through a shell and never searched on PATH.
#include "programrun.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/wait.h>

#include "console.h"
#include "environment.h"
#include "files/filefaults.h"
#include "files/filenames.h"
#include "run/childrun.h"
#include "run/dosrun.h"
#include "run/programfile.h"
#include "runreport.h"
#include "text.h"

namespace platform {
namespace {

// 126 characters hold at most 63 arguments; argv[0] and the terminator come on top.
constexpr int MaxArguments = 64;

}  // namespace

int SplitCommandTail(std::string_view tail, std::string_view* args, int maxArgs) {
    int count = 0;
    std::size_t i = 0;
    const auto separates = [](char c) { return c == ' ' || c == '\t'; };
    while (i < tail.size() && count < maxArgs) {
        while (i < tail.size() && separates(tail[i])) ++i;
        std::size_t start = i;
        while (i < tail.size() && !separates(tail[i])) ++i;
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
    ProgramLook look;
    LookAtProgram(path, name, look);
    if (IsDosProgram(look)) return RunDosProgram(look, path, name, commandTail, serial);
    if (int refused = NativeStartError(path, look)) return refused;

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

    int status = 0;
    return RunChild(path, argv, status);
}

// ---- A logged run ------------------------------------------------------------------------

namespace {

// The directory name of a logged run: "hangar-game-" and the six characters of mkdtemp.
constexpr std::string_view GameDirPrefix = "hangar-game-";
// The longest TMPDIR a game's run directory goes under; the report's log line, which
// the run screen wraps, holds it whole.
constexpr std::size_t GameBaseLimit = 160;

}  // namespace

int RunLoggedProgram(const char* path, char* const argv[], std::string_view logName, std::string_view who,
                     int liveRow) {
    ClearRunReport();
    if (int fault = TakeFileFault(FileOperation::Run)) return fault;
    LoggedRun run;
    if (int error = OpenLoggedRun(run, GameDirPrefix, logName, GameBaseLimit, {logName})) return error;
    run.LiveRow = liveRow;
    const int error = RunLoggedChild(run, path, argv);
    const int status = run.WaitStatus;
    const std::string_view shortWho = who.substr(0, 40);
    char line[80];
    TextBuffer cause = MakeBuffer(line, sizeof(line));
    if (error == 0 && run.EndingSignal == 0 && !(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        char last[80];
        LastMeaningfulLogLine(run, {}, last, sizeof(last));
        if (WIFSIGNALED(status)) {
            AppendEndedBySignal(cause, shortWho, WTERMSIG(status));
        } else if (last[0] != '\0') {
            Append(cause, last);
        } else {
            AppendEndedWithStatus(cause, shortWho, WEXITSTATUS(status));
            Append(cause, ".");
        }
    }
    FinishLoggedRun(run, shortWho, std::string_view(line, cause.Length));
    return error;
}

// ---- A link's address -----------------------------------------------------------------

long TcpPort(std::string_view text) {
    if (text.empty() || text.size() > 5) return -1;
    long value = 0;
    for (char c : text) {
        if (!IsDigit(c)) return -1;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535 ? value : -1;
}

bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > HostNameLimit) return false;
    int parts = 0;
    bool allNumbers = true;
    bool zeroPadded = false;
    bool lastAllDigits = false;
    std::size_t start = 0;
    while (start <= host.size()) {
        std::size_t dot = host.find('.', start);
        std::string_view label = host.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        bool digits = true;
        for (char c : label) {
            if (!IsLetterOrDigit(c) && c != '-') return false;
            digits = digits && IsDigit(c);
        }
        // A part with a leading zero ("010") the resolver reads as octal: refused,
        // so that 127.000.000.010 never goes to 127.0.0.8.
        allNumbers = allNumbers && digits && label.size() <= 3 && (label.size() < 3 || label <= "255");
        zeroPadded = zeroPadded || (digits && label.size() > 1 && label.front() == '0');
        lastAllDigits = digits;
        ++parts;
        if (dot == std::string_view::npos) break;
        start = dot + 1;
    }
    if (allNumbers) return parts == 4 && !zeroPadded;
    return !lastAllDigits;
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

namespace {

// The index of argument among HANGAR_GAME's own (case ignored), 0 when it is none.
int OwnArgumentIndex(const GameCommand& command, std::string_view argument) {
    for (int i = 1; i < command.OwnCount; ++i) {
        if (SameIgnoringCase(command.Arguments[i], argument)) return i;
    }
    return 0;
}

}  // namespace

bool HasGameArgument(const GameCommand& command, std::string_view argument) {
    return OwnArgumentIndex(command, argument) != 0;
}

int GameArgumentListEnd(const GameCommand& command, std::string_view argument) {
    const int at = OwnArgumentIndex(command, argument);
    if (at == 0) return 0;
    int end = at + 1;
    while (end < command.OwnCount && command.Arguments[end][0] != '-') ++end;
    return end;
}

bool InsertGameArgument(GameCommand& command, int at, std::string_view argument) {
    if (at < 1 || at > command.ArgumentCount || !AddGameArgument(command, argument)) return false;
    char* inserted = command.Arguments[command.ArgumentCount - 1];
    for (int i = command.ArgumentCount - 1; i > at; --i) command.Arguments[i] = command.Arguments[i - 1];
    command.Arguments[at] = inserted;
    if (at <= command.OwnCount) ++command.OwnCount;
    return true;
}

const char* SignalText(int signal) { return ::strsignal(signal); }

int RunProgramAtEnd(const char* path, char* const argv[], ChildEnd& end) {
    end = ChildEnd{0, 0};
    EndScreen();
    if (int fault = TakeFileFault(FileOperation::Run)) return fault;
    ProgramLook look;
    LookAtProgram(path, {}, look);
    if (int refused = NativeStartError(path, look)) return refused;
    // The terminal has been given back for good: the run hands nothing over and
    // takes nothing back (termchild.h).
    int status = 0;
    if (const int error = RunChild(path, argv, status)) return error;
    if (WIFSIGNALED(status)) end.Signal = WTERMSIG(status);
    else if (WIFEXITED(status)) end.ExitStatus = WEXITSTATUS(status);
    return 0;
}

}  // namespace platform
