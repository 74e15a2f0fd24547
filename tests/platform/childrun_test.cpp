// SPDX-License-Identifier: GPL-2.0-or-later
// The logged run's private directory, as the DOS run uses it: the base it goes
// under, what is made and removed in it, what earlier runs left there, and a base
// that fails named as the cause.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dosrun_fixture.h"
#include "run/childrun.h"

namespace {

using namespace dosruntest;

class RunDirectoryTest : public DosRunTest {};

// What ended runs left in the runs' base directory, made by hand: the next run
// removes the log of a failed run and the whole setup of a run whose QUOMEL was
// ended, once they are old and nothing holds their log; it leaves everything else.
TEST_F(RunDirectoryTest, DirectoriesThatEndedRunsLeftAreRemovedByALaterRun) {
    FakeEmulator("flock -n \"$dir/dosbox.log\" true || echo held > LOCKED.TXT\n"
                 "touch \"$dir/D/STARTED\"\n");
    fs::create_directories("base");
    ::setenv("TMPDIR", (Scratch + "/base").c_str(), 1);
    fs::create_directories("game");
    Write("game/DOOM.EXE", "MZ");
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    struct Left {
        const char* Name;
        bool Setup;    // the whole setup of an ended run, not only the log
        bool Log;
        bool Fresh;    // its run ended just now
        bool Locked;   // something holds its log
        mode_t Mode;
        const char* Extra;  // one more file, not of a run
        bool Removed;
    };
    const Left left[] = {
        {"hangar-dosbox-failed", false, true, false, false, 0700, nullptr, true},
        {"hangar-dosbox-killed", true, true, false, false, 0700, nullptr, true},
        {"hangar-dosbox-recent", false, true, true, false, 0700, nullptr, false},
        {"hangar-dosbox-inuse1", true, true, false, true, 0700, nullptr, false},
        {"hangar-dosbox-nolog1", true, false, false, false, 0700, nullptr, false},
        {"hangar-dosbox-shared", false, true, false, false, 0755, nullptr, false},
        {"hangar-dosbox-extra1", false, true, false, false, 0700, "NOTES.TXT", false},
        {"hangar-dosbox-toolong", false, true, false, false, 0700, nullptr, false},
    };
    std::vector<int> locks;
    for (const Left& l : left) {
        const std::string dir = "base/" + std::string(l.Name);
        fs::create_directories(dir);
        if (l.Setup) {
            fs::create_directory_symlink(Scratch + "/game", dir + "/C");
            fs::create_directory_symlink(Scratch + "/game", dir + "/E");
            Write(dir + "/serial.conf", "[serial]\n");
            fs::create_directories(dir + "/D");
            Write(dir + "/D/RUN.BAT", "@ECHO OFF\r\n");
            Write(dir + "/D/STARTED", "STARTED\r\n");
        }
        if (l.Log) Write(dir + "/dosbox.log", "DOSBox version 0.74-3\n");
        if (l.Extra != nullptr) Write(dir + "/" + l.Extra, "mine\n");
        if (l.Locked) {
            locks.push_back(::open((dir + "/dosbox.log").c_str(), O_RDONLY | O_CLOEXEC));
            ASSERT_EQ(::flock(locks.back(), LOCK_EX), 0);
        }
        ::chmod(dir.c_str(), l.Mode);
        if (!l.Fresh) fs::last_write_time(dir, old);
    }
    // A link of that name to a directory that looks like a failed run's.
    fs::create_directories("elsewhere");
    Write("elsewhere/dosbox.log", "x\n");
    ::chmod("elsewhere", 0700);
    fs::last_write_time("elsewhere", old);
    fs::create_directory_symlink(Scratch + "/elsewhere", "base/hangar-dosbox-linked");

    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), 0);
    EXPECT_EQ(ReadAll("LOCKED.TXT"), "held\n");  // the running DOSBox's directory is taken by no one
    for (const Left& l : left) {
        const std::string dir = "base/" + std::string(l.Name);
        EXPECT_EQ(fs::exists(fs::symlink_status(dir)), !l.Removed) << l.Name;
        if (l.Removed) continue;
        EXPECT_EQ(fs::exists(dir + "/dosbox.log"), l.Log) << l.Name;
        EXPECT_EQ(fs::exists(dir + "/D/RUN.BAT"), l.Setup) << l.Name;
    }
    EXPECT_TRUE(fs::exists("base/hangar-dosbox-extra1/NOTES.TXT"));
    EXPECT_TRUE(fs::is_symlink("base/hangar-dosbox-linked"));
    EXPECT_TRUE(fs::exists("elsewhere/dosbox.log"));
    EXPECT_TRUE(fs::exists("game/DOOM.EXE"));  // the links were removed, not followed
    for (int fd : locks) ::close(fd);
}

// What DOSBox leaves running ends with the run (its process group and every
// process below this program). A process that still holds a log, as one that got
// away from an earlier QUOMEL would (here the test itself holds it), keeps its
// directory until it lets go.
TEST_F(RunDirectoryTest, TheDirectoryOfALogStillHeldIsKept) {
    fs::create_directories("base");
    ::setenv("TMPDIR", (Scratch + "/base").c_str(), 1);
    FakeEmulator("sleep 30 &\necho $! > SLEEP.PID\nexit 0\n");  // no mark: the log stays
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), ENOEXEC);
    const std::string dir = ReadAll("TEMPDIR.TXT");
    const pid_t sleeper = std::atoi(ReadAll("SLEEP.PID").c_str());
    ASSERT_GT(sleeper, 0);
    const bool outlived = ::kill(sleeper, 0) == 0;
    if (outlived) ::kill(sleeper, SIGKILL);
    EXPECT_FALSE(outlived) << "what DOSBox left running outlived the run";

    const int held = ::open((dir + "/dosbox.log").c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_SH), 0);
    const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
    fs::last_write_time(dir, old);
    FakeEmulator("touch \"$dir/D/STARTED\"\n");
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), 0);
    EXPECT_TRUE(fs::exists(dir + "/dosbox.log"));  // still held

    ::close(held);
    fs::last_write_time(dir, old);
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
}

// What the DOS program writes on D: (and what DOSBox leaves in the directory) goes
// with the run's directory; links in it are removed, never followed.
TEST_F(RunDirectoryTest, TheRunDirectoryIsRemovedWholeAfterTheRun) {
    fs::create_directories("keep");
    Write("keep/MINE.TXT", "mine\n");
    FakeEmulator("touch \"$dir/D/STARTED\"\n"
                 "mkdir -p \"$dir/D/SAVES/OLD\"\n"
                 "echo save > \"$dir/D/SAVES/OLD/DOOMSAV0.DSG\"\n"
                 "echo x > \"$dir/D/GAME.LOG\"\n"
                 "ln -s \"$PWD/keep\" \"$dir/D/LINK\"\n"
                 "echo x > \"$dir/capture.txt\"\n");
    EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), 0);
    const std::string dir = ReadAll("TEMPDIR.TXT");
    ASSERT_EQ(dir.rfind("/tmp/hangar-dosbox-", 0), 0u) << dir;
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir)));
    EXPECT_EQ(ReadAll("keep/MINE.TXT"), "mine\n");
}

// A temporary directory that does not exist (or cannot take the run) is named as
// the cause, not left to look like a missing driver.
TEST_F(RunDirectoryTest, ATemporaryDirectoryThatFailsIsNamedAsTheCause) {
    FakeEmulator("touch \"$dir/D/STARTED\"\n");
    Write("plain", "x\n");
    struct Case {
        std::string Tmpdir;
        int Code;
        std::string Line;
    };
    const Case cases[] = {
        {Scratch + "/none", ENOENT, "Temporary directory " + Scratch + "/none: No such file or directory"},
        {Scratch + "/plain", ENOTDIR, "Temporary directory " + Scratch + "/plain: Not a directory"},
        // The longest TMPDIR a DOS run takes (33 characters): the line passes 79.
        {Scratch + "/none-long", ENOENT, "Temporary directory " + Scratch + "/none-long: No such file or directory"},
    };
    for (const Case& c : cases) {
        ::setenv("TMPDIR", c.Tmpdir.c_str(), 1);
        EXPECT_EQ(platform::RunProgram("SERSETUP.EXE", " -com3", &Cable), c.Code) << c.Tmpdir;
        const platform::RunReport& report = platform::LastRunReport();
        EXPECT_FALSE(report.Refused);
        ASSERT_EQ(report.LineCount, 1) << c.Tmpdir;
        EXPECT_EQ(std::string(report.Lines[0]), c.Line);
        EXPECT_FALSE(fs::exists("ARGS.TXT"));
    }
}

// A full temporary directory (a 4 KiB memory file system, filled) is named as the
// cause too, with the system's reason, not left as a bare "DOS Error #28". The file
// system is mounted in a mount namespace of this test's own process, so it goes with
// the process; where no namespace or mount can be had (not root), the test is skipped.
// So it is where "/" cannot be made private (in a chroot "/" is no mount point:
// EINVAL), since a mount would then reach the system's own mount table.
TEST_F(RunDirectoryTest, AFullTemporaryDirectoryIsNamedAsTheCause) {
    FakeEmulator("touch \"$dir/D/STARTED\"\n");
    if (::unshare(CLONE_NEWNS) != 0) GTEST_SKIP() << "no mount namespace here: " << std::strerror(errno);
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "no private mount of / here: " << std::strerror(errno);
    const std::string full = Scratch + "/full";
    fs::create_directories(full);
    if (::mount("tmpfs", full.c_str(), "tmpfs", 0, "size=4k,mode=0700") != 0) {
        GTEST_SKIP() << "no tmpfs mount here: " << std::strerror(errno);
    }
    {
        std::ofstream fill(full + "/fill", std::ios::binary);
        const std::string block(1024, 'x');
        for (int i = 0; i < 16 && fill; ++i) fill << block;
    }
    ::setenv("TMPDIR", full.c_str(), 1);
    const int code = platform::RunProgram("SERSETUP.EXE", " -com3", &Cable);
    ::umount2(full.c_str(), MNT_DETACH);
    EXPECT_EQ(code, ENOSPC);
    const platform::RunReport& report = platform::LastRunReport();
    EXPECT_FALSE(report.Refused);
    ASSERT_EQ(report.LineCount, 1);
    const std::string line(report.Lines[0]);
    EXPECT_EQ(line.rfind("Temporary directory " + full, 0), 0u) << line;
    EXPECT_NE(line.find(": No space left on device"), std::string::npos) << line;
    EXPECT_FALSE(fs::exists("ARGS.TXT"));
}

// The base of the run directories: TMPDIR where no other user can rename entries in
// it, else the fallback on the same terms, else the run is refused (EPERM).
TEST_F(RunDirectoryTest, TheRunBaseIsADirectoryNoOtherUserCanChange) {
    struct Dir {
        const char* Name;
        mode_t Mode;
        bool Theirs;  // owned by another user
        bool Safe;
    };
    const Dir dirs[] = {
        {"private", 0700, false, true}, {"shared", 0755, false, true},   {"sticky", 01777, false, true},
        {"open", 0777, false, false},   {"group", 0770, false, false},   {"others", 0703, false, false},
        {"theirs", 0755, true, false},  {"theirsticky", 01777, true, false},
    };
    for (const Dir& d : dirs) {
        fs::create_directories(d.Name);
        ASSERT_EQ(::chmod(d.Name, d.Mode), 0);
        if (d.Theirs && ::chown(d.Name, 65534, 65534) != 0) continue;  // not root: no other owner to give
        struct stat info;
        ASSERT_EQ(::stat(d.Name, &info), 0);
        EXPECT_EQ(platform::IsSafeBaseDirectory(info), d.Safe) << d.Name;
    }
    struct Case {
        std::string Tmpdir;
        std::string Fallback;
        int Code;
        std::string Base;
    };
    const Case cases[] = {
        {Scratch + "/private", "/nonexistent", 0, Scratch + "/private"},
        {Scratch + "/open", Scratch, 0, Scratch},
        {Scratch + "/open", Scratch + "/group", EPERM, Scratch + "/group"},
        {"", Scratch + "/open", EPERM, Scratch + "/open"},
        {Scratch + "/none", "/tmp", ENOENT, Scratch + "/none"},
    };
    for (const Case& c : cases) {
        if (c.Tmpdir.empty())
            ::unsetenv("TMPDIR");
        else
            ::setenv("TMPDIR", c.Tmpdir.c_str(), 1);
        char base[1280];
        EXPECT_EQ(platform::ChooseRunBase(40 + Scratch.size(), base, sizeof(base), c.Fallback.c_str()), c.Code) << c.Tmpdir;
        EXPECT_EQ(std::string(base), c.Base) << c.Tmpdir;
    }
}

}  // namespace
