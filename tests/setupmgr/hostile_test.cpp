// Hostile texts in the setup: shell syntax, quotes, line ends, leading dashes, full
// fields and bytes above 127 in SerialDriver, DialNumber, ExtraArgs and GameConfig.
// The main menu's R runs a recording driver, which writes each argument it gets
// NUL-separated, so an argument holding a line end reads back whole. The driver must
// get exactly the first 126 characters of the command line split at blanks, nothing
// may run but the driver named (no file appears beside it), and a driver of the same
// name elsewhere on PATH is never run.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "launch.h"
#include "menus.h"
#include "quomel_fixture.h"
#include "store.h"

namespace {

using namespace quomeltest;

// Writes its arguments NUL-separated into ARGS.BIN in the current directory.
constexpr const char* RecordingDriver = "#!/bin/sh\nprintf '%s\\0' \"$@\" > ARGS.BIN\n";
// Leaves a mark when run: it must never be.
constexpr const char* DecoyDriver = "#!/bin/sh\ntouch DECOY\n";

enum class Field { SerialDriver, DialNumber, ExtraArgs, GameConfig };

struct HostileCase {
    const char* Name;
    Field Where;
    std::string Value;
    std::string Arrives;  // one argument the driver must get whole ("" for driver names)
};

std::vector<HostileCase> HostileCases() {
    using F = Field;
    return {
        {"DialSemicolon", F::DialNumber, "1;touch CANARY", "1;touch"},
        {"DialCommandSubstitution", F::DialNumber, "$(touch CANARY)", "$(touch"},
        {"DialBackquotes", F::DialNumber, "`touch CANARY`", "`touch"},
        {"DialQuotes", F::DialNumber, "'\"5551234\"'", "'\"5551234\"'"},
        {"DialLineEnd", F::DialNumber, "12\ntouch CANARY", "12\ntouch"},
        {"DialLeadingDash", F::DialNumber, "-deathmatch", "-deathmatch"},
        {"DialFullLength", F::DialNumber, "12345678901234567890", "12345678901234567890"},
        {"DialHighBytes", F::DialNumber, "\x81\xe4\xff\x80", "\x81\xe4\xff\x80"},
        {"DialAndAnd", F::DialNumber, "1&&touch CANARY", "1&&touch"},
        {"DialPipe", F::DialNumber, "1|touch CANARY", "1|touch"},
        {"ExtraRedirect", F::ExtraArgs, ">CANARY <ARGS.BIN 2>&1", ">CANARY"},
        {"ExtraGlobs", F::ExtraArgs, "* ?.EXE [A-Z]* ~", "*"},
        {"ExtraVariables", F::ExtraArgs, "$HOME ${PATH} %PATH% $0", "${PATH}"},
        {"ExtraBackslashes", F::ExtraArgs, "a\\ b \\\\ \\n \\", "a\\"},
        {"ExtraControlBytes", F::ExtraArgs, "a\tb\rc\x1b[2J", "a\tb\rc\x1b[2J"},
        {"ExtraEverythingAtOnce", F::ExtraArgs, ";touch CANARY & $(touch CANARY) | `touch CANARY`", "$(touch"},
        {"ExtraFullLengthRunsOfBlanks", F::ExtraArgs, "  -file   " + std::string(34, 'W') + "  .WAD", "-file"},
        {"ConfigSemicolon", F::GameConfig, ";touch CANAR", ";touch"},
        {"ConfigCommandSubstitution", F::GameConfig, "$(touch CAN)", "$(touch"},
        {"ConfigQuote", F::GameConfig, "\"A.CFG", "\"A.CFG"},
        {"ConfigLeadingDash", F::GameConfig, "-nomonsters", "-nomonsters"},
        {"ConfigHighBytes", F::GameConfig, "\xc4\x81\xff.CFG", "\xc4\x81\xff.CFG"},
        {"DriverSemicolon", F::SerialDriver, "R;touch CANA", ""},
        {"DriverCommandSubstitution", F::SerialDriver, "$(touch CAN)", ""},
        {"DriverBackquotes", F::SerialDriver, "`touch CAN`", ""},
        {"DriverLeadingDash", F::SerialDriver, "-R.EXE", ""},
        {"DriverLineEnd", F::SerialDriver, "R\ntouch C", ""},
        {"DriverBlank", F::SerialDriver, "R X.EXE", ""},
        {"DriverHighBytes", F::SerialDriver, "R\x81\xff.EXE", ""},
        {"DriverFullLength", F::SerialDriver, "ABCDEFGH.EXE", ""},
        {"DriverQuotes", F::SerialDriver, "'R'\".EXE\"", ""},
        {"DriverStar", F::SerialDriver, "R*.EXE", ""},
        {"DriverQuestionMark", F::SerialDriver, "R?.EXE", ""},
    };
}

// What the driver must get: the command line's first 126 characters split at
// blanks (byte 32 only), runs of blanks giving no empty arguments.
std::vector<std::string> ExpectedArguments(std::string_view line) {
    line = line.substr(0, 126);
    std::vector<std::string> args;
    std::string word;
    for (char c : line) {
        if (c != ' ') {
            word += c;
        } else if (!word.empty()) {
            args.push_back(word);
            word.clear();
        }
    }
    if (!word.empty()) args.push_back(word);
    return args;
}

std::vector<std::string> RecordedArguments() {
    std::vector<std::string> args;
    const std::string bytes = ReadWholeFile("ARGS.BIN");
    std::size_t start = 0;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] != '\0') continue;
        args.push_back(bytes.substr(start, at - start));
        start = at + 1;
    }
    return args;
}

std::vector<std::string> Entries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

void PutProgram(const std::string& path, const char* script) {
    WriteWholeFile(path, script);
    ASSERT_EQ(chmod(path.c_str(), 0755), 0) << path;
}

class HostileSetup : public QuomelTest {
protected:
    void SetUp() override {
        QuomelTest::SetUp();
        // A directory on PATH, outside the current one, holding decoys.
        char pattern[] = "/tmp/quomel-path-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        PathDir = pattern;
        const char* path = std::getenv("PATH");
        OldPath = path != nullptr ? path : "";
        ASSERT_EQ(setenv("PATH", (PathDir + ":" + OldPath).c_str(), 1), 0);
    }
    void TearDown() override {
        setenv("PATH", OldPath.c_str(), 1);
        std::error_code ignored;
        std::filesystem::remove_all(PathDir, ignored);
        QuomelTest::TearDown();
    }
    static void ClearDirectory() {
        for (const std::string& name : Entries()) std::filesystem::remove_all(name);
    }

    std::string PathDir;
    std::string OldPath;
};

TEST_F(HostileSetup, DriverGetsExactlyTheSplitLineAndNothingElseRuns) {
    const std::vector<HostileCase> cases = HostileCases();
    ASSERT_GE(cases.size(), 20u);
    for (const HostileCase& c : cases) {
        SCOPED_TRACE(c.Name);
        ClearDirectory();
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        NewSetup(setupmgr::Setup.ActiveSetup);
        SetupRecord& setup = setupmgr::Setup.ActiveSetup;
        setup.SerialDriver.Assign("RECORD.EXE");
        switch (c.Where) {
            case Field::SerialDriver: setup.SerialDriver.Assign(c.Value); break;
            case Field::DialNumber:
                setup.Connection = DialOut;
                setup.DialNumber.Assign(c.Value);
                break;
            case Field::ExtraArgs: setup.ExtraArgs.Assign(c.Value); break;
            case Field::GameConfig: setup.GameConfig.Assign(c.Value); break;
        }
        ASSERT_EQ(std::string(setup.SerialDriver.View()), c.Where == Field::SerialDriver ? c.Value : "RECORD.EXE")
            << "the value does not fit its field";
        const std::string driver(setup.SerialDriver.View());
        PutProgram(driver, RecordingDriver);
        PutProgram(PathDir + "/" + driver, DecoyDriver);
        // Names a glob in the driver's name would match.
        if (c.Name == std::string("DriverStar") || c.Name == std::string("DriverQuestionMark"))
            PutProgram("RX.EXE", DecoyDriver);
        const SetupRecord before = setup;

        // The main menu's R; back at the menu the input ends (keys queued behind the R
        // would count as typed during the game and be dropped).
        platform::ScriptKeys("r");
        platform::ScriptEndOfInput();
        EXPECT_EQ(platform::RunCatchingExit(MainMenu), 255);

        const std::vector<std::string> got = RecordedArguments();
        EXPECT_EQ(got, ExpectedArguments(BuildGameArgs(setup).View()));
        if (!c.Arrives.empty()) {
            EXPECT_NE(std::find(got.begin(), got.end(), c.Arrives), got.end()) << "not whole";
        }
        std::vector<std::string> expectedEntries = {"ARGS.BIN", driver};
        if (c.Name == std::string("DriverStar") || c.Name == std::string("DriverQuestionMark"))
            expectedEntries.push_back("RX.EXE");
        std::sort(expectedEntries.begin(), expectedEntries.end());
        EXPECT_EQ(Entries(), expectedEntries) << "something beside the driver ran";
        EXPECT_FALSE(PathExists(PathDir + "/DECOY"));
        EXPECT_EQ(std::memcmp(&setup, &before, sizeof setup), 0);
    }
}

// The cut at 126 characters falls inside hostile text: the driver gets the head of it.
TEST_F(HostileSetup, CutAt126InsideHostileText) {
    SetupRecord& setup = setupmgr::Setup.ActiveSetup;
    NewSetup(setup);
    setup.SerialDriver.Assign("RECORD.EXE");
    setup.Connection = DialOut;
    setup.DialNumber.Assign("$(touch CANARY)`x`;|");
    setup.GameConfig.Assign("$(touch C);&");
    setup.GameType = Deathmatch;
    setup.StartLevel = 9;
    setup.ExtraArgs.Assign("-file;touch CANARY && $(rm -rf ARGS.BIN) `touch C`");
    const LineText line = BuildGameArgs(setup);
    ASSERT_GT(line.Size(), 126u);
    PutProgram("RECORD.EXE", RecordingDriver);
    RunSerialGame(setup);
    const std::vector<std::string> got = RecordedArguments();
    EXPECT_EQ(got, ExpectedArguments(line.View()));
    ASSERT_FALSE(got.empty());
    EXPECT_EQ(got.front(), "-com2");
    EXPECT_EQ(Entries(), (std::vector<std::string>{"ARGS.BIN", "RECORD.EXE"}));
}

// A driver that is not in the current directory is never looked for on PATH, not
// even when its name is that of a program there.
TEST_F(HostileSetup, DriverOnlyOnPathIsNeverRun) {
    for (const char* name : {"SERSETUP.EXE", "sh", "touch", "env"}) {
        SCOPED_TRACE(name);
        ClearDirectory();
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        PutProgram(PathDir + "/" + name, DecoyDriver);
        SetupRecord setup{};
        NewSetup(setup);
        setup.SerialDriver.Assign(name);
        setup.ExtraArgs.Assign("CANARY");  // "touch CANARY" if touch were found on PATH
        platform::ScriptKeys("x");         // the key at the report's pause
        RunSerialGame(setup);
        EXPECT_EQ(RowText(5), "DOS Error #2");
        EXPECT_EQ(RowText(6), "QUOMEL Could not load DOOM with this configuration.");
        EXPECT_EQ(Entries(), std::vector<std::string>{});
        EXPECT_FALSE(PathExists(PathDir + "/DECOY"));
    }
}

}  // namespace
