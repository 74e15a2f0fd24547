// The report of the last program run.
#include "runreport.h"

#include "text.h"

namespace platform {
namespace {

RunReport Report;

}  // namespace

const RunReport& LastRunReport() { return Report; }

void SetRunReport(bool refused, std::string_view first, std::string_view second) {
    Report.Refused = refused;
    Report.LineCount = 0;
    for (std::string_view line : {first, second}) {
        if (line.empty()) continue;
        TextBuffer out = MakeBuffer(Report.Lines[Report.LineCount++], sizeof(Report.Lines[0]));
        Append(out, line);
    }
}

void ClearRunReport() { Report = RunReport{}; }

}  // namespace platform
