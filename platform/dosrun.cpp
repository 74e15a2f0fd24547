// DOS programs in DOSBox: the emulator is found, the session is set up in a private
// temporary directory (the configuration layer with the serial port, the batch file
// that runs the program, a link to the current directory for C: and DOSBox's log),
// DOSBox runs as the child, and the directory is removed afterwards; after a failed
// run only the log stays, for a while (see RemoveStaleTempDirs).
#include "dosrun.h"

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

#include "childrun.h"
#include "dosbox.h"
#include "filenames.h"
#include "programrun.h"
#include "text.h"

namespace platform {
namespace {

// The code of a refused run: nothing was started.
constexpr int RefusedCode = EINVAL;

struct DosRunState {
    RunReport Report;
    DosRunPlan Plan;
};
DosRunState State;

// A bounded text in a fixed buffer; what does not fit is cut.
struct TextBuffer {
    char* Data;
    std::size_t Capacity;  // including the terminator
    std::size_t Length;
};

TextBuffer MakeBuffer(char* data, std::size_t capacity) {
    data[0] = '\0';
    return TextBuffer{data, capacity, 0};
}

void Append(TextBuffer& buffer, std::string_view text) {
    for (char c : text) {
        if (buffer.Length + 1 >= buffer.Capacity) break;
        buffer.Data[buffer.Length++] = c;
    }
    buffer.Data[buffer.Length] = '\0';
}

void AppendNumber(TextBuffer& buffer, long value) {
    char digits[24];
    std::snprintf(digits, sizeof(digits), "%ld", value);
    Append(buffer, digits);
}

bool EndsWithIgnoringCase(std::string_view name, std::string_view suffix) {
    if (name.size() < suffix.size()) return false;
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        if (FoldCase(name[name.size() - suffix.size() + i]) != suffix[i]) return false;
    }
    return true;
}

// An ASCII letter or digit: the characters every name and value here may hold.
bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// A decimal TCP port 1..65535, or -1.
long ParsePort(std::string_view text) {
    if (text.empty() || text.size() > 5) return -1;
    long value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value >= 1 && value <= 65535 ? value : -1;
}

// A host name or IPv4 address as DOSBox's configuration line can carry it.
bool IsHostName(std::string_view host) {
    if (host.empty() || host.size() > 253) return false;
    for (char c : host) {
        if (!IsLetterOrDigit(c) && c != '.' && c != '-') return false;
    }
    return true;
}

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
    for (char c : second) Append(report, static_cast<unsigned char>(c) < 32 || c == 127 ? "?" : std::string_view(&c, 1));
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
        AppendNumber(name, serial.ComPort);
        Refuse(plan, port, " is not a serial port in DOSBox: the COM port must be 1 to 4.");
        return false;
    }
    long listenPort = ParsePort(serial.ListenPort);
    std::string_view peerHost;
    long peerPort = listenPort;
    bool cableConnects = serial.Mode == DosSerialMode::Cable && !serial.Peer.empty();
    if (cableConnects) {
        std::size_t colon = serial.Peer.rfind(':');
        peerHost = serial.Peer.substr(0, colon);
        if (colon != std::string_view::npos) peerPort = ParsePort(serial.Peer.substr(colon + 1));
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
    AppendNumber(layer, serial.ComPort);
    switch (serial.Mode) {
    case DosSerialMode::AnswerModem:
        Append(layer, "=modem listenport:");
        AppendNumber(layer, listenPort);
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
        AppendNumber(layer, peerPort);
        break;
    }
    Append(layer, "\n");
    return true;
}

// The last line of DOSBox's log that holds something, control characters shown as
// "?", into out.
void LastLogLine(const char* logPath, TextBuffer& out) {
    int descriptor = ::open(logPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (descriptor < 0) return;
    char tail[2048];
    off_t size = ::lseek(descriptor, 0, SEEK_END);
    off_t from = size > static_cast<off_t>(sizeof(tail)) ? size - static_cast<off_t>(sizeof(tail)) : 0;
    ssize_t got = ::pread(descriptor, tail, sizeof(tail), from);
    ::close(descriptor);
    if (got <= 0) return;
    std::size_t end = static_cast<std::size_t>(got);
    while (end > 0 && (tail[end - 1] == '\n' || tail[end - 1] == '\r' || tail[end - 1] == ' ')) --end;
    std::size_t start = end;
    while (start > 0 && tail[start - 1] != '\n') --start;
    for (std::size_t i = start; i < end; ++i) {
        char c = tail[i];
        Append(out, static_cast<unsigned char>(c) < 32 || c == 127 ? "?" : std::string_view(&c, 1));
    }
}

// The run directory's file name: "hangar-dosbox-" and the six characters of mkdtemp.
constexpr std::string_view TempDirPrefix = "hangar-dosbox-";
constexpr std::string_view LogName = "dosbox.log";
// The run screen's line that names the log: "DOSBox's log: DIR/dosbox.log".
constexpr std::string_view LogLineStart = "DOSBox's log: ";
constexpr std::size_t ReportLineLimit = sizeof(RunReport{}.Lines[0]) - 1;
// A left log is removed by a later run once it is this old (seconds since its run
// ended), so that the report of a run just failed keeps naming a log that is there.
constexpr long StaleSeconds = 10 * 60;

// Removes what a run puts in its directory, by name, never following a link (C and
// E are removed themselves), from the directory open at descriptor; the log too
// unless keepLog. An entry that is not there, or not of its kind, stays.
void RemoveRunEntries(int dir, bool keepLog) {
    for (const char* name : {"C", "E", "serial.conf"}) ::unlinkat(dir, name, 0);
    int d = ::openat(dir, "D", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d >= 0) {
        for (const char* name : {"RUN.BAT", "STARTED"}) ::unlinkat(d, name, 0);
        ::close(d);
        ::unlinkat(dir, "D", AT_REMOVEDIR);
    }
    if (!keepLog) ::unlinkat(dir, LogName.data(), 0);
}

// Removes the run's directory and what the run put in it.
void RemoveTempDir(const char* path) {
    int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    RemoveRunEntries(dir, false);
    ::close(dir);
    ::rmdir(path);
}

// Removes all but the log: after a failed run the report names it.
void RemoveAllButLog(const char* path) {
    int dir = ::open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) return;
    RemoveRunEntries(dir, true);
    ::close(dir);
}

// True when the directory open at descriptor holds no entry but the named ones.
bool HoldsOnly(int dir, std::initializer_list<std::string_view> names) {
    int copy = ::dup(dir);
    if (copy < 0) return false;
    DIR* listing = ::fdopendir(copy);
    if (listing == nullptr) {
        ::close(copy);
        return false;
    }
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

// True when the directory open at descriptor holds nothing but what a run makes.
bool HoldsOnlyRunEntries(int dir) {
    if (!HoldsOnly(dir, {"C", "E", "serial.conf", "D", LogName})) return false;
    int d = ::openat(dir, "D", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (d < 0) return errno == ENOENT;
    bool only = HoldsOnly(d, {"RUN.BAT", "STARTED"});
    ::close(d);
    return only;
}

bool IsTempDirName(const char* name) {
    if (std::strncmp(name, TempDirPrefix.data(), TempDirPrefix.size()) != 0) return false;
    const char* rest = name + TempDirPrefix.size();
    for (int i = 0; i < 6; ++i) {
        if (!IsLetterOrDigit(rest[i])) return false;
    }
    return rest[6] == '\0';
}

// Removes the directories that earlier runs in base left: the log of a failed run,
// and the whole setup of a run whose QUOMEL was ended while DOSBox ran. A run holds
// a lock on its log from the start, shared with DOSBox (the log is its output), so
// a directory is taken only when nothing holds that lock: neither a QUOMEL nor a
// DOSBox (one left running by its ended QUOMEL included) uses it. Only this user's
// private directories (not links, no access for others) left alone for StaleSeconds and
// holding nothing but what a run makes are taken; their entries are removed by name.
void RemoveStaleTempDirs(const char* base) {
    int baseDir = ::open(base, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (baseDir < 0) return;
    DIR* listing = ::fdopendir(baseDir);
    if (listing == nullptr) {
        ::close(baseDir);
        return;
    }
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(listing)) {
        if (!IsTempDirName(entry->d_name)) continue;
        int dir = ::openat(baseDir, entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (dir < 0) continue;
        struct stat info;
        bool take = ::fstat(dir, &info) == 0 && info.st_uid == ::geteuid() && (info.st_mode & 077) == 0 &&
                    now - info.st_mtime >= StaleSeconds;
        int log = take ? ::openat(dir, LogName.data(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC) : -1;
        take = log >= 0 && ::fstat(log, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
               ::flock(log, LOCK_EX | LOCK_NB) == 0 && HoldsOnlyRunEntries(dir);
        if (take) {
            RemoveRunEntries(dir, false);
            ::unlinkat(baseDir, entry->d_name, AT_REMOVEDIR);
        }
        if (log >= 0) ::close(log);
        ::close(dir);
    }
    ::closedir(listing);
}

// Writes a new file in the private directory; 0 or errno.
int WriteNewFile(const char* path, std::string_view bytes) {
    int descriptor = ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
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

// Where the runs' directories go: TMPDIR when its path holds only characters that
// DOSBox's mount line takes as they are and is short enough for the run screen's
// line to name the log whole, else /tmp.
const char* TempDirBase() {
    const char* base = std::getenv("TMPDIR");
    const std::size_t logLine = LogLineStart.size() + 1 + TempDirPrefix.size() + 6 + 1 + LogName.size();
    bool usable = base != nullptr && base[0] == '/' && std::strlen(base) + logLine <= ReportLineLimit;
    for (const char* c = base; usable && *c; ++c) {
        usable = IsLetterOrDigit(*c) || std::strchr("/._-+", *c) != nullptr;
    }
    return usable ? base : "/tmp";
}

// The private directory of a run, under base.
bool MakeTempDir(const char* base, char (&dir)[PathCapacity]) {
    TextBuffer path = MakeBuffer(dir, sizeof(dir));
    Append(path, base);
    Append(path, "/");
    Append(path, TempDirPrefix);
    Append(path, "XXXXXX");
    return ::mkdtemp(dir) != nullptr;
}

// dir, "/" and name into out; what does not fit is cut (an overlong path then names
// no file that is there, and the open or make fails).
void JoinPath(char (&out)[PathCapacity], std::string_view dir, std::string_view name) {
    TextBuffer path = MakeBuffer(out, sizeof(out));
    Append(path, dir);
    Append(path, "/");
    Append(path, name);
}

void SetReport(bool refused, std::string_view first, std::string_view second = {}) {
    State.Report.Refused = refused;
    State.Report.LineCount = 0;
    for (std::string_view line : {first, second}) {
        if (line.empty()) continue;
        TextBuffer out = MakeBuffer(State.Report.Lines[State.Report.LineCount++], 80);
        Append(out, line);
    }
}

}  // namespace

const RunReport& LastRunReport() { return State.Report; }

void ClearRunReport() { State.Report = RunReport{}; }

std::string_view EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

bool IsDosProgram(const char* path, std::string_view name) {
    bool exe = EndsWithIgnoringCase(name, ".EXE");
    bool com = EndsWithIgnoringCase(name, ".COM");
    if (!exe && !com) return false;
    // Only a plain file is looked into: a FIFO or a device of that name would block
    // the open or the read. The file read is the file tested (fstat).
    struct stat info;
    if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return false;
    int descriptor = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0) return false;
    unsigned char head[4] = {0, 0, 0, 0};
    ssize_t got = -1;
    if (::fstat(descriptor, &info) == 0 && S_ISREG(info.st_mode)) got = ::read(descriptor, head, sizeof(head));
    ::close(descriptor);
    if (exe) return got >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'));
    return ClassifyProgramHead(head, got > 0 ? static_cast<std::size_t>(got) : 0) == ProgramHead::Other;
}

bool FindDosEmulator(char* path, std::size_t capacity) {
    std::string_view given = EnvironmentText("HANGAR_DOSBOX");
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
    if (request.UserConfig.empty()) {
        AddArgument(plan, text, {"-userconf"});
    } else {
        AddArgument(plan, text, {"-conf"});
        AddArgument(plan, text, {request.UserConfig});
    }
    if (plan.Layer[0] != '\0') {
        AddArgument(plan, text, {"-conf"});
        AddArgument(plan, text, {request.TempDir, "/serial.conf"});
    }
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

int RunDosProgram(const char* programPath, std::string_view name, std::string_view tail,
                  const DosSerialLine* serial) {
    DosRunPlan& plan = State.Plan;
    char emulator[PathCapacity];
    bool found = FindDosEmulator(emulator, sizeof(emulator));
    char dir[PathCapacity];
    dir[0] = '\0';

    // The configuration DOSBox would read by default: dosbox.conf in the current
    // directory where there is one, else the user's own.
    struct stat info;
    bool localConfig = ::stat("dosbox.conf", &info) == 0 && S_ISREG(info.st_mode);
    DosRunRequest request{found ? emulator : "dosbox", "/tmp/hangar-dosbox-XXXXXX",
                          localConfig ? "dosbox.conf" : "", name, tail, serial};
    PlanDosRun(request, plan);
    if (plan.Refusal != 0) {
        if (plan.Report[0] != '\0') SetReport(true, plan.Report);
        return plan.Refusal;
    }
    if (!found) {
        SetReport(false, "DOS programs need DOSBox: install dosbox or set HANGAR_DOSBOX.");
        return ENOEXEC;
    }
    const char* base = TempDirBase();
    RemoveStaleTempDirs(base);
    if (!MakeTempDir(base, dir)) return errno;
    request.TempDir = dir;
    PlanDosRun(request, plan);
    if (plan.Refusal != 0) {
        ::rmdir(dir);
        return plan.Refusal;
    }

    char cwd[PathCapacity];
    char path[PathCapacity];
    char log[PathCapacity];
    // The log first, locked until the run and its DOSBox have ended (RemoveStaleTempDirs).
    JoinPath(log, dir, LogName);
    int logDescriptor = ::open(log, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    int error = logDescriptor >= 0 ? 0 : errno;
    if (error == 0 && ::flock(logDescriptor, LOCK_EX) != 0) error = errno;
    if (error == 0 && ::getcwd(cwd, sizeof(cwd)) == nullptr) error = errno;
    JoinPath(path, dir, "C");
    if (error == 0 && ::symlink(cwd, path) != 0) error = errno;
    JoinPath(path, dir, "D");
    if (error == 0 && ::mkdir(path, 0700) != 0) error = errno;
    if (error == 0 && name.find('/') != std::string_view::npos) {
        // E: is the directory the program lies in.
        char programDir[PathCapacity];
        char realDir[PATH_MAX];
        TextBuffer copy = MakeBuffer(programDir, sizeof(programDir));
        Append(copy, programPath);
        *std::strrchr(programDir, '/') = '\0';
        JoinPath(path, dir, "E");
        if (::realpath(programDir[0] != '\0' ? programDir : "/", realDir) == nullptr || ::symlink(realDir, path) != 0)
            error = errno;
    }
    JoinPath(path, dir, "D/RUN.BAT");
    if (error == 0) error = WriteNewFile(path, plan.Batch);
    JoinPath(path, dir, "serial.conf");
    if (error == 0 && plan.Layer[0] != '\0') error = WriteNewFile(path, plan.Layer);
    if (error != 0) {
        if (logDescriptor >= 0) ::close(logDescriptor);
        RemoveTempDir(dir);
        return error;
    }

    int status = 0;
    error = RunChild(emulator, plan.Arguments, logDescriptor, &status);
    ::close(logDescriptor);
    if (error != 0) {
        char line[80];
        TextBuffer report = MakeBuffer(line, sizeof(line));
        Append(report, "DOSBox could not be started: ");
        Append(report, emulator);
        SetReport(false, line);
        RemoveTempDir(dir);
        return error;
    }
    // DOSBox ends with 0 even when it could not come up; the mark that RUN.BAT
    // writes before the program tells whether the session got that far.
    JoinPath(path, dir, "D/STARTED");
    bool started = ::stat(path, &info) == 0;
    if (started && !WIFSIGNALED(status)) {
        RemoveTempDir(dir);
        return 0;
    }
    char line[80];
    TextBuffer first = MakeBuffer(line, sizeof(line));
    Append(first, WIFSIGNALED(status) ? "DOSBox was ended by a signal: " : "DOSBox: ");
    LastLogLine(log, first);
    char where[80];
    TextBuffer second = MakeBuffer(where, sizeof(where));
    Append(second, LogLineStart);
    Append(second, log);
    SetReport(false, line, where);
    RemoveAllButLog(dir);
    return ENOEXEC;
}

}  // namespace platform
