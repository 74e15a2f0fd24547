// SPDX-License-Identifier: GPL-2.0-or-later
// The report of a program run: why the last run did not happen or failed, as the
// run screens show it. The runs set it (run/dosrun.cpp, run/programrun.cpp, and
// run/childrun.cpp for a run directory that cannot be made); programs read it.
#pragma once

#include <string_view>

namespace platform {

// The explanation of the last run that did not happen or failed (empty after a run
// that went well): a refused run (Refused: nothing was started, for a reason the
// lines give), a DOS program that could not be brought up in DOSBox, one whose
// DOSBox or serial line failed once it ran, or a logged program that failed (the
// cause, then where the log is kept). A line may be longer than the screen is wide
// (a log's path under a long TMPDIR): the run screen wraps it onto the next rows.
struct RunReport {
    bool Refused;
    int LineCount;  // 0..3
    char Lines[3][256];
};
const RunReport& LastRunReport();

// A report of the lines, each cut to 255 characters; an empty line is left out. A
// program makes one for a run it refuses itself, to show as the platform's are shown.
RunReport MakeRunReport(bool refused, std::string_view first, std::string_view second = {},
                        std::string_view third = {});

// Sets the report (platform only), as MakeRunReport makes it.
void SetRunReport(bool refused, std::string_view first, std::string_view second = {}, std::string_view third = {});
// Empties it (platform only: at the start of every program run).
void ClearRunReport();

}  // namespace platform
