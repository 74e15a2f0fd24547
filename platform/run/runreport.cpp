// SPDX-License-Identifier: GPL-2.0-or-later
// The report of the last program run.
#include "runreport.h"

#include "text.h"

namespace platform {
namespace {

// Holds the one report all runs share; setting or clearing overwrites it in place, so a reference
// from LastRunReport shows the newest run, not the one it was fetched for.
RunReport Report;

}  // namespace

const RunReport& LastRunReport() { return Report; }

RunReport MakeRunReport(bool refused, std::string_view first, std::string_view second, std::string_view third) {
    RunReport report{};
    report.Refused = refused;
    for (std::string_view line : {first, second, third}) {
        if (line.empty()) continue;
        // The count grows only for kept lines, so "", "a", "b" fill Lines[0] and Lines[1].
        TextBuffer out = MakeBuffer(report.Lines[report.LineCount++], sizeof(report.Lines[0]));
        Append(out, line);
    }
    return report;
}

void SetRunReport(bool refused, std::string_view first, std::string_view second, std::string_view third) {
    Report = MakeRunReport(refused, first, second, third);
}

void ClearRunReport() { Report = RunReport{}; }

}  // namespace platform
