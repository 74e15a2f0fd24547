// SPDX-License-Identifier: GPL-2.0-or-later
// Messages: the level dumper's two output streams and its fatal stop.
#include "messages.h"

#include "console.h"
#include "files.h"
#include "graphics.h"
#include "keyboard.h"

namespace leveldump {

namespace {

// A null member means no stream is set; Messages() fills it in on the next call, so read the
// streams through Messages() and not from here.
MessageStreams Streams{nullptr, nullptr};
bool AnyWriteFailed = false;  // a file the run writes could not be written

}  // namespace

MessageStreams& Messages() {
    if (Streams.Out == nullptr) Streams.Out = stdout;
    if (Streams.Err == nullptr) Streams.Err = stderr;
    return Streams;
}

void SetMessageStreams(std::FILE* out, std::FILE* err) {
    Streams.Out = out;
    Streams.Err = err;
}

void FlushMessages() {
    // Standard output's failed write is kept by the platform, for the end's report.
    if (Messages().Out == stdout) platform::FlushStandardOutput();
    else std::fflush(Messages().Out);
    std::fflush(Messages().Err);
}

void ReportFileError(const char* name, int code) {
    std::fprintf(Messages().Err, "%s: %s\n", name, platform::ErrorText(code));
}

// ReportFileError alone leaves the flag untouched, so a failure reported directly through it does
// not make WriteFailed() true. The flag stays set until ForgetWriteErrors, however many later
// writes succeed.
void ReportWriteError(const char* name, int code) {
    ReportFileError(name, code);
    AnyWriteFailed = true;
}

bool WriteFailed() { return AnyWriteFailed; }
void ForgetWriteErrors() { AnyWriteFailed = false; }

void AbortWithMessage(const char* text) {
    std::fprintf(Messages().Out, "Fatal Error:%s\nPress any key to exit\n", text);
    // Out may be buffered, so without this flush the prompt could stay unseen while ReadKey waits.
    FlushMessages();
    platform::ReadKey();
    platform::LeaveGraphicsScreen();
    platform::ExitProgram(0);
}

}  // namespace leveldump
