// SPDX-License-Identifier: GPL-2.0-or-later
// Messages: the streams the level dumper prints its console lines and error reports
// to, and its fatal stop. Standard output and standard error unless a test gives
// others. LUMPLOOK is a line tool: its lines go through stdio, so they can be
// redirected like any program's; the console only gives it the keyboard and the stops.
#pragma once

#include <cstdio>

namespace leveldump {

struct MessageStreams {
    std::FILE* Out;  // the console lines ("Dump written!" ...)
    std::FILE* Err;  // the system's error reports ("DOOM1.WAD: No such file or directory")
};

// The streams in use (module state of the messages).
MessageStreams& Messages();
// Tests: print to other streams; nullptr gives standard output / standard error back.
void SetMessageStreams(std::FILE* out, std::FILE* err);
// Every message and report is on the streams: called before a wait and before the exit.
void FlushMessages();
// The system's report of a failed file operation: "NAME: description" on Err.
void ReportFileError(const char* name, int code);
// The same report for a file the run writes (a dump file, a picture): the run then
// ends with StatusWriteFailed, so that a script can tell.
void ReportWriteError(const char* name, int code);
// Whether ReportWriteError was called since the last ForgetWriteErrors (the run's start).
bool WriteFailed();
void ForgetWriteErrors();

// The fatal-error stop, once the graphics screen is entered: "Fatal Error:<text>" and
// "Press any key to exit" on Out, a key, the graphics screen left, exit status 0.
// The caller closes its WAD streams first.
[[noreturn]] void AbortWithMessage(const char* text);

}  // namespace leveldump
