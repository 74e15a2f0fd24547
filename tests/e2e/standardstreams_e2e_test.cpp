// SPDX-License-Identifier: GPL-2.0-or-later
// The three programs with their standard streams as a shell may leave them: closed at
// the start (opened on /dev/null, so the key wait sees the end of the input and the
// run ends instead of hanging), and a standard output that cannot be written (the
// lost lines are reported on standard error with their cause and end with a failure
// status); and standard error carrying the program's own lines only. LUMPLOOK also
// with a working directory or dump directory that a plain user cannot write.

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
    // AS_USER runs a command as a plain user: as nobody under root (setpriv, of
    // util-linux), else as the user running the test.
    const std::string script = "BIN='" + program.substr(0, program.rfind('/')) +
                               "'\nchmod 755 .\n"
                               "AS_USER=; [ \"$(id -u)\" = 0 ] && AS_USER='setpriv --reuid=65534 --regid=65534 --clear-groups'\n" +
                               line + "\n";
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
    // A standard output opened for reading only: the system's cause, not a full disk.
    {"LumplookOutputReadOnly", "\"$BIN/LUMPLOOK\" E1M1 </dev/null 1<DOOM1.WAD", 3,
     "LUMPLOOK: I/O error 9 (Bad file descriptor) on standard output\n"},
    // A reader that quits before LUMPLOOK writes (the pipe's reading end closed first):
    // the dumps are written all the same, then the lost output is said and ends the run.
    {"LumplookReaderQuits",
     "mkfifo go; { cat go >/dev/null; \"$BIN/LUMPLOOK\" E1M1 </dev/null; echo $? >status; } | { exec 0<&-; echo >go; }\n"
     "test -s dump/blockm.lev && test -s dump/overview.svg && exit $(cat status)",
     3, "LUMPLOOK: I/O error 32 (Broken pipe) on standard output\n"},
    // A plain user's working directory that the user cannot write (root runs it as
    // nobody): mkdir's cause once.
    {"LumplookNoDumpDirectory",
     "chmod 555 .; $AS_USER \"$BIN/LUMPLOOK\" E1M1 </dev/null >/dev/null; s=$?; chmod 755 .; test -e dump && exit 99; exit $s",
     4, "dump: Permission denied\n"},
    // A dump directory the user cannot write, of another level's run: every output is
    // refused, none rewritten in place, so dump/ still holds that run's level whole.
    {"LumplookReadOnlyDumpDirectory",
     "\"$BIN/wadbuild\" hexen hexen.wad DOOM1.WAD E1M1 >/dev/null && \"$BIN/LUMPLOOK\" E1M1 </dev/null >/dev/null\n"
     "chmod 666 dump/*; chmod 555 dump\n"
     "LUMPLOOK_WAD=hexen.wad $AS_USER \"$BIN/LUMPLOOK\" E1M1 </dev/null >/dev/null; s=$?; chmod 755 dump\n"
     "head -c 10 dump/things.lev | grep -q OPT=OPTION && grep -q 'E1M1 of DOOM1.WAD' dump/overview.svg || exit 99\n"
     "exit $s",
     4,
     "dump/things.lev: Permission denied\ndump/linedefs.lev: Permission denied\ndump/sidedefs.lev: Permission denied\n"
     "dump/vertexes.lev: Permission denied\ndump/segs.lev: Permission denied\ndump/ssector.lev: Permission denied\n"
     "dump/nodes.lev: Permission denied\ndump/sectors.lev: Permission denied\ndump/reject.lev: Permission denied\n"
     "dump/blockm.lev: Permission denied\ndump/overview.png: Permission denied\ndump/overview.svg: Permission denied\n"
     "dump/level.json: Permission denied\ndump/overview.html: Permission denied\n"},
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
