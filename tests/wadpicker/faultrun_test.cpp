// SPDX-License-Identifier: GPL-2.0-or-later
// Fault runs of the whole WAD picker: a clean run (list three WADs, choose number 2,
// write runsel.bat) is counted operation by operation, then every file operation of
// it is made to fail in turn with each code that matters, and the outcome of each
// run is checked against the table of outcomes by operation: the exit status, the
// one-line report on the screen, the terminal restore, the bytes of runsel.bat and
// whether the final clear happened.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "batchfile.h"
#include "console.h"
#include "faultrun_fixture.h"
#include "files.h"
#include "files/filefaults.h"
#include "wadpicker_fixture.h"
#include "keyboard.h"
#include "picker.h"
#include "wadlist.h"

namespace {

using namespace wadpicker;
using namespace hangartest;

const std::string OldBatch = "doom -file OLD.wad\r\n";

// The whole screen, row after row, so that a report wrapped over two rows reads whole.
std::string ScreenBytes() {
    std::string all;
    for (int row = 1; row <= platform::ScreenRows; ++row) all += RowText(row);
    return all;
}

// The program as its main runs it: the normal end is the exit with status 0.
void RunAsMain() {
    RunWadPicker();
    platform::ExitProgram(0);
}

bool ScreenCleared() {
    for (int row = 1; row <= platform::ScreenRows; ++row)
        for (int column = 1; column <= platform::ScreenColumns; ++column) {
            const platform::ScreenCell cell = platform::CellAt(column, row);
            if (cell.Char != ' ' || cell.Attr != 7) return false;
        }
    return true;
}

class WadpickerFaultRun : public WadDirectoryTest {
protected:
    void SetUp() override {
        WadDirectoryTest::SetUp();
        MakeWads(3);
        Order = DirectoryOrderWads();
        ASSERT_EQ(Order.size(), 3u);
    }

    // A fresh run on the same directory, runsel.bat holding an old line, with the
    // fault (if any) switched on. Returns the exit status.
    int Run(Op op, int code, int skip) {
        MakeFile("runsel.bat", OldBatch);
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        platform::ClearFileFaults();
        if (code != 0) platform::FailNextFileOperation(op, code, skip);
        platform::ScriptKeys("2\r");
        platform::ScriptEndOfInput();  // a flow that asks for more keys ends with 255, never hangs
        return platform::RunCatchingExit(RunAsMain);
    }

    std::vector<std::string> Order;
};

// What each failure gives, by the rules of the batch file and the list (the
// searches are those over "*.wad", the fourth finds the end; the closes are those
// of the empty file and of the appended line):
// - the search failing ends the list there, without a message, so a failure at
//   the first or second search leaves number 2 unlisted: no choice, an empty
//   runsel.bat;
// - a delete that finds nothing to delete (2) is no failure; any other failed delete,
//   create, write or close is the I/O error stop with the code, the screen not
//   cleared; runsel.bat is as far as the run got: untouched after the delete, gone
//   after the create, empty after the first close or the write (no part of the line
//   is left), the whole line after the last close;
// - the append open failing shows the German message and the run ends normally.
struct Outcome {
    int Status;         // the exit status; 0 is the normal end
    std::string Batch;  // runsel.bat afterwards, "<missing>" when there is none
};

TEST_F(WadpickerFaultRun, EveryFileOperationFailingInTurn) {
    const std::string chosenLine = "doom -file " + Order[1] + "\r\n";

    // The clean run and its operations.
    ASSERT_EQ(Run(Op::Open, 0, 0), 0);
    ASSERT_EQ(FileBytes("runsel.bat"), chosenLine);
    ASSERT_TRUE(ScreenCleared());
    const OperationCounts counts = CountOperations();

    // The table of outcomes by operation; the kinds it names are exactly those the
    // clean run makes, so each rule is tried and no operation goes untried.
    constexpr std::array<Op, 6> Ruled = {Op::Search, Op::Delete, Op::Create, Op::Close, Op::Append, Op::Write};
    auto expected = [&](Op op, int code, int index) -> Outcome {
        switch (op) {
            case Op::Search: return {0, index == 0 || index == 1 ? "" : chosenLine};
            case Op::Delete: return code == 2 ? Outcome{0, chosenLine} : Outcome{code, OldBatch};
            case Op::Create: return {code, "<missing>"};
            case Op::Close: return {code, index == 0 ? "" : chosenLine};
            case Op::Append: return {0, ""};
            case Op::Write: return {code, ""};
            default: return {-1, ""};
        }
    };
    for (Op op : AllOperations) {
        const bool ruled = std::find(Ruled.begin(), Ruled.end(), op) != Ruled.end();
        EXPECT_EQ(counts.Of(op) > 0, ruled) << OperationName(op) << ": " << counts.Of(op) << " in the clean run";
    }

    for (Op op : AllOperations) {
        for (int index = 0; index < counts.Of(op); ++index) {
            for (int code : FaultCodes) {
                SCOPED_TRACE(testing::Message() << OperationName(op) << " #" << index << " fails with " << code);
                const Outcome want = expected(op, code, index);
                EXPECT_EQ(Run(op, code, index), want.Status);
                EXPECT_EQ(FileBytes("runsel.bat"), want.Batch);
                EXPECT_TRUE(platform::TerminalRestored());
                const std::string report = platform::LastStopReport();
                if (want.Status == 0) {
                    EXPECT_EQ(report, "");
                    EXPECT_TRUE(ScreenCleared());  // the final clear in light grey on black
                } else {
                    EXPECT_EQ(report, "wadpicker: I/O error " + std::to_string(code) + " (" +
                                          platform::ErrorText(code) + ") on runsel.bat");
                    EXPECT_NE(ScreenBytes().find(report), std::string::npos) << "the report is not on the screen";
                    EXPECT_NE(RowText(2).find("Namen der Wad-Files"), std::string::npos);  // no final clear
                }
            }
        }
    }
}

// The append open failing, seen before the final clear wipes it: the German message
// at (3, 20), and the run goes on to its normal end with runsel.bat empty.
TEST_F(WadpickerFaultRun, AppendOpenFailureShowsTheGermanMessageForEveryCode) {
    for (int code : FaultCodes) {
        SCOPED_TRACE(code);
        MakeFile("runsel.bat", OldBatch);
        platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
        platform::FailNextFileOperation(Op::Append, code);
        platform::ScriptKeys("2\r");
        platform::ScriptEndOfInput();
        EXPECT_EQ(platform::RunCatchingExit([] {
                      ListWads(Picker);
                      WriteBatchFile(Picker);
                  }),
                  platform::NoExitStatus);
        EXPECT_EQ(Cells(3, 20, 36), std::string(WriteErrorMessage));
        EXPECT_EQ(FileBytes("runsel.bat"), "");
        EXPECT_STREQ(platform::LastStopReport(), "");
    }
}

// A real file size limit: the line's write is cut short, which is the disk write
// error 101 (the console start ignores SIGXFSZ, so the system gives a short write
// instead of ending the program), and no part of the line stays in runsel.bat.
TEST_F(WadpickerFaultRun, FileSizeLimitStopsWith101AndLeavesNoPartOfTheLine) {
    MakeFile("runsel.bat", OldBatch);
    platform::StartConsoleForTests("wadpicker", platform::BreakMode::On);
    platform::ScriptKeys("2\r");
    platform::ScriptEndOfInput();
    std::fflush(nullptr);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const rlimit limit{10, 10};
        std::signal(SIGXFSZ, SIG_IGN);
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        const int status = platform::RunCatchingExit(RunAsMain);
        const bool reported = std::string(platform::LastStopReport()) ==
                              "wadpicker: I/O error 101 (" + std::string(platform::ErrorText(101)) + ") on runsel.bat";
        _exit(status == 101 && reported && platform::TerminalRestored() ? 0 : 91);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "90: no limit set, 91: wrong status, report or restore";
    EXPECT_EQ(FileBytes("runsel.bat"), "");
}

}  // namespace
