// Hostile WAD file names: names that would change what runsel.bat does when a DOS
// command interpreter or a POSIX shell runs it (separators, substitutions, quotes,
// redirections, variables, line ends, leading dashes) and names the batch line
// cannot carry (bytes above 127, invalid UTF-8, very long names). The whole program
// runs in a directory holding all of them and one safe name: the list passes every
// hostile name over, the safe one is number 1 and chosen, and nothing of a hostile
// name ever reaches runsel.bat.
#include <string>
#include <vector>

#include "console.h"
#include "fixture.h"
#include "keyboard.h"
#include "picker.h"
#include "wadlist.h"

namespace {

using namespace wadpicker;

std::vector<std::string> HostileNames() {
    return {
        "a;touch CANARY.wad",
        "$(touch CANARY).wad",
        "`touch CANARY`.wad",
        "\"dquoted\".wad",
        "two words.wad",
        " leading.wad",
        "amp&del x.wad",
        "pipe|more.wad",
        "percent%PATH%.wad",
        "caret^&echo.wad",
        "-file.wad",
        "-warp 1 1.wad",
        "@response.wad",
        "semi;colon.wad",
        "line\nend.wad",
        "carriage\rreturn.wad",
        "high\x81\xe4.wad",
        "utf8\xc3\xa9.wad",
        "invalid\xc3\x28utf8.wad",
        "lone\xff.wad",
        std::string(250, 'L') + ".wad",
        ">redirect.wad",
        "<input.wad",
        "star*.wad",
        "what?.wad",
        "paren(1).wad",
        "back\\slash.wad",
        "excl!mark.wad",
        "equals=x.wad",
        "comma,x.wad",
        "tab\tx.wad",
        "esc\x1b[2J.wad",
    };
}

int RunAsMain(std::string_view keys) {
    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    platform::ScriptKeys(keys);
    platform::ScriptEndOfInput();
    return platform::RunCatchingExit([] {
        RunWadPicker();
        platform::ExitProgram(0);
    });
}

using HostileWads = WadDirectoryTest;

TEST_F(HostileWads, PassedOverAndNeverInTheBatchFile) {
    const std::vector<std::string> hostile = HostileNames();
    ASSERT_GE(hostile.size(), 20u);
    for (const std::string& name : hostile) MakeFile(name);
    MakeFile("SAFE_1-2.wad");
    // Every name was made as spelled (the oracle sees them all in the directory).
    ASSERT_EQ(DirectoryOrderWads().size(), hostile.size() + 1);

    struct Case {
        const char* Keys;
        std::string Batch;
    } cases[] = {
        {"1\r", "doom -file SAFE_1-2.wad\r\n"},  // the safe name is number 1, wherever the directory puts it
        {"2\r", ""},                             // nothing else is listed, so 2 is no choice
        {"33\r", ""},                            // nor any number a hostile name could have had
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Keys);
        MakeFile("runsel.bat", "doom -file OLD.wad\r\n");
        EXPECT_EQ(RunAsMain(c.Keys), 0);
        EXPECT_EQ(FileBytes("runsel.bat"), c.Batch);
        EXPECT_EQ(Picker.WadNumber, 2);  // one file listed: the end marker came after it
        EXPECT_EQ(std::string(Picker.WadNames[1].View()), "SAFE_1-2");
    }
}

// The list itself: one line for the safe name on row 4, no line for any other.
TEST_F(HostileWads, OnlyTheSafeNameIsShown) {
    for (const std::string& name : HostileNames()) MakeFile(name);
    MakeFile("SAFE.wad");
    platform::ScriptKeys("0\r");
    ASSERT_EQ(platform::RunCatchingExit([] { ListWads(Picker); }), platform::NoExitStatus);
    EXPECT_EQ(Cells(20, 4, 12), "[1  ]  SAFE ");
    for (int row = 5; row <= 18; ++row) EXPECT_EQ(RowText(row), std::string(80, ' ')) << "row " << row;
    EXPECT_EQ(Cells(10, 20, 6), "<ENDE>");
}

}  // namespace
