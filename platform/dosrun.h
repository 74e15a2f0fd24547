// DOS programs: the serial driver and the game it starts are DOS programs. Here they
// run in DOSBox, whose serial ports carry a two-player link over TCP, either as a soft
// modem or as a virtual null-modem cable. RunProgram (programrun.h) hands a DOS
// program to this part (RunDosProgram); LastRunReport (runreport.h) explains a
// refused or failed run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform {

// DOS hands a child at most 126 characters of command tail.
constexpr std::size_t TailLimit = 126;

// The first TailLimit characters of a command tail.
inline std::string_view CutTail(std::string_view tail) { return tail.substr(0, tail.size() < TailLimit ? tail.size() : TailLimit); }

// What stands behind the DOS session's serial port.
enum class DosSerialMode : std::uint8_t {
    AnswerModem,  // a soft modem that rings when a call comes in on ListenPort
    DialModem,    // a soft modem that dials the "host:port" the program gives it
    Cable,        // a null-modem cable: to Peer where given, else listening on ListenPort
};

// The serial port of a DOS run: COMn of the session and what is behind it.
struct DosSerialLine {
    int ComPort;                  // 1..4; any other number refuses the run
    DosSerialMode Mode;
    std::string_view ListenPort;  // decimal TCP port 1..65535 an answering modem or a listening cable takes
    std::string_view Peer;        // a cable's other end, "host:port" or "host" (port: ListenPort); empty: listen
};

// True when DOS takes the file name for one of its devices (CON, PRN, AUX, NUL,
// CLOCK$, COM1 to COM9, LPT1 to LPT9): the part before the first ".", case ignored,
// whatever follows. DOS opens the device for such a name, never a file.
bool IsDosDeviceName(std::string_view file);

// True when the file at path, given by the name, is a DOS program: a name ending in
// .EXE (case ignored) whose file starts with "MZ" or "ZM", or a name ending in .COM
// whose file is not a native program (an ELF image or a "#!" script).
bool IsDosProgram(const char* path, std::string_view name);

// Runs the DOS program name (found at programPath) in DOSBox with the tail and the
// serial line (nullptr: the user's serial settings); gives 0 when it ran, else the
// code of a refused or failed run, with LastRunReport set. Platform only: programs
// run a program with RunProgram (programrun.h), which hands a DOS program here.
int RunDosProgram(const char* programPath, std::string_view name, std::string_view tail,
                  const DosSerialLine* serial);

// ---- How a DOS run is set up (exposed for tests) ----------------------------------

// The inputs of a DOS run.
struct DosRunRequest {
    std::string_view Emulator;    // DOSBox's path
    std::string_view TempDir;     // the run's private temporary directory (absolute)
    std::string_view UserConfig;  // the user's configuration file to read first; empty: none
    std::string_view Program;     // the DOS program's name as given (a name with "/": the session's E:)
    std::string_view Tail;        // the command tail (cut to 126 characters here)
    const DosSerialLine* Serial;  // nullptr: the serial ports stay as the user's configuration has them
};

constexpr int DosRunMaxArguments = 16;

// DOSBox's command line, the configuration layer and the batch file of a run, or
// the refusal of the run. The arguments point into Text, so a plan is never copied.
//
// The session: the user's configuration where there is one, then the layer
// (serial.conf in TempDir, always read, so that DOSBox never makes a configuration
// of its own) that sets the one serial port; the [autoexec] sections are skipped; C: is the
// current directory (through the link TempDir/C), D: is TempDir/D, where RUN.BAT
// marks that the session has come up (D:\STARTED), makes C: current and runs the
// program with the tail; DOSBox ends when the program ends. A program named with a
// directory part runs from E:, its directory (the link TempDir/E). The tail reaches the
// program through the batch file, so no character of it is read by DOSBox's own
// command line; DOSBox's shell removes blanks at the end of every command line.
struct DosRunPlan {
    int Refusal;                                  // 0, or the code of a refused run (Report says why)
    char Report[80];
    int ArgumentCount;
    char* Arguments[DosRunMaxArguments + 1];      // DOSBox's argv, ended by nullptr
    char Text[4096];
    char Layer[256];                              // serial.conf; an empty [serial] section when Serial is nullptr
    char Batch[512];                              // RUN.BAT, lines ended by CR LF
};
// Fills plan from request. A tail holding <, > or | (DOSBox's shell would take them
// as a redirection) or a control character (it would drop it or end the line there),
// a COM port outside 1..4, or a TCP port or peer that is not one refuse the run; a
// program whose file name is no DOS name (8.3 characters) is not found (ENOENT); a
// command line that does not fit Text or Arguments is refused with ENAMETOOLONG.
void PlanDosRun(const DosRunRequest& request, DosRunPlan& plan);

// The emulator: HANGAR_DOSBOX where set (a path, or a bare name found in PATH's
// absolute directories), else "dosbox" found there.
// Fills path and returns true when it names an executable file.
bool FindDosEmulator(char* path, std::size_t capacity);

// An environment variable's value; empty when it is not set.
std::string_view EnvironmentText(const char* name);

}  // namespace platform
