// SPDX-License-Identifier: GPL-2.0-or-later
// DOS programs: which files are DOS programs, how the emulator is found, and whole
// runs through a stand-in for DOSBox (a script that records what it was given and
// acts as DOSBox would: it runs RUN.BAT's mark, or says why it could not come up).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "dosrun_fixture.h"
#include "run/childrun.h"
#include "run/dosrun.h"
#include "run/programfile.h"
#include "programrun.h"
#include "scratch_fixture.h"

namespace {

using namespace dosruntest;

TEST_F(DosRunTest, WhatIsADosProgram) {
    Write("mz.exe", "MZ\x90\x00");
    Write("ZM.EXE", "ZM\x90\x00");
    Write("TEXT.EXE", "A text that names MZ\n");
    Write("ANY.COM", std::string("\xb4\x4c\xcd\x21", 4));
    Write("ELF.COM", "\x7f" "ELF\x02\x01");
    Write("SCRIPT.COM", "#!/bin/sh\n");
    Write("MZ.BIN", "MZ\x90\x00");
    fs::create_directory("DIR.EXE");
    // A FIFO would block an open or a read for ever (no writer comes).
    ASSERT_EQ(::mkfifo("FIFO.EXE", 0644), 0);
    ASSERT_EQ(::mkfifo("FIFO.COM", 0644), 0);
    struct Case {
        const char* Name;
        bool Dos;
    };
    for (const Case& c : {Case{"mz.exe", true}, Case{"ZM.EXE", true}, Case{"TEXT.EXE", false}, Case{"ANY.COM", true},
                          Case{"ELF.COM", false}, Case{"SCRIPT.COM", false}, Case{"MZ.BIN", false},
                          Case{"DIR.EXE", false}, Case{"NONE.EXE", false}, Case{"FIFO.EXE", false},
                          Case{"FIFO.COM", false}}) {
        platform::ProgramLook look;
        platform::LookAtProgram(c.Name, c.Name, look);
        EXPECT_EQ(platform::IsDosProgram(look), c.Dos) << c.Name;
    }
}

TEST_F(DosRunTest, EmulatorFromTheVariableElseFromPath) {
    fs::create_directories("bin");
    Write("bin/dosbox", "#!/bin/sh\n", 0755);
    Write("dosbox", "#!/bin/sh\n", 0755);  // in the current directory: never taken
    char path[1280];
    ::setenv("HANGAR_DOSBOX", (Scratch + "/bin/dosbox").c_str(), 1);
    ASSERT_TRUE(platform::FindDosEmulator(path, sizeof(path)));
    EXPECT_EQ(std::string(path), (Scratch + "/bin/dosbox"));
    ::setenv("HANGAR_DOSBOX", "/nonexistent/dosbox", 1);
    EXPECT_FALSE(platform::FindDosEmulator(path, sizeof(path)));

    ::unsetenv("HANGAR_DOSBOX");
    ::setenv("PATH", ("/nonexistent::" + (Scratch + "/bin")).c_str(), 1);
    ASSERT_TRUE(platform::FindDosEmulator(path, sizeof(path)));
    EXPECT_EQ(std::string(path), (Scratch + "/bin/dosbox"));
    // "", "." and relative entries name the game's directory or one below it: both
    // ./dosbox and bin/dosbox are executable, and neither is taken.
    ::setenv("PATH", "/nonexistent::.:bin:./bin", 1);
    EXPECT_FALSE(platform::FindDosEmulator(path, sizeof(path))) << path;
    // A bare name in the variable is looked up as "dosbox" is: ./dosbox is never it.
    ::setenv("HANGAR_DOSBOX", "dosbox", 1);
    EXPECT_FALSE(platform::FindDosEmulator(path, sizeof(path))) << path;
    ::setenv("PATH", ("/nonexistent:.:" + (Scratch + "/bin")).c_str(), 1);
    ASSERT_TRUE(platform::FindDosEmulator(path, sizeof(path)));
    EXPECT_EQ(std::string(path), (Scratch + "/bin/dosbox"));
}

TEST_F(DosRunTest, RunsDosboxWithTheLayerAndRemovesItsDirectory) {
    // As DOSBox, the stand-in runs RUN.BAT far enough to set the mark.
    FakeEmulator("touch \"$dir/D/STARTED\"\n");

    EXPECT_EQ(platform::RunProgram("sersetup.exe", " -com3 -episode 1 100% ", &Cable), 0);

    const std::string dir = ReadAll("TEMPDIR.TXT");
    ASSERT_EQ(dir.rfind("/tmp/hangar-dosbox-", 0), 0u) << dir;
    EXPECT_EQ(Lines("ARGS.TXT"),
              (std::vector<std::string>{"-conf", dir + "/serial.conf", "-noautoexec", "-c",
                                        "MOUNT C " + dir + "/C", "-c", "MOUNT D " + dir + "/D", "-c",
                                        "CALL D:\\RUN.BAT", "-c", "EXIT"}));
    EXPECT_EQ(ReadAll("LAYER.TXT"), "[serial]\nserial3=nullmodem server:127.0.0.1 port:2500\n");
    EXPECT_EQ(ReadAll("BATCH.TXT"),
              "@ECHO OFF\r\nECHO STARTED>D:\\STARTED\r\nC:\r\nC:\\sersetup.exe -com3 -episode 1 100%% \r\n");
    EXPECT_NE(ReadAll("CDRIVE.TXT").find("SERSETUP.EXE"), std::string::npos);  // C: is this directory
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));                          // all removed
    EXPECT_TRUE(fs::exists("SERSETUP.EXE"));                                    // the link only
    EXPECT_EQ(platform::LastRunReport().LineCount, 0);
}

TEST_F(DosRunTest, DriverInAnotherDirectoryRunsFromDriveE) {
    FakeEmulator("touch \"$dir/D/STARTED\"\n");
    fs::create_directories("drv");
    Write("drv/ser.exe", hangartest::SmallDosProgram());

    EXPECT_EQ(platform::RunProgram("drv/SER.EXE", " -com3", &Cable), 0);

    const std::string dir = ReadAll("TEMPDIR.TXT");
    EXPECT_EQ(ReadAll("EDRIVE.TXT"), "ser.exe\n");
    EXPECT_EQ(ReadAll("BATCH.TXT"), "@ECHO OFF\r\nECHO STARTED>D:\\STARTED\r\nC:\r\nE:\\SER.EXE -com3\r\n");
    std::vector<std::string> args = Lines("ARGS.TXT");
    EXPECT_NE(std::find(args.begin(), args.end(), "MOUNT E " + dir + "/E"), args.end());
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
    EXPECT_TRUE(fs::exists("drv/ser.exe"));
}

TEST_F(DosRunTest, DosboxThatCannotComeUpIsReportedWithItsLog) {
    struct Case {
        const char* Name;
        const char* Body;
        const char* First;
    };
    const Case cases[] = {
        // The cause is the last line that is not DOSBox's start-up or sound noise.
        {"NoMark",
         "echo 'Exit to error: Can'\\''t init SDL No available video device'\n"
         "echo 'ALSA lib seq_hw.c:466:(snd_seq_hw_open) open /dev/snd/seq failed' >&2\necho 'MIDI:Opened device:none'\n"
         "exit 0\n",
         "DOSBox: Exit to error: Can't init SDL No available video device"},
        {"NoMarkNoCause", "exit 0\n", "DOSBox ended before the DOS session came up."},
        // A signal is named as the cause, not the last line DOSBox wrote.
        {"Signal", "touch \"$dir/D/STARTED\"\necho 'ALSA:Can'\\''t open sequencer'\nkill -KILL $$\n",
         "DOSBox was ended by a signal (SIGKILL)."},
    };
    for (const Case& c : cases) {
        FakeEmulator(c.Body);
        EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), ENOEXEC) << c.Name;
        const std::string dir = ReadAll("TEMPDIR.TXT");
        const platform::RunReport& report = platform::LastRunReport();
        EXPECT_FALSE(report.Refused);
        ASSERT_EQ(report.LineCount, 2) << c.Name;
        EXPECT_EQ(std::string(report.Lines[0]), c.First);
        EXPECT_EQ(std::string(report.Lines[1]), "DOSBox's log: " + dir + "/dosbox.log");
        // The log is kept, with everything DOSBox printed; the rest is gone.
        const std::string log = ReadAll(dir + "/dosbox.log");
        EXPECT_NE(log.find("DOSBox version 0.74-3\n"), std::string::npos) << log;
        EXPECT_NE(log.find("ALSA lib: no card\n"), std::string::npos) << log;
        EXPECT_FALSE(fs::exists(fs::symlink_status(dir + "/C")));
        EXPECT_FALSE(fs::exists(dir + "/D"));
        EXPECT_TRUE(fs::exists("SERSETUP.EXE"));
        fs::remove_all(dir);
    }
}

// The run's directory goes under TMPDIR where DOSBox's mount line takes its path and
// the run screen's line can name the log whole; else under /tmp.
TEST_F(DosRunTest, TheRunDirectoryIsUnderTmpdirWhenTheLogLineNamesItWhole) {
    FakeEmulator("exit 0\n");  // no mark: a failed start, the log kept and named
    fs::create_directories("t/longer-than-the-line-allows");
    fs::create_directories("t/a b");
    // Directories other users may rename entries in are never used: one anyone may
    // write without the sticky bit, one group-writable, one that belongs to another
    // user; /tmp (sticky) and a sticky one are.
    fs::create_directories("open");
    ::chmod("open", 0777);
    fs::create_directories("group");
    ::chmod("group", 0775);
    fs::create_directories("sticky");
    ::chmod("sticky", 01777);
    fs::create_directories("theirs");
    ::chmod("theirs", 0755);
    const bool chowned = ::chown("theirs", 65534, 65534) == 0;
    struct Case {
        std::string Tmpdir;  // empty: unset
        std::string Base;
    };
    const Case cases[] = {
        {"", "/tmp"},
        {Scratch + "/t", Scratch + "/t"},                                          // 25 characters
        {Scratch + "/t/longer-than-the-line-allows", "/tmp"},                      // 54: the line would be cut
        {Scratch + "/t/a b", "/tmp"},                                              // a blank splits the mount line
        {"t", "/tmp"},                                                             // relative
        {Scratch + "/open", "/tmp"},
        {Scratch + "/group", "/tmp"},
        {Scratch + "/sticky", Scratch + "/sticky"},
        {chowned ? Scratch + "/theirs" : "", "/tmp"},
    };
    for (const Case& c : cases) {
        if (c.Tmpdir.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", c.Tmpdir.c_str(), 1);
        EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), ENOEXEC) << c.Tmpdir;
        const std::string dir = ReadAll("TEMPDIR.TXT");
        EXPECT_EQ(dir.rfind(c.Base + "/hangar-dosbox-", 0), 0u) << c.Tmpdir << ": " << dir;
        EXPECT_EQ(dir.size(), c.Base.size() + 21) << dir;
        ASSERT_EQ(platform::LastRunReport().LineCount, 2) << c.Tmpdir;
        EXPECT_EQ(std::string(platform::LastRunReport().Lines[1]), "DOSBox's log: " + dir + "/dosbox.log");
        EXPECT_TRUE(fs::is_regular_file(dir + "/dosbox.log")) << dir;
        fs::remove_all(dir);
    }
}

TEST_F(DosRunTest, ACommandLineThatDoesNotFitIsRefused) {
    platform::DosRunPlan plan;
    const std::string emulator = "/" + std::string(3000, 'e');
    const std::string dir = "/" + std::string(1100, 't');
    platform::PlanDosRun({emulator, dir, "", "SERSETUP.EXE", " -com3", &Cable}, plan);
    EXPECT_EQ(plan.Refusal, ENAMETOOLONG);
    // One that fits is planned whole.
    platform::PlanDosRun({emulator, "/tmp/hangar-dosbox-abcdef", "", "SERSETUP.EXE", " -com3", &Cable}, plan);
    EXPECT_EQ(plan.Refusal, 0);
    ASSERT_EQ(plan.ArgumentCount, 12);
    EXPECT_EQ(std::string(plan.Arguments[11]), "EXIT");
}

TEST_F(DosRunTest, RefusedRunsStartNothing) {
    FakeEmulator("touch \"$dir/D/STARTED\"\n");
    platform::DosSerialLine badPort = Cable;
    badPort.ComPort = 5;
    struct Case {
        const char* Tail;
        const platform::DosSerialLine* Serial;
        const char* Line;
    };
    const Case cases[] = {
        {" -com3 >OUT.TXT", &Cable, "Not run: the command line holds <, > or |, which DOSBox takes as redirection."},
        {" -com3 <IN.TXT", &Cable, "Not run: the command line holds <, > or |, which DOSBox takes as redirection."},
        {" -com3 a|b", nullptr, "Not run: the command line holds <, > or |, which DOSBox takes as redirection."},
        {" -com3 \r\nDEL *.*", &Cable, "Not run: the command line holds a control character, which DOSBox drops."},
        {" -com5", &badPort, "COM5 is not a serial port in DOSBox: the COM port must be 1 to 4."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", c.Tail, c.Serial), EINVAL) << c.Tail;
        EXPECT_TRUE(platform::LastRunReport().Refused);
        ASSERT_EQ(platform::LastRunReport().LineCount, 1);
        EXPECT_EQ(std::string(platform::LastRunReport().Lines[0]), c.Line);
        EXPECT_FALSE(fs::exists("ARGS.TXT")) << c.Tail;
        EXPECT_FALSE(fs::exists("OUT.TXT"));
    }
    // Past the 126 characters that reach the program, nothing is looked at.
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3" + std::string(120, 'x') + ">OUT.TXT", &Cable), 0);
    EXPECT_TRUE(fs::exists("ARGS.TXT"));
}

TEST_F(DosRunTest, NoEmulatorIsAFailedStartWithItsLine) {
    ::unsetenv("HANGAR_DOSBOX");
    ::setenv("PATH", "/nonexistent", 1);
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), ENOEXEC);
    const platform::RunReport& report = platform::LastRunReport();
    EXPECT_FALSE(report.Refused);
    ASSERT_EQ(report.LineCount, 1);
    EXPECT_EQ(std::string(report.Lines[0]), "DOS programs need DOSBox: install dosbox or set HANGAR_DOSBOX.");
    // An emulator that is no program here: the start fails with its code.
    fs::create_directories("fake");
    Write("fake/dosbox", "echo this is a text\n", 0755);
    ::setenv("HANGAR_DOSBOX", (Scratch + "/fake/dosbox").c_str(), 1);
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), ENOEXEC);
    ASSERT_EQ(platform::LastRunReport().LineCount, 1);
    EXPECT_EQ(std::string(platform::LastRunReport().Lines[0]), "DOSBox could not be started: " + Scratch + "/fake/dosbox");
    // A long path is named whole: the run screen wraps the line.
    const std::string deep = "fake/" + std::string(60, 'd');
    fs::create_directories(deep);
    Write(deep + "/dosbox", "echo this is a text\n", 0755);
    ::setenv("HANGAR_DOSBOX", (Scratch + "/" + deep + "/dosbox").c_str(), 1);
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), ENOEXEC);
    EXPECT_EQ(std::string(platform::LastRunReport().Lines[0]),
              "DOSBox could not be started: " + Scratch + "/" + deep + "/dosbox");
    // A native program runs as before, and a report does not outlive its run.
    Write("native.exe", "#!/bin/sh\n: > RAN.TXT\n", 0755);
    EXPECT_EQ(platform::RunProgram("native.exe", " -com3", &Cable), 0);
    EXPECT_TRUE(fs::exists("RAN.TXT"));
    EXPECT_EQ(platform::LastRunReport().LineCount, 0);
}

// A DOS program of a device's name opens that device in DOS (DOSBox hung at CON and
// NUL, and came back without a word from AUX and COM1), and an image too short to
// load hung it too: refused with one line before DOSBox starts.
TEST_F(DosRunTest, DeviceNamesAndBrokenImagesAreRefusedBeforeDosbox) {
    FakeEmulator("touch \"$dir/D/STARTED\"\n");
    struct Case {
        const char* Name;
        std::string Bytes;
        const char* Line;
    };
    const std::string program = hangartest::SmallDosProgram();
    std::string noImage = program;
    noImage[4] = 0;  // no pages
    std::string headerPastEnd = program;
    headerPastEnd[8] = 40;  // a header of 640 bytes in a file of 64
    const Case cases[] = {
        {"CON.COM", "\xcd\x20", "Not run: CON.COM names a DOS device, not a program."},
        {"nul.com", "\xcd\x20", "Not run: nul.com names a DOS device, not a program."},
        {"AUX.COM", "\xcd\x20", "Not run: AUX.COM names a DOS device, not a program."},
        {"COM1.COM", "\xcd\x20", "Not run: COM1.COM names a DOS device, not a program."},
        {"lpt2.exe", program, "Not run: lpt2.exe names a DOS device, not a program."},
        {"PRN.EXE", program, "Not run: PRN.EXE names a DOS device, not a program."},
        {"SHORT.EXE", "MZ", "Not run: SHORT.EXE is too short to be a DOS program."},
        {"HEADER.EXE", program.substr(0, 27), "Not run: HEADER.EXE is too short to be a DOS program."},
        {"NOIMAGE.EXE", noImage, "Not run: NOIMAGE.EXE is too short to be a DOS program."},
        {"PASTEND.EXE", headerPastEnd, "Not run: PASTEND.EXE is too short to be a DOS program."},
        {"EMPTY.COM", "", "Not run: EMPTY.COM is too short to be a DOS program."},
    };
    for (const Case& c : cases) {
        Write(c.Name, c.Bytes);
        EXPECT_EQ(platform::RunProgram(c.Name, " -com3", &Cable), EINVAL) << c.Name;
        EXPECT_TRUE(platform::LastRunReport().Refused) << c.Name;
        ASSERT_EQ(platform::LastRunReport().LineCount, 1) << c.Name;
        EXPECT_EQ(std::string(platform::LastRunReport().Lines[0]), c.Line);
        EXPECT_FALSE(fs::exists("ARGS.TXT")) << c.Name;
    }
    // Names that only begin like a device, and a well-formed image, run.
    for (const char* name : {"CONSOLE.COM", "COM.EXE", "COM10.COM", "NULL.EXE"}) {
        Write(name, program);
        EXPECT_EQ(platform::RunProgram(name, " -com3", &Cable), 0) << name;
        EXPECT_TRUE(fs::exists("ARGS.TXT")) << name;
        fs::remove("ARGS.TXT");
    }
}

// DOSBox asked for the user's configuration (-userconf) makes ~/.dosbox and a
// configuration there when there is none: it is named only where it exists.
TEST_F(DosRunTest, TheUsersConfigurationIsReadWhereItExistsAndNeverMade) {
    FakeEmulator("touch \"$dir/D/STARTED\"\n");
    hangartest::SavedVariable home{"HOME"};
    fs::create_directories("home");
    ::setenv("HOME", (Scratch + "/home").c_str(), 1);
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), 0);
    std::vector<std::string> args = Lines("ARGS.TXT");
    ASSERT_FALSE(args.empty());
    EXPECT_EQ(args[0], "-conf");  // the layer alone, which DOSBox reads instead of making one
    EXPECT_EQ(std::find(args.begin(), args.end(), "-userconf"), args.end());

    fs::create_directories("home/.dosbox");
    Write("home/.dosbox/dosbox-0.74-3.conf", "[sdl]\n");
    Write("home/.dosbox/dosbox-0.74-2.conf", "[sdl]\n");
    Write("home/.dosbox/notes.conf", "[sdl]\n");
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), 0);
    args = Lines("ARGS.TXT");
    ASSERT_GE(args.size(), 3u);
    EXPECT_EQ(args[0], "-conf");
    EXPECT_EQ(args[1], Scratch + "/home/.dosbox/dosbox-0.74-3.conf");
    EXPECT_EQ(args[2], "-conf");
}

// A session that came up but whose serial line failed ran (0), and the report gives
// DOSBox's own line for the port and where its log is kept; a DOSBox that ended
// with a failure status says so. A good run leaves no report.
TEST_F(DosRunTest, AFailedSerialLineOrStatusIsReportedWithTheLog) {
    struct Case {
        const char* Name;
        const char* Body;
        const char* First;  // "": a good run
    };
    const Case cases[] = {
        {"PortTaken", "echo 'Serial3: Modem could not open TCP port 2400.'\n",
         "DOSBox's COM3: Modem could not open TCP port 2400."},
        {"ConnectionFailed", "echo 'Serial3: Connection failed.'\necho 'ALSA:Can'\\''t open sequencer'\n",
         "DOSBox's COM3: Connection failed."},
        {"OtherPortsLine", "echo 'Serial1: Connection failed.'\n", ""},
        {"Connected", "echo 'Serial3: Connected to 127.0.0.1'\necho 'Serial3: Disconnected.'\n", ""},
        {"FailureStatus", "echo 'Exit to error: out of memory'\nexit 3\n", "DOSBox ended with status 3: Exit to error: out of memory"},
    };
    for (const Case& c : cases) {
        FakeEmulator(std::string("touch \"$dir/D/STARTED\"\n") + c.Body);
        EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), 0) << c.Name;
        const std::string dir = ReadAll("TEMPDIR.TXT");
        const platform::RunReport& report = platform::LastRunReport();
        EXPECT_FALSE(report.Refused);
        if (*c.First == '\0') {
            EXPECT_EQ(report.LineCount, 0) << c.Name;
            EXPECT_FALSE(fs::exists(fs::symlink_status(dir))) << c.Name;
            continue;
        }
        ASSERT_EQ(report.LineCount, 2) << c.Name;
        EXPECT_EQ(std::string(report.Lines[0]), c.First);
        EXPECT_EQ(std::string(report.Lines[1]), "DOSBox's log: " + dir + "/dosbox.log");
        EXPECT_TRUE(fs::is_regular_file(dir + "/dosbox.log")) << c.Name;
        EXPECT_FALSE(fs::exists(dir + "/D")) << c.Name;
        fs::remove_all(dir);
    }
}

}  // namespace
