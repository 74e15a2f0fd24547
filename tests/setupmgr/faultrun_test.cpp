// SPDX-License-Identifier: GPL-2.0-or-later
// Fault runs of the whole setup manager: for each scripted run (first start, save
// over a slot, load a slot, list the slots) the file operations of a clean run are
// counted, then each of them is made to fail in turn with every code that matters,
// and each run is checked against the outcome its operation gives: the exit status,
// the one-line report (recorded and on the screen), the terminal restore, the
// store's bytes (only the slot being saved may change) and that no partial store or
// temporary file is left behind.
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "files/filefaults.h"
#include "faultrun_fixture.h"
#include "menus.h"
#include "quomel_fixture.h"
#include "store.h"

namespace {

using namespace quomeltest;
using namespace hangartest;

constexpr std::size_t RecordSize = 142;

// A store whose 20 slots all differ (slot n is named "Slot n" and uses COM port n % 4 + 1),
// with bytes behind slot 20 that must be kept.
std::string DistinctStore() {
    std::string store;
    for (int slot = 1; slot <= 20; ++slot) {
        SetupRecord setup{};
        NewSetup(setup);
        setup.Description.Assign("Slot " + std::to_string(slot));
        setup.ComPort = static_cast<std::int8_t>(slot % 4 + 1);
        store.append(reinterpret_cast<const char*>(&setup), RecordSize);
    }
    return store + "TRAILER";
}

std::string WithSlot(std::string store, int slot, const std::string& record) {
    store.replace(static_cast<std::size_t>(slot - 1) * RecordSize, RecordSize, record);
    return store;
}

std::string Slot(const std::string& store, int slot) {
    return store.substr(static_cast<std::size_t>(slot - 1) * RecordSize, RecordSize);
}

// The program as its main runs it: the normal end is the exit with status 0.
void RunAsMain() {
    RunQuomel();
    platform::ExitProgram(0);
}

std::string ScreenBytes() {
    std::string all;
    for (int row = 1; row <= platform::ScreenRows; ++row) {
        char bytes[platform::ScreenColumns];
        platform::RowBytes(row, bytes);
        all.append(bytes, sizeof bytes);
    }
    return all;
}

std::vector<std::string> DirectoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    return names;
}

// One scripted run of the program.
struct Scenario {
    const char* Name;
    bool StoreExists;  // false: the first start in an empty directory
    std::string Keys;  // the script; the input ends behind it
    int SavedSlot;     // the slot the run saves over, 0 when it saves nothing
};

std::vector<Scenario> Scenarios() {
    const std::string down = KeyDown;
    return {
        // The store is made: a search finds nothing and an open confirms it, then the
        // temporary file is written, closed and renamed into place.
        {"FirstStart", false, "xq", 0},
        // Slot 1 at start, the list, the save over slot 5.
        {"SaveOverSlot5", true, "s" + down + down + down + down + KeyEnter + "q", 5},
        // Slot 1 at start, the list, then the load of slot 3 with its existence test.
        {"LoadSlot3", true, "l" + down + down + KeyEnter + "q", 0},
        // Slot 1 at start and the list, left with Q.
        {"ListAndAbort", true, "lqq", 0},
    };
}

// What a run with one failing operation gives.
struct Outcome {
    int Status;         // the exit status: 0 the normal end, else the I/O error stop's code
    std::string Store;  // QUOMEL.CFG afterwards, "<missing>" when there is none
};

class QuomelFaultRun : public QuomelTest {
protected:
    // A fresh run in the scratch directory with the store as the scenario wants it and
    // the fault (if any) switched on. Returns the exit status.
    int Run(const Scenario& s, Op op, int code, int skip) {
        for (const std::string& name : DirectoryEntries()) std::filesystem::remove_all(name);
        if (s.StoreExists) WriteWholeFile("QUOMEL.CFG", Before);
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
        platform::ClearFileFaults();
        if (code != 0) platform::FailNextFileOperation(op, code, skip);
        platform::ScriptKeys(s.Keys);
        platform::ScriptEndOfInput();  // a flow that asks for more keys ends with 255, never hangs
        return platform::RunCatchingExit(RunAsMain);
    }

    const std::string Before = DistinctStore();
};

TEST_F(QuomelFaultRun, EveryFileOperationFailingInTurn) {
    for (const Scenario& s : Scenarios()) {
        SCOPED_TRACE(s.Name);
        // The clean run, its outcome and its operations.
        ASSERT_EQ(Run(s, Op::Open, 0, 0), 0);
        const std::string cleanStore = ReadWholeFile("QUOMEL.CFG");
        const std::string want = !s.StoreExists ? DefaultStoreBytes()
                                 : s.SavedSlot != 0 ? WithSlot(Before, s.SavedSlot, Slot(Before, 1))
                                                    : Before;
        ASSERT_EQ(cleanStore, want);
        const OperationCounts counts = CountOperations();

        // The outcomes by operation.
        auto expected = [&](Op op, int code, int index) -> Outcome {
            if (!s.StoreExists) {
                // The first start's search failing reads as "no store", and so does its
                // confirming open failing with "not found": the store is made as usual.
                // Any other failure leaves no partial store and no temporary file.
                if (op == Op::Search || (op == Op::Open && code == ENOENT)) return {0, DefaultStoreBytes()};
                return {code, "<missing>"};
            }
            // The last close is the save's, after its write: the bytes are written already.
            if (s.SavedSlot != 0 && op == Op::Close && index == counts.Of(Op::Close) - 1) return {code, cleanStore};
            return {code, Before};
        };

        for (Op op : AllOperations) {
            for (int index = 0; index < counts.Of(op); ++index) {
                // A failed existence test on an existing store: see the test below.
                if (op == Op::Search && s.StoreExists) continue;
                for (int code : FaultCodes) {
                    SCOPED_TRACE(testing::Message() << OperationName(op) << " #" << index << " fails with " << code);
                    const Outcome outcome = expected(op, code, index);
                    EXPECT_EQ(Run(s, op, code, index), outcome.Status);
                    EXPECT_TRUE(platform::TerminalRestored());
                    const std::string report = platform::LastStopReport();
                    if (outcome.Status == 0) {
                        EXPECT_EQ(report, "");
                    } else {
                        EXPECT_EQ(report, "QUOMEL: I/O error " + std::to_string(code) + " (" +
                                              platform::ErrorText(code) + ") on QUOMEL.CFG");
                        EXPECT_NE(ScreenBytes().find(report), std::string::npos) << "the report is not on the screen";
                    }
                    if (outcome.Store == "<missing>") {
                        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{});
                    } else {
                        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"QUOMEL.CFG"});
                        EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), outcome.Store);
                    }
                }
            }
        }
    }
}

// A failing existence test of LoadSetup (the directory cannot be read, or its search
// fails otherwise) while QUOMEL.CFG is there: the store's 20 setups must survive.
TEST_F(QuomelFaultRun, FailedExistenceTestNeverReplacesTheStore) {
    for (const Scenario& s : Scenarios()) {
        if (!s.StoreExists) continue;
        // Every search of the run is an existence test of a load.
        ASSERT_EQ(Run(s, Op::Open, 0, 0), 0);
        const int searches = platform::FileOperationCount(Op::Search);
        EXPECT_GT(searches, 0) << s.Name;
        for (int index = 0; index < searches; ++index) {
            for (int code : FaultCodes) {
                SCOPED_TRACE(testing::Message() << s.Name << ": search #" << index << " fails with " << code);
                Run(s, Op::Search, code, index);
                EXPECT_TRUE(platform::TerminalRestored());
                const std::string after = ReadWholeFile("QUOMEL.CFG");
                EXPECT_EQ(after.size(), Before.size());
                if (after.size() == Before.size()) {
                    for (int slot = 1; slot <= 20; ++slot) {
                        if (slot == s.SavedSlot) continue;
                        EXPECT_EQ(Slot(after, slot), Slot(Before, slot)) << "slot " << slot;
                    }
                    EXPECT_EQ(after.substr(20 * RecordSize), "TRAILER");
                }
                EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"QUOMEL.CFG"});
            }
        }
    }
}

}  // namespace
