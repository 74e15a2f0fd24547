// Fault runs of the whole setup manager: for each scripted run (first start, save
// over a slot, load a slot, list the slots) the file operations of a clean run are
// counted, then each of them is made to fail in turn with every code that matters,
// and each run is checked: the exit status, the one-line report (recorded and on the
// screen), the terminal restore, the store's bytes (only the slot being saved may
// change) and that no partial store or temporary file is left behind.
#include <array>
#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "menus.h"
#include "quomel_fixture.h"
#include "store.h"

namespace {

using namespace quomeltest;
using Op = platform::FileOperation;

constexpr std::array<Op, 12> AllOperations = {Op::Open,   Op::Create, Op::Append, Op::Read,
                                              Op::Write,  Op::Seek,   Op::Close,  Op::Delete,
                                              Op::Rename, Op::MakeDirectory, Op::Search, Op::Run};
using Counts = std::array<int, AllOperations.size()>;  // in the order of AllOperations
// Not found, access refused, a full disk (as the call would give it), read past
// the end, disk write error.
constexpr std::array<int, 5> Codes = {2, 13, 28, 100, 101};

const char* OperationName(Op op) {
    constexpr const char* names[] = {"Open", "Create", "Append", "Read",          "Write",  "Seek",
                                     "Close", "Delete", "Rename", "MakeDirectory", "Search", "Run"};
    return names[static_cast<int>(op)];
}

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
    bool StoreExists;     // false: the first start in an empty directory
    std::string Keys;     // the script; the input ends behind it
    Counts CleanCounts;   // the operations of the clean run
    int SavedSlot;        // the slot the run saves over, 0 when it saves nothing
    int SearchesAtLoads;  // how many searches are the existence tests of LoadSetup
};

std::vector<Scenario> Scenarios() {
    const std::string down = KeyDown;
    //                 Open Create Append Read Write Seek Close Delete Rename MkDir Search Run
    return {
        // The store is made: a search finds nothing and an open confirms it, then 20
        // seeks and writes into the temporary file, its close and the rename into place.
        {"FirstStart", false, "xq", {1, 1, 0, 0, 20, 20, 1, 0, 1, 0, 1, 0}, 0, 1},
        // Slot 1 at start (open, seek, read, close), the list (open, 20 seeks and reads,
        // close), the save over slot 5 (open, seek, write, close).
        {"SaveOverSlot5", true, "s" + down + down + down + down + KeyEnter + "q",
         {3, 0, 0, 21, 1, 22, 3, 0, 0, 0, 1, 0}, 5, 1},
        // Slot 1 at start, the list, then the load of slot 3 with its existence test.
        {"LoadSlot3", true, "l" + down + down + KeyEnter + "q", {3, 0, 0, 22, 0, 22, 3, 0, 0, 0, 2, 0}, 0, 2},
        // Slot 1 at start and the list, left with Q.
        {"ListAndAbort", true, "lqq", {2, 0, 0, 21, 0, 21, 2, 0, 0, 0, 1, 0}, 0, 1},
    };
}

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
        Counts counts{};
        for (Op op : AllOperations) counts[static_cast<int>(op)] = platform::FileOperationCount(op);
        ASSERT_EQ(counts, s.CleanCounts);

        for (Op op : AllOperations) {
            for (int index = 0; index < counts[static_cast<int>(op)]; ++index) {
                // A failed existence test on an existing store: see the test below.
                if (op == Op::Search && s.StoreExists) continue;
                for (int code : Codes) {
                    SCOPED_TRACE(testing::Message() << OperationName(op) << " #" << index << " fails with " << code);
                    const int status = Run(s, op, code, index);
                    EXPECT_TRUE(platform::TerminalRestored());
                    const std::string report = platform::LastStopReport();
                    // The first start's search failing reads as "no store", and so does its
                    // confirming open failing with "not found": the store is made as usual.
                    if (op == Op::Search || (op == Op::Open && !s.StoreExists && code == ENOENT)) {
                        EXPECT_EQ(status, 0);
                        EXPECT_EQ(report, "");
                        EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), DefaultStoreBytes());
                        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"QUOMEL.CFG"});
                        continue;
                    }
                    EXPECT_EQ(status, code);
                    EXPECT_EQ(report, "QUOMEL: I/O error " + std::to_string(code) + " (" + platform::ErrorText(code) +
                                          ") on QUOMEL.CFG");
                    EXPECT_NE(ScreenBytes().find(report), std::string::npos) << "the report is not on the screen";
                    if (!s.StoreExists) {
                        // No partial store, no temporary file.
                        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{});
                        continue;
                    }
                    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"QUOMEL.CFG"});
                    // The close after the save's write fails when the bytes are written already.
                    const bool savedFirst = s.SavedSlot != 0 && op == Op::Close && index == 2;
                    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), savedFirst ? cleanStore : Before);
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
        for (int index = 0; index < s.SearchesAtLoads; ++index) {
            for (int code : Codes) {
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
