// SPDX-License-Identifier: GPL-2.0-or-later
// DOS programs in DOSBox: the emulator is found, the session is set up in the
// private directory of a logged run (childrun.h: the configuration layer with the
// serial port, the batch file that runs the program, a link to the current
// directory for C: and DOSBox's log), DOSBox runs as the child, and the directory is
// removed whole afterwards; after a failed run only the log stays, for a while.
#include "run/dosrun.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <initializer_list>

#include <climits>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "environment.h"
#include "files.h"
#include "files/filenames.h"
#include "run/childrun.h"
#include "run/programfile.h"
#include "runreport.h"
#include "text.h"

namespace platform {
namespace {

// The code of a refused run: nothing was started.
constexpr int RefusedCode = EINVAL;

// The plan of the run under way.
DosRunPlan CurrentPlan;

// A character DOS allows in a file name that DOSBox's shell passes as it is.
bool IsDosNameCharacter(unsigned char c) {
    if (IsLetterOrDigit(static_cast<char>(c))) return true;
    return std::strchr("_-~!#$&()@^{}'", c) != nullptr && c != '\0';
}

// True for a DOS file name: up to 8 characters, then optionally "." and up to 3.
// DOSBox cuts a longer name to 8.3 and then finds no such file, as DOS did.
bool IsDosFileName(std::string_view name) {
    std::size_t dot = name.find('.');
    std::string_view base = name.substr(0, dot);
    std::string_view extension = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
    if (base.empty() || base.size() > 8 || extension.size() > 3) return false;
    if (extension.find('.') != std::string_view::npos) return false;
    for (char c : base) {
        if (!IsDosNameCharacter(static_cast<unsigned char>(c))) return false;
    }
    for (char c : extension) {
        if (!IsDosNameCharacter(static_cast<unsigned char>(c))) return false;
    }
    return true;
}

// The program's path in the session: "C:\NAME.EXE" for a name in the current
// directory, "E:\NAME.EXE" for one with a directory part (E: is that directory).
// False when DOSBox cannot name the file.
bool DosPathOf(std::string_view name, TextBuffer& out) {
    std::size_t slash = name.rfind('/');
    std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (!IsDosFileName(file)) return false;
    Append(out, slash == std::string_view::npos ? "C:\\" : "E:\\");
    Append(out, file);
    return true;
}

// Refuses the run; second (a value from the environment) is shown with its control
// characters as "?".
void Refuse(DosRunPlan& plan, std::string_view first, std::string_view second = {}) {
    plan.Refusal = RefusedCode;
    TextBuffer report = MakeBuffer(plan.Report, sizeof(plan.Report));
    Append(report, first);
    AppendShown(report, second);
}

// Adds one argument to the plan's argv; the text goes into plan.Text. An argument
// that does not fit refuses the run (ENAMETOOLONG): DOSBox without the rest of its
// command line would start an interactive session.
void AddArgument(DosRunPlan& plan, TextBuffer& text, std::initializer_list<std::string_view> parts) {
    if (plan.ArgumentCount >= DosRunMaxArguments) {
        plan.Refusal = ENAMETOOLONG;
        return;
    }
    char* start = text.Data + text.Length;
    for (std::string_view part : parts) Append(text, part);
    if (text.Length + 1 >= text.Capacity) {
        plan.Refusal = ENAMETOOLONG;
        return;
    }
    ++text.Length;  // keep the terminator; the next argument starts behind it
    text.Data[text.Length] = '\0';
    plan.Arguments[plan.ArgumentCount++] = start;
    plan.Arguments[plan.ArgumentCount] = nullptr;
}

// The serial line of the layer ("serial2=modem listenport:2323"); false (and the
// plan refused) when the line's ports or peer are not ones.
bool WriteSerialLayer(const DosSerialLine& serial, DosRunPlan& plan) {
    if (serial.ComPort < 1 || serial.ComPort > 4) {
        char port[32];
        TextBuffer name = MakeBuffer(port, sizeof(port));
        Append(name, "COM");
        AppendDecimal(name, serial.ComPort);
        Refuse(plan, port, " is not a serial port in DOSBox: the COM port must be 1 to 4.");
        return false;
    }
    long listenPort = TcpPort(serial.ListenPort);
    std::string_view peerHost;
    long peerPort = listenPort;
    bool cableConnects = serial.Mode == DosSerialMode::Cable && !serial.Peer.empty();
    if (cableConnects) {
        std::size_t colon = serial.Peer.rfind(':');
        peerHost = serial.Peer.substr(0, colon);
        if (colon != std::string_view::npos) peerPort = TcpPort(serial.Peer.substr(colon + 1));
        if (!IsHostName(peerHost) || peerPort < 0) {
            Refuse(plan, "The serial cable's other end is not host:port: ", serial.Peer);
            return false;
        }
    } else if (serial.Mode != DosSerialMode::DialModem && listenPort < 0) {
        Refuse(plan, "The serial line's TCP port is not a number 1 to 65535: ", serial.ListenPort);
        return false;
    }

    TextBuffer layer = MakeBuffer(plan.Layer, sizeof(plan.Layer));
    Append(layer, "[serial]\nserial");
    AppendDecimal(layer, serial.ComPort);
    switch (serial.Mode) {
    case DosSerialMode::AnswerModem:
        Append(layer, "=modem listenport:");
        AppendDecimal(layer, listenPort);
        break;
    case DosSerialMode::DialModem:
        // Port 0: the dialling modem takes no calls (DOSBox would listen on 23).
        Append(layer, "=modem listenport:0");
        break;
    case DosSerialMode::Cable:
        Append(layer, "=nullmodem");
        if (cableConnects) {
            Append(layer, " server:");
            Append(layer, peerHost);
        }
        Append(layer, " port:");
        AppendDecimal(layer, peerPort);
        break;
    }
    Append(layer, "\n");
    return true;
}

// DOSBox's start-up lines, never the cause of a failed run.
constexpr std::string_view DosboxStartLines[] = {
    "DOSBox version", "Copyright 2002", "---", "CONFIG:", "Writing it to", "Your fullscreen resolution",
    "Please edit the configuration",
};

// The run directory's file name: "hangar-dosbox-" and the six characters of mkdtemp.
constexpr std::string_view TempDirPrefix = "hangar-dosbox-";
constexpr std::string_view LogName = "dosbox.log";
// The run screen's line that names the log: "DOSBox's log: DIR/dosbox.log".
constexpr std::string_view LogLineStart = "DOSBox's log: ";
constexpr std::size_t ReportLineLimit = 79;
// The longest base directory whose log line the run screen shows on one row.
constexpr std::size_t BaseLimit = ReportLineLimit - (LogLineStart.size() + 1 + TempDirPrefix.size() + 6 + 1 + LogName.size());
// Writes a new file in the directory open at dir; 0 or errno.
int WriteNewFile(int dir, const char* name, std::string_view bytes) {
    int descriptor = ::openat(dir, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (descriptor < 0) return errno;
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(descriptor, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            int error = errno;
            ::close(descriptor);
            return error;
        }
        done += static_cast<std::size_t>(n);
    }
    return ::close(descriptor) == 0 ? 0 : errno;
}

// The configuration DOSBox would read by default, where it exists: dosbox.conf in the
// current directory, else the user's own in ~/.dosbox (dosbox-VERSION.conf; of
// several, the last by name). Empty when there is none; DOSBox is never asked to
// make one.
void FindUserConfig(char (&path)[PathCapacity]) {
    path[0] = '\0';
    struct stat info;
    if (::stat("dosbox.conf", &info) == 0 && S_ISREG(info.st_mode)) {
        std::memcpy(path, "dosbox.conf", sizeof("dosbox.conf"));
        return;
    }
    std::string_view home = EnvironmentText("HOME");
    if (home.empty() || home[0] != '/') return;
    char dirPath[PathCapacity];
    TextBuffer dirText = MakeBuffer(dirPath, sizeof(dirPath));
    Append(dirText, home);
    Append(dirText, "/.dosbox");
    DIR* listing = OpenListing(dirPath);
    if (listing == nullptr) return;
    char best[256] = {};
    while (const dirent* entry = ::readdir(listing)) {
        std::string_view name = entry->d_name;
        if (name.size() < 12 || name.substr(0, 7) != "dosbox-" || name.substr(name.size() - 5) != ".conf") continue;
        if (::fstatat(::dirfd(listing), entry->d_name, &info, 0) != 0 || !S_ISREG(info.st_mode)) continue;
        if (std::strcmp(entry->d_name, best) > 0) std::snprintf(best, sizeof(best), "%s", entry->d_name);
    }
    ::closedir(listing);
    if (best[0] == '\0') return;
    TextBuffer out = MakeBuffer(path, sizeof(path));
    Append(out, dirPath);
    Append(out, "/");
    Append(out, best);
    if (out.Length + 1 >= out.Capacity) path[0] = '\0';
}

// DOSBox's own report of a failed serial line in its log ("Serial2: Connection
// failed.", "Serial1: Modem could not open TCP port 2323."), for COMn (0: any), as
// "DOSBox's COMn: Connection failed." into out; empty when the log holds none.
void SerialFailureLine(int dir, int comPort, TextBuffer& out) {
    int descriptor = ::openat(dir, LogName.data(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (descriptor < 0) return;
    char text[16384];
    ssize_t got = ::pread(descriptor, text, sizeof(text) - 1, 0);
    ::close(descriptor);
    if (got <= 0) return;
    std::string_view log(text, static_cast<std::size_t>(got));
    std::string_view found;
    int foundPort = 0;
    while (!log.empty()) {
        std::size_t end = log.find('\n');
        std::string_view line = log.substr(0, end);
        log = end == std::string_view::npos ? std::string_view() : log.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.size() < 9 || line.substr(0, 6) != "Serial" || line[6] < '1' || line[6] > '9' || line[7] != ':') continue;
        const int port = line[6] - '0';
        if (comPort != 0 && port != comPort) continue;
        std::string_view report = line.substr(8);
        while (!report.empty() && report[0] == ' ') report.remove_prefix(1);
        bool failed = false;
        for (std::string_view word : {"could not", "failed", "error", "not supported", "missing"}) {
            failed = failed || report.find(word) != std::string_view::npos;
        }
        if (failed) {
            found = report;
            foundPort = port;
        }
    }
    if (found.empty()) return;
    Append(out, "DOSBox's COM");
    AppendDecimal(out, foundPort);
    Append(out, ": ");
    AppendShown(out, found);
}

}  // namespace

bool FindDosEmulator(char* path, std::size_t capacity) {
    std::string_view given = EnvironmentText("HANGAR_DOSBOX");
    // A bare name is looked up as "dosbox" is, never taken from the game's directory.
    if (!given.empty() && given.find('/') == std::string_view::npos) return FindOnPath(given, path, capacity);
    if (!given.empty()) {
        if (given.size() + 1 > capacity) return false;
        std::memcpy(path, given.data(), given.size());
        path[given.size()] = '\0';
        return IsExecutableFile(path);
    }
    return FindOnPath("dosbox", path, capacity);
}

void PlanDosRun(const DosRunRequest& request, DosRunPlan& plan) {
    plan.Refusal = 0;
    plan.Report[0] = '\0';
    plan.ArgumentCount = 0;
    plan.Arguments[0] = nullptr;
    plan.Text[0] = '\0';
    plan.Layer[0] = '\0';
    plan.Batch[0] = '\0';

    std::string_view tail = CutTail(request.Tail);
    for (char c : tail) {
        if (c == '<' || c == '>' || c == '|') {
            Refuse(plan, "Not run: the command line holds <, > or |, which DOSBox takes as redirection.");
            return;
        }
        if (static_cast<unsigned char>(c) < 32 || c == 127) {
            Refuse(plan, "Not run: the command line holds a control character, which DOSBox drops.");
            return;
        }
    }
    char dosPath[PathCapacity];
    TextBuffer program = MakeBuffer(dosPath, sizeof(dosPath));
    if (!DosPathOf(request.Program, program) || program.Length + 1 >= program.Capacity) {
        plan.Refusal = ENOENT;  // no DOS name reaches this file
        return;
    }
    if (request.Serial != nullptr && !WriteSerialLayer(*request.Serial, plan)) return;
    if (request.Serial == nullptr) {
        TextBuffer layer = MakeBuffer(plan.Layer, sizeof(plan.Layer));
        Append(layer, "[serial]\n");  // the ports as the user's configuration has them
    }

    // RUN.BAT: "%" is doubled, as a batch file reads "%%" as one "%". The program
    // follows its name after one blank when the tail does not start with one (DOSBox
    // puts that blank in front in any case).
    TextBuffer batch = MakeBuffer(plan.Batch, sizeof(plan.Batch));
    Append(batch, "@ECHO OFF\r\nECHO STARTED>D:\\STARTED\r\nC:\r\n");
    Append(batch, std::string_view(dosPath, program.Length));
    if (!tail.empty() && tail[0] != ' ') Append(batch, " ");
    for (char c : tail) Append(batch, c == '%' ? std::string_view("%%") : std::string_view(&c, 1));
    Append(batch, "\r\n");

    TextBuffer text = MakeBuffer(plan.Text, sizeof(plan.Text));
    AddArgument(plan, text, {request.Emulator});
    if (!request.UserConfig.empty()) {
        AddArgument(plan, text, {"-conf"});
        AddArgument(plan, text, {request.UserConfig});
    }
    // The layer is always read: a DOSBox that reads no configuration file makes the
    // user's one, and this run makes none.
    AddArgument(plan, text, {"-conf"});
    AddArgument(plan, text, {request.TempDir, "/serial.conf"});
    AddArgument(plan, text, {"-noautoexec"});
    AddArgument(plan, text, {"-c"});
    AddArgument(plan, text, {"MOUNT C ", request.TempDir, "/C"});
    AddArgument(plan, text, {"-c"});
    AddArgument(plan, text, {"MOUNT D ", request.TempDir, "/D"});
    if (request.Program.find('/') != std::string_view::npos) {
        AddArgument(plan, text, {"-c"});
        AddArgument(plan, text, {"MOUNT E ", request.TempDir, "/E"});
    }
    AddArgument(plan, text, {"-c"});
    AddArgument(plan, text, {"CALL D:\\RUN.BAT"});
    AddArgument(plan, text, {"-c"});
    AddArgument(plan, text, {"EXIT"});
}

int RunDosProgram(const ProgramLook& look, const char* programPath, std::string_view name, std::string_view tail,
                  const DosSerialLine* serial) {
    // What DOS would not run is refused before DOSBox starts (DOSBox would hang at
    // a device or a broken image, or come back without a word).
    std::size_t slash = name.rfind('/');
    std::string_view file = slash == std::string_view::npos ? name : name.substr(slash + 1);
    if (IsDosDeviceName(file) || IsTooShortForDos(look)) {
        char line[80];
        TextBuffer out = MakeBuffer(line, sizeof(line));
        Append(out, "Not run: ");
        AppendShown(out, file.substr(0, 40));
        Append(out, IsDosDeviceName(file) ? " names a DOS device, not a program." : " is too short to be a DOS program.");
        SetRunReport(true, line);
        return RefusedCode;
    }

    DosRunPlan& plan = CurrentPlan;
    char emulator[PathCapacity];
    bool found = FindDosEmulator(emulator, sizeof(emulator));
    char userConfig[PathCapacity];
    FindUserConfig(userConfig);
    // The run is planned twice: first with a stand-in for the directory, so that a
    // refused run makes no directory and touches no earlier run's; then with the
    // directory made for it. The stand-in is /tmp's, shorter than a TMPDIR's may be,
    // but the plan's Text holds the longest (BaseLimit) beside two paths of
    // PathCapacity, so the second plan refuses nothing the first let through.
    DosRunRequest request{found ? emulator : "dosbox", "/tmp/hangar-dosbox-XXXXXX", userConfig, name, tail, serial};
    PlanDosRun(request, plan);
    if (plan.Refusal != 0) {
        if (plan.Report[0] != '\0') SetRunReport(true, plan.Report);
        return plan.Refusal;
    }
    if (!found) {
        SetRunReport(false, "DOS programs need DOSBox: install dosbox or set HANGAR_DOSBOX.");
        return ENOEXEC;
    }
    LoggedRun run;
    if (int error = OpenLoggedRun(run, TempDirPrefix, LogName, BaseLimit, {"C", "E", "serial.conf", "D", LogName}))
        return error;
    request.TempDir = run.Path;
    PlanDosRun(request, plan);

    // Everything is made through the directory's descriptor, never by its path.
    int error = 0;
    char cwd[PathCapacity];
    if (::getcwd(cwd, sizeof(cwd)) == nullptr) error = errno;
    if (error == 0 && ::symlinkat(cwd, run.Dir, "C") != 0) error = errno;
    if (error == 0 && ::mkdirat(run.Dir, "D", 0700) != 0) error = errno;
    int driveD = error == 0 ? ::openat(run.Dir, "D", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC) : -1;
    if (error == 0 && driveD < 0) error = errno;
    if (error == 0 && slash != std::string_view::npos) {
        // E: is the directory the program lies in.
        char programDir[PathCapacity];
        char realDir[PATH_MAX];
        TextBuffer copy = MakeBuffer(programDir, sizeof(programDir));
        Append(copy, programPath);
        *std::strrchr(programDir, '/') = '\0';
        if (::realpath(programDir[0] != '\0' ? programDir : "/", realDir) == nullptr ||
            ::symlinkat(realDir, run.Dir, "E") != 0)
            error = errno;
    }
    if (error == 0) error = WriteNewFile(driveD, "RUN.BAT", plan.Batch);
    if (error == 0) error = WriteNewFile(run.Dir, "serial.conf", plan.Layer);
    if (error != 0) {
        if (driveD >= 0) ::close(driveD);
        return AbandonLoggedRun(run, error);
    }

    error = RunLoggedChild(run, emulator, plan.Arguments);
    const int status = run.WaitStatus;
    // DOSBox ends with 0 even when it could not come up; the mark that RUN.BAT
    // writes before the program tells whether the session got that far.
    struct stat info;
    const bool started = ::fstatat(driveD, "STARTED", &info, AT_SYMLINK_NOFOLLOW) == 0;
    ::close(driveD);
    char cause[80];
    TextBuffer first = MakeBuffer(cause, sizeof(cause));
    if (error == 0 && run.EndingSignal == 0) {
        if (WIFSIGNALED(status)) {
            AppendEndedBySignal(first, "DOSBox", WTERMSIG(status));
        } else {
            SerialFailureLine(run.Dir, serial != nullptr ? serial->ComPort : 0, first);
        }
        if (first.Length == 0 && (!started || (WIFEXITED(status) && WEXITSTATUS(status) != 0))) {
            char last[80];
            LastMeaningfulLogLine(run, DosboxStartLines, last, sizeof(last));
            if (started) AppendEndedWithStatus(first, "DOSBox", WEXITSTATUS(status));
            else Append(first, "DOSBox");
            Append(first, last[0] != '\0' ? ": " : started ? "." : " ended before the DOS session came up.");
            Append(first, last);
        }
    }
    if (error != 0) {
        char line[sizeof(RunReport{}.Lines[0])];  // the emulator's path whole: the run screen wraps it
        TextBuffer report = MakeBuffer(line, sizeof(line));
        Append(report, "DOSBox could not be started: ");
        Append(report, emulator);
        SetRunReport(false, line);
    }
    // Started or not, a run that went well keeps nothing; a failed one its log.
    FinishLoggedRun(run, "DOSBox", std::string_view(cause, first.Length));
    if (error != 0 || first.Length == 0) return error;
    // A session that never came up, or was ended by a signal, is a failed start as
    // DOS knew it; one that ran and lost its link or failed has run (0), and the
    // report says why.
    return !started || WIFSIGNALED(status) ? ENOEXEC : 0;
}

}  // namespace platform
