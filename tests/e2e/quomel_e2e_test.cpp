// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL in a real terminal: the first start in an empty directory, the main menu as
// a person sees it, a save and a reload across two runs, a run of a recording driver,
// a driver that is missing, and the farewell left on the terminal.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "harness.h"
#include "setupmgr/quomel_fixture.h"

namespace {

using e2e::CellAt;

// Expected text of screen rows 5 to 14, with MainRows[0] on row 5. The empty strings are blank
// rows and must stay, since the test finds each entry by its row number less 5.
const char* const MainRows[] = {
    "1. Game Config Menu", "2. Modem Config Menu", "", "D. Change Configuration Description", "L. Load a Setup",
    "S. Save Current Setup", "", "R. Run Serial DOOM NOW!!!", "", "Q. Quit QUOMEL",
};

// A store whose slot n is the default setup named "Stored setup n".
std::string NamedStore() {
    // The number in each name lets a test tell from the screen which slot was loaded.
    std::string store;
    for (int slot = 1; slot <= 20; ++slot) {
        std::string record = quomeltest::DefaultRecordBytes();
        const std::string name = "Stored setup " + std::to_string(slot);
        // Clears the whole 36-byte name field first, so that no byte of the default name is left
        // behind a shorter new one. Then byte 0 takes the length (14 for "Stored setup 1") and the
        // text follows from byte 1.
        record.replace(0, 36, std::string(36, '\0'));
        record[0] = static_cast<char>(name.size());
        record.replace(1, name.size(), name);
        store += record;
    }
    return store;
}

// Sets a counted text of a record in the store (offset into the record).
void PutText(std::string& store, int slot, std::size_t offset, const std::string& text) {
    // Slots count from 1 and records are 142 bytes long: slot 3 with offset 39 gives 2 * 142 + 39
    // = 323. Only the count and the text are overwritten, so the text must fit its field; bytes
    // behind it keep their old values.
    const std::size_t at = static_cast<std::size_t>(slot - 1) * 142 + offset;
    store[at] = static_cast<char>(text.size());
    store.replace(at + 1, text.size(), text);
}

// Each test gets a fresh directory and puts its QUOMEL.CFG there before Start(), or leaves it out
// to see a first start.
class QuomelE2E : public ::testing::Test {
protected:
    // Uses the one Session member, so a test that starts QUOMEL twice calls StopSession in
    // between. The Before line and the prompt mark what stands on the terminal ahead of the
    // program and after it.
    bool Start() {
        e2e::SessionOptions options;
        options.Directory = Dir.Path;
        options.Program = e2e::ProgramPath("QUOMEL");
        options.Before = "shell line before QUOMEL\n";
        options.Prompt = "PROMPT> ";
        return static_cast<bool>(e2e::StartSession(Session, options));
    }
    std::string File(const char* name) {
        std::string bytes;
        e2e::ReadFile(Dir.Path + "/" + name, bytes);
        return bytes;
    }
    void PutFile(const char* name, const std::string& bytes) {
        // A failed ASSERT returns from this helper only: the failure is recorded, but the test
        // body goes on.
        ASSERT_TRUE(e2e::WriteFile(Dir.Path + "/" + name, bytes));
    }

    // Declared before Session and so destroyed after it: the directory outlives the session that
    // runs in it.
    e2e::ScratchDir Dir;
    e2e::Session Session;
};

TEST_F(QuomelE2E, FirstStartMainMenuAndFarewell) {
    ASSERT_FALSE(Dir.Path.empty());
    ASSERT_TRUE(Start());

    // The message flows below the shell's line, before any clear.
    ASSERT_TRUE(e2e::WaitForText(Session, "Press any key to continue...."));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(Session, screen));
    // Rows count from 1, and 0 means the text was not found. The rows below are checked relative
    // to this one.
    const int shellRow = e2e::FindRow(screen, "shell line before QUOMEL");
    ASSERT_NE(shellRow, 0) << e2e::ScreenText(screen);
    EXPECT_EQ(e2e::RowText(screen, shellRow + 1), "");
    EXPECT_EQ(e2e::RowText(screen, shellRow + 2), "Error opening QUOMEL.CFG.  Creating with Defaults.");
    EXPECT_EQ(e2e::RowText(screen, shellRow + 3), "");
    EXPECT_EQ(e2e::RowText(screen, shellRow + 4), "Press any key to continue....");
    // Checked before any key is sent: the store is already written while the message waits.
    EXPECT_EQ(File("QUOMEL.CFG"), quomeltest::DefaultStoreBytes());

    ASSERT_TRUE(e2e::SendText(Session, "x"));
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1"));
    ASSERT_TRUE(e2e::Capture(Session, screen));
    EXPECT_EQ(e2e::RowText(screen, 1), "Quomelink v1.06b (C) 2026") << e2e::ScreenText(screen);
    std::string rule;
    // Three UTF-8 bytes for each of 25 cells, as many as the title above has characters.
    for (int i = 0; i < 25; ++i) rule += "\xe2\x94\x80";  // code 196 as U+2500
    EXPECT_EQ(e2e::RowText(screen, 2), rule);
    EXPECT_EQ(e2e::RowText(screen, 3), "Current Configuration Name: <New Configuration>");
    for (int row = 5; row <= 14; ++row) EXPECT_EQ(e2e::RowText(screen, row), MainRows[row - 5]) << "row " << row;
    EXPECT_EQ(e2e::RowText(screen, 16), "Choose: 1");
    // The highlight: black on light grey over "1."; the rest light grey on black.
    for (int column = 1; column <= 2; ++column) {
        EXPECT_EQ(CellAt(screen, column, 5).Foreground, 0) << "column " << column;
        EXPECT_EQ(CellAt(screen, column, 5).Background, 7) << "column " << column;
    }
    EXPECT_NE(CellAt(screen, 3, 5).Background, 7);
    EXPECT_NE(CellAt(screen, 4, 5).Background, 7);
    EXPECT_NE(CellAt(screen, 1, 6).Background, 7);
    // "Choose: " fills columns 1 to 8 and the item's digit column 9, so the cursor waits in column
    // 10.
    EXPECT_EQ(screen.CursorColumn, 10);
    EXPECT_EQ(screen.CursorRow, 16);

    // Down moves the highlight; Ctrl-C does nothing.
    ASSERT_TRUE(e2e::SendKeys(Session, {"Down", "C-c"}));
    // Down alone satisfies this wait. That the Ctrl-C right behind it did nothing shows in the
    // program still running below and in the exit status 0 after the q.
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 2"));
    ASSERT_TRUE(e2e::Capture(Session, screen));
    EXPECT_EQ(CellAt(screen, 1, 6).Background, 7);
    EXPECT_NE(CellAt(screen, 1, 5).Background, 7);
    EXPECT_FALSE(e2e::ProgramEnded(Session));

    ASSERT_TRUE(e2e::SendText(Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(Session));
    ASSERT_TRUE(e2e::WaitForText(Session, "PROMPT>"));
    ASSERT_TRUE(e2e::Capture(Session, screen));
    const int thanks = e2e::FindRow(screen, "Thanks for using Quomelink!");
    ASSERT_NE(thanks, 0) << e2e::ScreenText(screen);
    EXPECT_NE(e2e::RowText(screen, thanks + 1).find("Hangar Tools"), std::string::npos);
    const int prompt = e2e::FindRow(screen, "PROMPT>");
    // The farewell takes two rows, thanks and thanks + 1, and the prompt must come below both, not
    // over them.
    EXPECT_GT(prompt, thanks + 1) << e2e::ScreenText(screen);
    EXPECT_TRUE(screen.CursorVisible);
    // The shell gets its own colours back: a background left set by QUOMEL would show under the
    // prompt.
    EXPECT_EQ(CellAt(screen, 1, prompt).Background, e2e::DefaultColour);
    EXPECT_EQ(File("QUOMEL.CFG"), quomeltest::DefaultStoreBytes());  // nothing saved at the end
}

TEST_F(QuomelE2E, SaveThenReloadInTheNextRun) {
    const std::string store = NamedStore();
    PutFile("QUOMEL.CFG", store);
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e2e::WaitForText(Session, "Current Configuration Name: Stored setup 1"));

    // Load slot 3, save it over slot 5.
    ASSERT_TRUE(e2e::SendText(Session, "l"));
    ASSERT_TRUE(e2e::WaitForText(Session, "Pick configuration to Load (Q to abort):"));
    // The list opens on slot 1, so two Downs reach slot 3.
    ASSERT_TRUE(e2e::SendKeys(Session, {"Down", "Down", "Enter"}));
    ASSERT_TRUE(e2e::WaitForText(Session, "Current Configuration Name: Stored setup 3"));
    ASSERT_TRUE(e2e::SendText(Session, "s"));
    ASSERT_TRUE(e2e::WaitForText(Session, "Pick configuration to Save over (Q to abort):"));
    // Four Downs reach slot 5: this list opens on slot 1 too, although slot 3 was loaded last.
    ASSERT_TRUE(e2e::SendKeys(Session, {"Down", "Down", "Down", "Down", "Enter"}));
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1"));
    ASSERT_TRUE(e2e::SendText(Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(Session, status));
    EXPECT_EQ(status, 0);

    std::string want = store;
    // Slot 5 starts at byte 4 * 142 = 568 and must now equal slot 3 from byte 284. Comparing the
    // whole file shows that no other slot changed.
    want.replace(4 * 142, 142, store.substr(2 * 142, 142));
    EXPECT_EQ(File("QUOMEL.CFG"), want);

    // The next run lists slot 5 with the saved name and loads it.
    StopSession(Session);
    ASSERT_TRUE(Start());
    // A start loads slot 1, not the slot last loaded or saved.
    ASSERT_TRUE(e2e::WaitForText(Session, "Current Configuration Name: Stored setup 1"));
    ASSERT_TRUE(e2e::SendText(Session, "L"));
    ASSERT_TRUE(e2e::WaitForText(Session, "    5. Stored setup 3"));
    // Sixteen Ups from slot 1: the first wraps round to slot 20, the other fifteen go down to slot
    // 5.
    ASSERT_TRUE(e2e::SendKeys(Session, {"Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up", "Up",
                                        "Up", "Up", "Up", "Up", "Up", "Enter"}));
    ASSERT_TRUE(e2e::WaitForText(Session, "Current Configuration Name: Stored setup 3"));
    ASSERT_TRUE(e2e::SendText(Session, "q"));
    ASSERT_TRUE(e2e::WaitForExit(Session, status));
    EXPECT_EQ(status, 0);
}

TEST_F(QuomelE2E, RunsTheRecordingDriver) {
    std::string store = NamedStore();
    // Offset 129 holds the driver's file name, 38 the connection type and 39 the number to dial.
    // store[38] needs no slot arithmetic because slot 1 starts at byte 0.
    PutText(store, 1, 129, "RECORD.EXE");
    store[38] = 2;  // DialOut
    PutText(store, 1, 39, "555;touch HACKED");
    PutFile("QUOMEL.CFG", store);
    // The driver records its arguments, then waits a moment like a game would.
    PutFile("RECORD.EXE",
            "#!/bin/sh\n"
            "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > ARGS.TMP\n"
            "mv ARGS.TMP ARGS.TXT\n"
            "sleep 1\n");
    // QUOMEL starts the script as a program, which needs the execute bit.
    ASSERT_EQ(chmod((Dir.Path + "/RECORD.EXE").c_str(), 0755), 0);

    ASSERT_TRUE(Start());
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1"));
    ASSERT_TRUE(e2e::SendText(Session, "r"));
    ASSERT_TRUE(e2e::WaitForText(Session, "Running Serial DOOM...."));
    std::string args;
    // Looks every 25 ms, up to 400 times for an unscaled 10 seconds. The driver renames ARGS.TMP
    // only once it is complete, so a successful read never sees half a list.
    for (int i = 0; i < e2e::ScaledMs(10000) / 25 && !e2e::ReadFile(Dir.Path + "/ARGS.TXT", args); ++i) usleep(25000);
    // The number is split at its space into two arguments, and the semicolon stays an ordinary
    // character. A shell in between would have cut the command there and run touch.
    EXPECT_EQ(args, "-com2\n-skill\n3\n-config\nDEFAULT.CFG\n-dial\n555;touch\nHACKED\n-episode\n1\n");
    // Typed while the driver runs: it never reaches the menu.
    ASSERT_TRUE(e2e::SendText(Session, "q"));

    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1"));
    // Proves that the menu is reading keys again: had the earlier q been kept, QUOMEL would have
    // quit instead of moving to item 2.
    ASSERT_TRUE(e2e::SendKeys(Session, {"Down"}));
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 2"));
    EXPECT_FALSE(e2e::ProgramEnded(Session));
    struct stat info;
    // A stat that fails means there is no such file, so the touch never ran.
    EXPECT_NE(stat((Dir.Path + "/HACKED").c_str(), &info), 0);
    ASSERT_TRUE(e2e::SendText(Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(Session));
}

TEST_F(QuomelE2E, MissingDriverIsReported) {
    // The default record's driver is not in the scratch directory, so the start of the run fails.
    PutFile("QUOMEL.CFG", NamedStore());
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1"));
    ASSERT_TRUE(e2e::SendText(Session, "R"));
    ASSERT_TRUE(e2e::WaitForText(Session, "Press any key to return to menu ..."));
    e2e::TermScreen screen;
    ASSERT_TRUE(e2e::Capture(Session, screen));
    EXPECT_EQ(e2e::RowText(screen, 2), "Running Serial DOOM....") << e2e::ScreenText(screen);
    EXPECT_EQ(e2e::RowText(screen, 5), "DOS Error #2");
    EXPECT_EQ(e2e::RowText(screen, 6), "QUOMEL Could not load DOOM with this configuration.");
    ASSERT_TRUE(e2e::SendKeys(Session, {"Up"}));  // both codes of the key go: the menu stays on 1
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1"));
    ASSERT_TRUE(e2e::SendText(Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(Session, status));
    EXPECT_EQ(status, 0);
}

TEST_F(QuomelE2E, StoreThatCannotBeListedStopsWithTheCode) {
    // Three records of the twenty, 426 bytes: enough to load slot 1 and show the menu, too few for
    // the list of slots that Save draws.
    PutFile("QUOMEL.CFG", NamedStore().substr(0, 3 * 142));
    ASSERT_TRUE(Start());
    ASSERT_TRUE(e2e::WaitForText(Session, "Choose: 1"));
    ASSERT_TRUE(e2e::SendText(Session, "s"));
    // No slot is picked and no further key sent: QUOMEL ends by itself while listing, with the
    // error's number as its exit status.
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(Session, status));
    EXPECT_EQ(status, 100);
    EXPECT_TRUE(e2e::SttyUnchanged(Session));
    ASSERT_TRUE(e2e::WaitForText(Session, "QUOMEL: I/O error 100"));
    // The short store is left as it was, neither filled up nor replaced with defaults.
    EXPECT_EQ(File("QUOMEL.CFG"), NamedStore().substr(0, 3 * 142));
}

}  // namespace
