// The three programs with their standard streams as a shell may leave them: closed at
// the start (opened on /dev/null, so the key wait sees the end of the input and the
// run ends instead of hanging), and a standard output that cannot be written (the
// lost lines are reported on standard error and end with a failure status); and
// standard error carrying the program's own lines only.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <string>

#include "harness.h"

namespace {

struct ShellRun {
    int Status;
    std::string Errors;
};

// Runs the shell line as a script in dir, with BIN naming the directory of the
// built programs, under a time limit: a hang shows as status 124.
ShellRun RunInShell(const e2e::ScratchDir& dir, const std::string& line) {
    const std::string program = e2e::ProgramPath("LUMPLOOK");
    const std::string script = "BIN='" + program.substr(0, program.rfind('/')) + "'\n" + line + "\n";
    if (!e2e::WriteFile(dir.Path + "/run.sh", script)) return ShellRun{-1, "run.sh not written"};
    const std::string command = "cd '" + dir.Path + "' && DISPLAY= WAYLAND_DISPLAY= timeout " +
                                std::to_string(e2e::ScaledMs(10000) / 1000) + " sh run.sh 2>stderr.txt";
    const int status = std::system(command.c_str());
    ShellRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, ""};
    e2e::ReadFile(dir.Path + "/stderr.txt", run.Errors);
    return run;
}

struct StreamCase {
    const char* Name;
    const char* Line;      // the shell line: the program (from the build) and its redirections
    int Status;
    const char* Errors;    // what standard error gets
};

const StreamCase Cases[] = {
    // Closed at the start: the end of the input, at once.
    {"LumplookInputClosed", "\"$BIN/LUMPLOOK\" E1M1 <&- >/dev/null", 0, ""},
    {"LumplookAllClosed", "\"$BIN/LUMPLOOK\" E1M1 <&- >&- 2>&-", 0, ""},
    {"QuomelInputClosed", "\"$BIN/QUOMEL\" <&- >/dev/null", 255, ""},
    {"WadpickerInputClosed", "\"$BIN/wadpicker\" <&- >/dev/null", 255, ""},
    // A standard output that takes nothing (QUOMEL: a key for its new store's message, then Q).
    {"LumplookOutputFull", "\"$BIN/LUMPLOOK\" E1M1 </dev/null >/dev/full", 3,
     "LUMPLOOK: I/O error 101 (Disk write error) on standard output\n"},
    {"QuomelOutputFull", "printf ' q' | \"$BIN/QUOMEL\" >/dev/full", 101,
     "QUOMEL: I/O error 101 (Disk write error) on standard output\n"},
    {"WadpickerOutputFull", "printf '\\r' | \"$BIN/wadpicker\" >/dev/full", 101,
     "wadpicker: I/O error 101 (Disk write error) on standard output\n"},
    // A picture that does not fit (the file size limit below its 151 KiB, the dumps
    // above it): LUMPLOOK's own line only, no word from libpng.
    {"LumplookPictureCut", "ulimit -f 100; \"$BIN/LUMPLOOK\" E1M1 </dev/null >/dev/null", 4,
     "dump/overview.png: Disk write error\n"},
    // The same runs with an output that takes everything end well.
    {"LumplookOutputNull", "\"$BIN/LUMPLOOK\" E1M1 </dev/null >/dev/null", 0, ""},
    {"QuomelOutputNull", "printf ' q' | \"$BIN/QUOMEL\" >/dev/null", 0, ""},
    {"WadpickerOutputNull", "printf '\\r' | \"$BIN/wadpicker\" >/dev/null", 0, ""},
};

class StandardStreams : public ::testing::TestWithParam<StreamCase> {};

TEST_P(StandardStreams, EndAsTheyShould) {
    const StreamCase& c = GetParam();
    e2e::ScratchDir dir;
    const std::string wad = e2e::ProgramPath("wadbuild") + " sample '" + dir.Path + "/DOOM1.WAD'";
    ASSERT_EQ(std::system(wad.c_str()), 0);
    const ShellRun run = RunInShell(dir, c.Line);
    EXPECT_EQ(run.Status, c.Status) << c.Line << " (124: the run hung)";
    EXPECT_EQ(run.Errors, c.Errors) << c.Line;
}

INSTANTIATE_TEST_SUITE_P(Runs, StandardStreams, ::testing::ValuesIn(Cases),
                         [](const ::testing::TestParamInfo<StreamCase>& info) { return info.param.Name; });

}  // namespace
