// DOS programs: which files are DOS programs, how the emulator is found, and whole
// runs through a stand-in for DOSBox (a script that records what it was given and
// acts as DOSBox would: it runs RUN.BAT's mark, or says why it could not come up).
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "console.h"
#include "dosrun.h"
#include "programrun.h"
#include "scratch_fixture.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void Write(const std::string& name, const std::string& bytes, mode_t mode = 0644) {
    std::ofstream(name, std::ios::binary) << bytes;
    ::chmod(name.c_str(), mode);
}

class DosRunTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        Write("SERSETUP.EXE", std::string("MZ") + std::string(62, '\0'));
    }
    // A stand-in for DOSBox at ./fake/dosbox. It writes its arguments (one a line)
    // to ARGS.TXT in the current directory, which is also C:, copies the layer and
    // the batch file, prints to its standard output and error, and then runs body.
    // The temporary directory is the one behind "-conf .../serial.conf".
    void FakeEmulator(const std::string& body) {
        fs::create_directories("fake");
        Write("fake/dosbox",
              "#!/bin/sh\n"
              "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TXT\n"
              "dir=$(printf '%s\\n' \"$@\" | sed -n 's|/serial.conf$||p')\n"
              "printf '%s' \"$dir\" > TEMPDIR.TXT\n"
              "cp \"$dir/serial.conf\" LAYER.TXT\n"
              "cp \"$dir/D/RUN.BAT\" BATCH.TXT\n"
              "ls \"$dir/C/\" > CDRIVE.TXT\n"
              "ls \"$dir/E/\" > EDRIVE.TXT 2>/dev/null\n"
              "echo 'DOSBox version 0.74-3'\n"
              "echo 'ALSA lib: no card' >&2\n" +
                  body,
              0755);
        ::setenv("HANGAR_DOSBOX", (Scratch + "/fake/dosbox").c_str(), 1);
    }
    std::vector<std::string> Lines(const std::string& name) {
        std::istringstream in(ReadAll(name));
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    hangartest::SavedVariable Emulator{"HANGAR_DOSBOX"};
    hangartest::SavedVariable Path{"PATH"};
    platform::DosSerialLine Cable{3, platform::DosSerialMode::Cable, "2400", "127.0.0.1:2500"};
};

TEST_F(DosRunTest, WhatIsADosProgram) {
    Write("mz.exe", "MZ\x90\x00");
    Write("ZM.EXE", "ZM\x90\x00");
    Write("TEXT.EXE", "A text that names MZ\n");
    Write("ANY.COM", std::string("\xb4\x4c\xcd\x21", 4));
    Write("ELF.COM", "\x7f" "ELF\x02\x01");
    Write("SCRIPT.COM", "#!/bin/sh\n");
    Write("MZ.BIN", "MZ\x90\x00");
    fs::create_directory("DIR.EXE");
    struct Case {
        const char* Name;
        bool Dos;
    };
    for (const Case& c : {Case{"mz.exe", true}, Case{"ZM.EXE", true}, Case{"TEXT.EXE", false}, Case{"ANY.COM", true},
                          Case{"ELF.COM", false}, Case{"SCRIPT.COM", false}, Case{"MZ.BIN", false},
                          Case{"DIR.EXE", false}, Case{"NONE.EXE", false}}) {
        EXPECT_EQ(platform::IsDosProgram(c.Name, c.Name), c.Dos) << c.Name;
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
    ::setenv("PATH", "/nonexistent::.", 1);  // "" and "." would be the game's directory
    ::chmod("dosbox", 0644);
    EXPECT_FALSE(platform::FindDosEmulator(path, sizeof(path)));
}

TEST_F(DosRunTest, RunsDosboxWithTheLayerAndRemovesItsDirectory) {
    // As DOSBox, the stand-in runs RUN.BAT far enough to set the mark.
    FakeEmulator("touch \"$dir/D/STARTED\"\n");

    EXPECT_EQ(platform::RunProgram("sersetup.exe", " -com3 -episode 1 100% ", &Cable), 0);

    const std::string dir = ReadAll("TEMPDIR.TXT");
    ASSERT_EQ(dir.rfind("/tmp/hangar-dosbox-", 0), 0u) << dir;
    EXPECT_EQ(Lines("ARGS.TXT"),
              (std::vector<std::string>{"-userconf", "-conf", dir + "/serial.conf", "-noautoexec", "-c",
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
    Write("drv/ser.exe", std::string("MZ") + std::string(62, '\0'));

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
        {"NoMark", "echo 'Exit to error: Can'\\''t init SDL No available video device'\nexit 0\n",
         "DOSBox: Exit to error: Can't init SDL No available video device"},
        {"Signal", "touch \"$dir/D/STARTED\"\necho 'Serial3: connected'\nkill -KILL $$\n",
         "DOSBox was ended by a signal: Serial3: connected"},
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
    // A native program runs as before, and a report does not outlive its run.
    Write("native.exe", "#!/bin/sh\n: > RAN.TXT\n", 0755);
    EXPECT_EQ(platform::RunProgram("native.exe", " -com3", &Cable), 0);
    EXPECT_TRUE(fs::exists("RAN.TXT"));
    EXPECT_EQ(platform::LastRunReport().LineCount, 0);
}

}  // namespace
