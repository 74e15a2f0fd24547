// SPDX-License-Identifier: GPL-2.0-or-later
// --help, -h, --version and unknown "--" words, answered by the built programs before
// anything else: in a directory where each would otherwise make a file (QUOMEL.CFG,
// runsel.bat, dump/) or draw its screen, nothing is made and only the answer printed.

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "harness.h"
#include "version.h"

namespace {

struct WordRun {
    int Status;
    std::string Out;
    std::string Err;
};

// Runs the program with one argument in dir, standard output into a file (or to the
// redirection given), under a time limit: a hang or a key wait shows as status 124.
// variables: further NAME=VALUE words for the program's environment.
WordRun RunWord(const e2e::ScratchDir& dir, const char* program, const std::string& word,
                const std::string& output = ">out.txt", const std::string& variables = "") {
    const std::string command = "cd '" + dir.Path + "' && DISPLAY= WAYLAND_DISPLAY= " + variables + " timeout " +
                                std::to_string(e2e::ScaledMs(10000) / 1000) + " '" + e2e::ProgramPath(program) +
                                "' '" + word + "' </dev/null " + output + " 2>err.txt";
    const int status = std::system(command.c_str());
    WordRun run{WIFEXITED(status) ? WEXITSTATUS(status) : -1, "", ""};
    e2e::ReadFile(dir.Path + "/out.txt", run.Out);
    e2e::ReadFile(dir.Path + "/err.txt", run.Err);
    std::filesystem::remove(dir.Path + "/out.txt");
    std::filesystem::remove(dir.Path + "/err.txt");
    return run;
}

// The directory's entries besides the given WAD, for the check that nothing was made.
std::string OtherEntries(const e2e::ScratchDir& dir) {
    std::string names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path))
        if (entry.path().filename() != "DOOM1.WAD") names += entry.path().filename().string() + " ";
    return names;
}

struct ProgramCase {
    const char* Program;
    const char* Variables[8];  // every variable the help names, nullptr-ended
};

const ProgramCase Programs[] = {
    {"LUMPLOOK", {"LUMPLOOK_WAD", nullptr}},
    {"QUOMEL", {"HANGAR_GAME", "HANGAR_DOSBOX", "QUOMEL_PORT", "QUOMEL_PEER", "TMPDIR", nullptr}},
    {"wadpicker", {"HANGAR_GAME", "DOOMWADDIR", "DOOMWADPATH", nullptr}},
};

class ProgramWords : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(ProgramWords, AreAnsweredBeforeAnythingElse) {
    const ProgramCase& c = GetParam();
    const std::string name = c.Program;
    e2e::ScratchDir dir;
    ASSERT_FALSE(dir.Path.empty());
    // A WAD for LUMPLOOK and wadpicker to read: without the words, each would make a file.
    const std::string wad = e2e::ProgramPath("wadbuild") + " sample '" + dir.Path + "/DOOM1.WAD'";
    ASSERT_EQ(std::system(wad.c_str()), 0);

    const WordRun help = RunWord(dir, c.Program, "--help");
    EXPECT_EQ(help.Status, 0);
    EXPECT_EQ(help.Err, "");
    EXPECT_EQ(help.Out.rfind(name + ", ", 0), 0u) << help.Out;
    EXPECT_NE(help.Out.find("\nUsage: " + name), std::string::npos) << help.Out;
    for (const char* section : {"\nEnvironment:\n", "\nFiles:\n", "\nExit status:\n"})
        EXPECT_NE(help.Out.find(section), std::string::npos) << section;
    for (const char* const* variable = c.Variables; *variable != nullptr; ++variable)
        EXPECT_NE(help.Out.find(std::string("\n  ") + *variable + " "), std::string::npos) << *variable;
    EXPECT_EQ(help.Out.find('\x1b'), std::string::npos) << "no screen drawn";
    EXPECT_EQ(RunWord(dir, c.Program, "-h").Out, help.Out);

    const WordRun version = RunWord(dir, c.Program, "--version");
    EXPECT_EQ(version.Status, 0);
    EXPECT_EQ(version.Out, name + " (Hangar Tools) " HANGAR_VERSION "\n");
    EXPECT_EQ(version.Err, "");

    for (const char* word : {"--verbose", "--", "--help=1", "--list"}) {
        if (name == "LUMPLOOK" && std::string(word) == "--list") continue;  // LUMPLOOK's own
        const WordRun other = RunWord(dir, c.Program, word);
        EXPECT_EQ(other.Status, 2) << word;
        EXPECT_EQ(other.Out, "") << word;
        EXPECT_EQ(other.Err, name + ": unknown option " + word + " (see " + name + " --help)\n") << word;
    }
    EXPECT_EQ(OtherEntries(dir), "") << "nothing made";

    // An answer that cannot be written fails as the program's other output does.
    const WordRun full = RunWord(dir, c.Program, "--version", ">/dev/full");
    EXPECT_EQ(full.Status, name == "LUMPLOOK" ? 3 : 101);
    EXPECT_EQ(full.Err, name + ": I/O error 101 (Disk write error) on standard output\n");
}

INSTANTIATE_TEST_SUITE_P(Programs, ProgramWords, ::testing::ValuesIn(Programs),
                         [](const ::testing::TestParamInfo<ProgramCase>& info) { return info.param.Program; });

// The list of a real WAD: freedoom1's 36 levels, one line each, no dump directory.
TEST(LumplookList, ListsFreedoomsLevelsAndMakesNothing) {
    e2e::ScratchDir dir;
    ASSERT_FALSE(dir.Path.empty());
    const WordRun list =
        RunWord(dir, "LUMPLOOK", "--list", ">out.txt", "LUMPLOOK_WAD=/usr/share/games/doom/freedoom1.wad");
    EXPECT_EQ(list.Status, 0);
    EXPECT_EQ(list.Err, "");
    int lines = 0;
    for (char ch : list.Out) lines += ch == '\n';
    EXPECT_EQ(lines, 36) << list.Out;
    EXPECT_EQ(list.Out.rfind("E1M1\tDOOM\t", 0), 0u) << list.Out;
    EXPECT_FALSE(std::filesystem::exists(dir.Path + "/dump"));
}

}  // namespace
