// SPDX-License-Identifier: GPL-2.0-or-later
// The dump directory's outputs: the removal of an earlier run's at the start.
#include "outputs.h"

#include <cstdio>

#include "dumps.h"
#include "files.h"
#include "messages.h"

namespace leveldump {
namespace {

void RemoveOutput(const char* fileName, bool written) {
    char path[64];
    std::snprintf(path, sizeof path, "%s/%s", DumpDirectory(), fileName);
    const int removed = platform::DeleteFile(path);
    // A file that was not there counts as removed. With written true a failure stays silent here,
    // so that it is not reported twice.
    if (removed != 0 && removed != platform::ErrorFileNotFound && !written) ReportWriteError(path, removed);
}

}  // namespace

void RemoveEarlierOutputs(bool textLevel) {
    // RunLumplook calls SetDumpDirectory before this, and has already reported a directory it
    // could not make.
    if (!DumpDirectoryUsable()) return;
    for (const DumpFileRow& row : DumpFiles) RemoveOutput(row.FileName, !textLevel);
    // The second test also covers RecordLevels: on a record level false == false gives true, while
    // textmap.txt gives true == false, so its failed removal is reported.
    for (const OutputFile& output : OutputFiles)
        RemoveOutput(output.FileName, output.For == WrittenFor::EveryLevel ||
                                          (output.For == WrittenFor::TextLevels) == textLevel);
}

void ForgoOutput(const char* fileName) {
    // Passing false makes a failed removal reported, as no writer follows to do it.
    if (DumpDirectoryUsable()) RemoveOutput(fileName, false);
}

}  // namespace leveldump
