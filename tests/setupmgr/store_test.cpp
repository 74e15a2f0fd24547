// SPDX-License-Identifier: GPL-2.0-or-later
// The setup store QUOMEL.CFG: its bytes, the slot list and pickers, and the error
// stop for every failure other than a missing store.
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <vector>

#include "files/filefaults.h"
#include "quomel_fixture.h"
#include "slotscreens.h"
#include "store.h"

namespace {

using namespace quomeltest;

std::string RecordBytes(const SetupRecord& setup) {
    return std::string(reinterpret_cast<const char*>(&setup), sizeof setup);
}

// A record that differs from the defaults in every field.
SetupRecord SampleRecord() {
    SetupRecord setup{};
    NewSetup(setup);
    setup.Description.Assign("Deathmatch with Kai");
    setup.ComPort = 1;
    setup.Skill = 4;
    setup.Connection = DialOut;
    setup.DialNumber.Assign("0301234567");
    setup.GameType = Deathmatch;
    setup.Monsters = RespawningMonsters;
    setup.Episode = 2;
    setup.StartLevel = 5;
    setup.SaveSlot = 3;
    setup.GameConfig.Assign("DM.CFG");
    setup.ExtraArgs.Assign("-file MAPS.WAD");
    setup.SerialDriver.Assign("SER2.EXE");
    return setup;
}

TEST(SetupRecordTest, NewSetupGivesTheDefaultBytes) {
    SetupRecord setup;
    std::memset(&setup, 0x5A, sizeof setup);  // leftovers of an earlier record
    NewSetup(setup);
    EXPECT_EQ(RecordBytes(setup), DefaultRecordBytes());
}

TEST_F(QuomelTest, FirstStartCreatesTheStore) {
    SetupRecord setup;
    std::memset(&setup, 0x5A, sizeof setup);
    platform::GotoXY(1, 7);  // where the shell's prompt left the cursor
    platform::ScriptKeys("x");

    LoadSetup(setup, 1);

    EXPECT_EQ(RowText(8), "Error opening QUOMEL.CFG.  Creating with Defaults.");
    EXPECT_EQ(RowText(9), "");
    EXPECT_EQ(RowText(10), "Press any key to continue....");
    EXPECT_EQ(platform::ScriptedKeysLeft(), 0u);
    EXPECT_EQ(RecordBytes(setup), DefaultRecordBytes());
    const std::string store = ReadWholeFile("QUOMEL.CFG");
    ASSERT_EQ(store.size(), 2840u);
    EXPECT_EQ(store, DefaultStoreBytes());
    // Nothing of the creation is left behind beside the store.
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, 1);
}

// Two QUOMELs started together in an empty directory both find no store and both
// build one; the store the other made (and may have saved into) in the meantime is
// never replaced: the creation drops its own and the found store stays as it is.
TEST_F(QuomelTest, ACreationNeverReplacesAStoreThatAppearedMeanwhile) {
    std::string saved;
    for (int slot = 0; slot < 20; ++slot) saved += RecordBytes(SampleRecord());
    for (const char* name : {"QUOMEL.CFG", "quomel.cfg"}) {
        WriteWholeFile(name, saved);
        SetupRecord setup{};
        CreateStore(setup);
        EXPECT_EQ(ReadWholeFile(name), saved) << name;
        int entries = 0;
        for (const auto& entry : std::filesystem::directory_iterator(".")) {
            (void)entry;
            ++entries;
        }
        EXPECT_EQ(entries, 1) << name;  // the creation's own file is gone
        std::filesystem::remove(name);
    }
}

TEST_F(QuomelTest, ExistingStoreLoadsTheSlotAsRead) {
    std::string store = DefaultStoreBytes();
    std::string odd(142, '\0');
    for (int i = 0; i < 142; ++i) odd[i] = static_cast<char>(i * 7 + 3);  // garbage: taken as it is
    store.replace(6 * 142, 142, odd);
    WriteWholeFile("quomel.cfg", store);  // the name is found whatever its case

    SetupRecord setup{};
    LoadSetup(setup, 7);
    EXPECT_EQ(RecordBytes(setup), odd);
    EXPECT_EQ(RowText(1), "");  // no message
    LoadSetup(setup, 1);
    EXPECT_EQ(RecordBytes(setup), DefaultRecordBytes());
}

TEST_F(QuomelTest, SaveOverSlotFiveChangesOnlySlotFive) {
    std::string store = DefaultStoreBytes() + "TRAILER";  // bytes behind slot 20 are kept
    WriteWholeFile("QUOMEL.CFG", store);
    const SetupRecord sample = SampleRecord();

    SaveSetup(sample, 5);

    std::string want = store;
    want.replace(4 * 142, 142, RecordBytes(sample));
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), want);

    SetupRecord back{};
    LoadSetup(back, 5);
    EXPECT_EQ(RecordBytes(back), RecordBytes(sample));
}

TEST_F(QuomelTest, OverlongLengthBytesAreShownCutAndSavedUnchanged) {
    // A description whose length byte says 200 and a driver name that says 99.
    std::string record = DefaultRecordBytes();
    record[0] = static_cast<char>(200);
    for (int i = 1; i <= 35; ++i) record[i] = static_cast<char>('A' + i % 26);
    record[129] = 99;
    std::string store = DefaultStoreBytes();
    store.replace(0, 142, record);
    WriteWholeFile("QUOMEL.CFG", store);

    SetupRecord setup{};
    LoadSetup(setup, 1);
    EXPECT_EQ(setup.Description.View().size(), 35u);
    EXPECT_EQ(setup.SerialDriver.View(), "SERSETUP.EXE");  // 12 characters, then zeros were there

    ListSetups();
    EXPECT_EQ(RowText(3), "    1. " + record.substr(1, 35));

    SaveSetup(setup, 2);
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG").substr(142, 142), record);
}

TEST_F(QuomelTest, ListSetupsShowsTwentyNumberedRows) {
    std::string store = DefaultStoreBytes();
    SetupRecord full = SampleRecord();
    full.Description.Assign(std::string(35, 'F'));
    store.replace(11 * 142, 142, RecordBytes(full));
    WriteWholeFile("QUOMEL.CFG", store);

    ListSetups();

    EXPECT_EQ(RowText(1), "Configuration Descriptions");
    EXPECT_EQ(RowText(2), std::string(26, '\xC4'));
    EXPECT_EQ(RowText(3), "    1. <New Configuration>");
    EXPECT_EQ(RowText(11), "    9. <New Configuration>");
    EXPECT_EQ(RowText(12), "   10. <New Configuration>");
    EXPECT_EQ(RowText(14), "   12. " + std::string(35, 'F'));
    EXPECT_EQ(RowText(14).size(), 42u);
    EXPECT_EQ(RowText(22), "   20. <New Configuration>");
    EXPECT_EQ(RowText(23), "");
    EXPECT_EQ(platform::WhereX(), 1);
    EXPECT_EQ(platform::WhereY(), 23);
}

// Each slot's line is written as soon as its record is read: a store cut short lists
// the slots it holds, then the read past its end stops the program.
TEST_F(QuomelTest, AShortStoreListsTheSlotsReadBeforeItsError) {
    std::string store = DefaultStoreBytes().substr(0, 3 * 142 + 100);
    SetupRecord third = SampleRecord();
    store.replace(2 * 142, 142, RecordBytes(third));
    WriteWholeFile("QUOMEL.CFG", store);

    EXPECT_EQ(platform::RunCatchingExit([] { ListSetups(); }), 100);

    EXPECT_EQ(RowText(3), "    1. <New Configuration>");
    EXPECT_EQ(RowText(4), "    2. <New Configuration>");
    EXPECT_EQ(RowText(5), "    3. Deathmatch with Kai");
    EXPECT_EQ(RowText(6).find("    4."), std::string::npos) << RowText(6);
    EXPECT_EQ(std::string(platform::LastStopReport()), "QUOMEL: I/O error 100 (Read past end of file) on QUOMEL.CFG");
}

// A directory of the store's name is no store: the creation's message comes first,
// as for a missing store, then the creation fails on the name and stops the program.
TEST_F(QuomelTest, ADirectoryNamedLikeTheStoreShowsTheCreationThenStops) {
    ASSERT_EQ(::mkdir("QUOMEL.CFG", 0755), 0);
    platform::ScriptKeys("x");
    EXPECT_EQ(platform::RunCatchingExit([] {
                  SetupRecord setup{};
                  LoadSetup(setup, 1);
              }),
              21);
    int messageRow = 0;
    for (int row = 1; row <= platform::ScreenRows; ++row)
        if (RowText(row) == "Error opening QUOMEL.CFG.  Creating with Defaults.") messageRow = row;
    EXPECT_NE(messageRow, 0);
    EXPECT_EQ(std::string(platform::LastStopReport()), "QUOMEL: I/O error 21 (Is a directory) on QUOMEL.CFG");
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) entries += entry.path().filename() != "QUOMEL.CFG";
    EXPECT_EQ(entries, 0) << "a temporary file was left behind";
}

class PickSetupTest : public QuomelTest {
protected:
    void SetUp() override {
        QuomelTest::SetUp();
        Store = DefaultStoreBytes();
        for (int slot = 1; slot <= 20; ++slot) {
            SetupRecord setup{};
            NewSetup(setup);
            setup.Description.Assign("Setup " + std::to_string(slot));
            setup.Skill = static_cast<std::int8_t>(slot % 5 + 1);
            Store.replace((slot - 1) * 142, 142, RecordBytes(setup));
        }
        WriteWholeFile("QUOMEL.CFG", Store);
        ::Setup = SetupState{};
        ::Setup.ActiveSetup = SampleRecord();
        ::Setup.CurrentSlot = 7;
    }
    std::string Store;
};

TEST_F(PickSetupTest, LoadPicksTheMarkedSlot) {
    const struct {
        std::string Keys;
        int Slot;
    } cases[] = {{KeyEnter, 1}, {KeyDown + KeyDown + KeyDown + KeyDown + KeyEnter, 5}, {KeyUp + KeyEnter, 20}};
    for (const auto& c : cases) {
        ::Setup.ActiveSetup = SampleRecord();
        platform::ScriptKeys(c.Keys);
        PickSetupToLoad();
        EXPECT_EQ(::Setup.CurrentSlot, c.Slot);
        EXPECT_EQ(RecordBytes(::Setup.ActiveSetup), Store.substr((c.Slot - 1) * 142, 142)) << "slot " << c.Slot;
        EXPECT_EQ(RowText(24), "Pick configuration to Load (Q to abort):");
        EXPECT_EQ(RowText(2 + c.Slot).substr(0, 2), "->");
    }
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), Store);  // loading writes nothing
}

TEST_F(PickSetupTest, SaveWritesOverTheMarkedSlot) {
    platform::ScriptKeys(KeyDown + KeyDown + KeyEnter);
    PickSetupToSave();
    EXPECT_EQ(::Setup.CurrentSlot, 3);
    EXPECT_EQ(RowText(24), "Pick configuration to Save over (Q to abort):");
    std::string want = Store;
    want.replace(2 * 142, 142, RecordBytes(SampleRecord()));
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), want);
    EXPECT_EQ(RecordBytes(::Setup.ActiveSetup), RecordBytes(SampleRecord()));
}

TEST_F(PickSetupTest, QAbortsBothPickers) {
    for (const char* key : {"q", "Q"}) {
        platform::ScriptKeys(KeyDown + key);
        PickSetupToLoad();
        platform::ScriptKeys(KeyDown + key);
        PickSetupToSave();
        EXPECT_EQ(::Setup.CurrentSlot, 7);
        EXPECT_EQ(RecordBytes(::Setup.ActiveSetup), RecordBytes(SampleRecord()));
        EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), Store);
    }
}

// ---- Failures: the I/O error stop with the code as exit status ---------------

struct StopCase {
    const char* Name;
    std::string StoreBytes;  // "" : no store at all
    platform::FileOperation Fault;
    int FaultCode;  // 0: no fault switched on
    int FaultSkip;
    void (*Body)();
    int Status;
};
// Failure reports and the test list show the case's name, not its bytes.
void PrintTo(const StopCase& c, std::ostream* os) { *os << c.Name; }

void SaveSampleOverSlot5() { SaveSetup(SampleRecord(), 5); }
void LoadSlot1() {
    SetupRecord setup{};
    LoadSetup(setup, 1);
}
void LoadSlot20() {
    SetupRecord setup{};
    LoadSetup(setup, 20);
}
void PickToLoad() {
    platform::ScriptKeys(KeyEnter);
    PickSetupToLoad();
}
void PickToSave() {
    platform::ScriptKeys(KeyEnter);
    PickSetupToSave();
}

class StoreStopTest : public QuomelTest, public ::testing::WithParamInterface<StopCase> {};

TEST_P(StoreStopTest, EndsWithTheCode) {
    const StopCase& c = GetParam();
    if (!c.StoreBytes.empty()) WriteWholeFile("QUOMEL.CFG", c.StoreBytes);
    if (c.FaultCode != 0) platform::FailNextFileOperation(c.Fault, c.FaultCode, c.FaultSkip);
    platform::ScriptKeys("x");  // the creation's pause, where there is one

    EXPECT_EQ(platform::RunCatchingExit(c.Body), c.Status);

    EXPECT_TRUE(platform::TerminalRestored());
    const std::string report = platform::LastStopReport();
    EXPECT_NE(report.find(std::to_string(c.Status)), std::string::npos) << report;
    EXPECT_NE(report.find("QUOMEL.CFG"), std::string::npos) << report;
    EXPECT_EQ(report.find('\n'), std::string::npos) << report;
    // The bytes of the store never change; a failed creation leaves no store at all.
    // (A close that fails comes after the write: the saved slot may then hold the new bytes.)
    if (c.StoreBytes.empty()) {
        EXPECT_FALSE(PathExists("QUOMEL.CFG"));
    } else if (c.Fault == platform::FileOperation::Close && c.Body == SaveSampleOverSlot5) {
        std::string after = ReadWholeFile("QUOMEL.CFG");
        ASSERT_EQ(after.size(), c.StoreBytes.size());
        after.replace(4 * 142, 142, c.StoreBytes.substr(4 * 142, 142));
        EXPECT_EQ(after, c.StoreBytes);
    } else {
        EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), c.StoreBytes);
    }
    int entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(".")) {
        (void)entry;
        ++entries;
    }
    EXPECT_EQ(entries, c.StoreBytes.empty() ? 0 : 1) << "a temporary file was left behind";
}

using Op = platform::FileOperation;
INSTANTIATE_TEST_SUITE_P(
    Store, StoreStopTest,
    ::testing::Values(
        StopCase{"ShortStoreListFails", DefaultStoreBytes().substr(0, 3 * 142), Op::Open, 0, 0, PickToLoad, 100},
        StopCase{"ShortStoreSaveListFails", DefaultStoreBytes().substr(0, 3 * 142), Op::Open, 0, 0, PickToSave, 100},
        StopCase{"ShortStoreLoadPastEnd", DefaultStoreBytes().substr(0, 3 * 142), Op::Open, 0, 0, LoadSlot20, 100},
        StopCase{"MissingStoreList", "", Op::Open, 0, 0, PickToLoad, 2},
        StopCase{"MissingStoreSave", "", Op::Open, 0, 0, SaveSampleOverSlot5, 2},
        StopCase{"OpenRefusedAtLoad", DefaultStoreBytes(), Op::Open, 13, 0, LoadSlot1, 13},
        StopCase{"OpenRefusedAtSave", DefaultStoreBytes(), Op::Open, 13, 0, SaveSampleOverSlot5, 13},
        StopCase{"WriteFailsAtSave", DefaultStoreBytes(), Op::Write, 101, 0, SaveSampleOverSlot5, 101},
        StopCase{"CloseFailsAtSave", DefaultStoreBytes(), Op::Close, 101, 0, SaveSampleOverSlot5, 101},
        StopCase{"ReadFailsInList", DefaultStoreBytes(), Op::Read, 5, 9, PickToLoad, 5},
        StopCase{"CreateRefused", "", Op::Create, 13, 0, LoadSlot1, 13},
        StopCase{"DiskFullAtTenthRecord", "", Op::Write, 101, 9, LoadSlot1, 101},
        StopCase{"DiskFullAtClose", "", Op::Close, 101, 0, LoadSlot1, 101},
        StopCase{"RenameFails", "", Op::Rename, 5, 0, LoadSlot1, 5}),
    [](const ::testing::TestParamInfo<StopCase>& info) { return info.param.Name; });

// Runs body in a forked copy of the test with SIGXFSZ ignored (as the console start
// has it) and the file size limit set to limitBytes (0: no limit). Gives the child's
// exit status: body's status, 200 when body returned, 201 when it stopped with a
// report that does not name the store, 202 without the terminal restore, 90 when
// the limit could not be set; 128 + n when it died of signal n.
int RunInChild(void (*body)(), rlim_t limitBytes) {
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child < 0) return -1;
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{limitBytes, limitBytes};
        if (limitBytes != 0 && setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(90);
        const int status = platform::RunCatchingExit(body);
        if (status == platform::NoExitStatus) _exit(200);
        if (std::string(platform::LastStopReport()).find("on QUOMEL.CFG") == std::string::npos) _exit(201);
        _exit(platform::TerminalRestored() ? status : 202);
    }
    int status = 0;
    if (waitpid(child, &status, 0) != child) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::vector<std::string> DirectoryEntries() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(".")) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// A real file size limit below the store's 2,840 bytes: the write that reaches it is
// cut short, the disk write error 101 stops the program, and neither a store nor a
// part of one is left.
TEST_F(QuomelTest, CreationUnderAFileSizeLimitStopsWith101AndLeavesNothing) {
    platform::ScriptKeys("x");
    EXPECT_EQ(RunInChild(LoadSlot1, 1024), 101);
    EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{});
}

// The temporary file of the creation is a new file of its own: a user's QUOMEL.$$$,
// or links of such names pointing anywhere, are never written through or removed,
// and the store comes out as a plain file of 20 default records. The name draw is
// fixed, so a link sits where the first draw falls and the creation must draw again.
TEST_F(QuomelTest, CreationNeverTouchesFilesOrLinksOfTheUser) {
    char outsidePattern[] = "/tmp/hangar-outside-XXXXXX";
    ASSERT_NE(mkdtemp(outsidePattern), nullptr);
    const std::string outside = outsidePattern;
    platform::FixNewFileNameSeedForTests(20261223);
    platform::FileHandle drawn;
    ASSERT_EQ(platform::CreateNewFile(drawn, "QUOMEL-", ".$$$"), 0);
    const std::string first = drawn.Name;
    ASSERT_EQ(platform::CloseFile(drawn), 0);
    ASSERT_EQ(platform::CreateNewFile(drawn, "QUOMEL-", ".$$$"), 0);  // the first name is taken now
    const std::string second = drawn.Name;
    ASSERT_EQ(platform::CloseFile(drawn), 0);
    EXPECT_NE(first, second);  // the retry drew another name
    std::filesystem::remove(first);
    std::filesystem::remove(second);
    ASSERT_EQ(first.size(), std::string("QUOMEL-000000.$$$").size()) << first;

    WriteWholeFile("QUOMEL.$$$", "the user's own file");
    ASSERT_EQ(symlink((outside + "/target").c_str(), "quomel.$$$"), 0);
    ASSERT_EQ(symlink((outside + "/drawn").c_str(), first.c_str()), 0);  // where the creation draws first
    platform::ScriptKeys("x");
    EXPECT_EQ(RunInChild(LoadSlot1, 0), 200);
    EXPECT_EQ(ReadWholeFile("QUOMEL.$$$"), "the user's own file");
    EXPECT_TRUE(std::filesystem::is_symlink("quomel.$$$"));
    EXPECT_FALSE(PathExists(outside + "/target"));
    EXPECT_FALSE(PathExists(outside + "/drawn"));
    EXPECT_TRUE(std::filesystem::is_symlink(first));
    EXPECT_FALSE(std::filesystem::is_symlink("QUOMEL.CFG"));
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), DefaultStoreBytes());
    std::vector<std::string> expected{first, "QUOMEL.$$$", "QUOMEL.CFG", "quomel.$$$"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(DirectoryEntries(), expected);
    std::filesystem::remove_all(outside);
}

// Two programs that start at the same moment in a directory without a store both
// create one and run on; the store that stays is whole and no temporary file is left.
TEST_F(QuomelTest, TwoCreationsAtOnceBothRunAndLeaveAWholeStore) {
    platform::ScriptKeys("x");
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        std::filesystem::remove("QUOMEL.CFG");
        int gate[2];
        ASSERT_EQ(pipe(gate), 0);
        pid_t children[2];
        std::fflush(nullptr);
        for (pid_t& child : children) {
            child = fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                close(gate[1]);
                char byte;
                (void)!read(gate[0], &byte, 1);  // both wait here until the gate closes
                const int status = platform::RunCatchingExit(LoadSlot1);
                _exit(status == platform::NoExitStatus ? 0 : status);
            }
        }
        close(gate[0]);
        close(gate[1]);  // both go
        for (pid_t child : children) {
            int status = 0;
            ASSERT_EQ(waitpid(child, &status, 0), child);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
        }
        EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), DefaultStoreBytes());
        EXPECT_EQ(DirectoryEntries(), std::vector<std::string>{"QUOMEL.CFG"});
    }
}

// A read-only store (no write bit for its owner) is not opened for a save, as DOS
// refused a read-only file: 13, also for root.
TEST_F(QuomelTest, ReadOnlyStoreRefusesTheSave) {
    WriteWholeFile("QUOMEL.CFG", DefaultStoreBytes());
    ASSERT_EQ(chmod("QUOMEL.CFG", 0444), 0);
    EXPECT_EQ(RunInChild(SaveSampleOverSlot5, 0), 13);
    EXPECT_EQ(ReadWholeFile("QUOMEL.CFG"), DefaultStoreBytes());
}

TEST_F(QuomelTest, SaveToAFullDiskStops) {
    if (!PathExists("/dev/full")) GTEST_SKIP() << "no /dev/full here";
    ASSERT_EQ(symlink("/dev/full", "QUOMEL.CFG"), 0);
    EXPECT_EQ(platform::RunCatchingExit(SaveSampleOverSlot5), 101);
    EXPECT_NE(std::string(platform::LastStopReport()).find("101"), std::string::npos);
}

}  // namespace
