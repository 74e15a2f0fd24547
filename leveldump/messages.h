// Messages: the streams the level dumper prints its console lines and error reports
// to. Standard output and standard error unless a test gives others.
#pragma once

#include <cstdio>

namespace leveldump {

struct MessageStreams {
    std::FILE* Out;  // the console lines ("Dump written!" ...)
    std::FILE* Err;  // the system's error reports ("DOOM1.WAD: No such file or directory")
};

// The streams in use (module state of the run).
MessageStreams& Messages();
// Tests: print to other streams; nullptr gives standard output / standard error back.
void SetMessageStreams(std::FILE* out, std::FILE* err);

}  // namespace leveldump
