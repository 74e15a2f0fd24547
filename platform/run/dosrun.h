// SPDX-License-Identifier: GPL-2.0-or-later
// DOS programs in DOSBox (platform only), a logged run (childrun.h): the DOS tail
// limit, the plan of a DOS run (DOSBox's command line; the configuration layer,
// whose serial port carries a two-player link over TCP as a soft modem or a virtual
// null-modem cable; RUN.BAT) and its run, to which RunProgram (programrun.h) hands a
// DOS program. LastRunReport (runreport.h) explains a refused or failed run.
#pragma once

#include "private.h"

#include <cstddef>
#include <string_view>

#include "programrun.h"
#include "run/programfile.h"

namespace platform {

// DOS hands a child at most 126 characters of command tail.
constexpr std::size_t TailLimit = 126;

// The first TailLimit characters of a command tail.
inline std::string_view CutTail(std::string_view tail) { return tail.substr(0, tail.size() < TailLimit ? tail.size() : TailLimit); }

// Runs the DOS program name (found at programPath, looked at in look) in DOSBox
// with the tail and the serial line (nullptr: the user's serial settings); gives 0
// when it ran, else the code of a refused or failed run, with LastRunReport set.
// RunProgram (programrun.h) hands a DOS program here.
int RunDosProgram(const ProgramLook& look, const char* programPath, std::string_view name, std::string_view tail,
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

}  // namespace platform
