// SPDX-License-Identifier: GPL-2.0-or-later
// Test support for the setup manager: a scratch current directory with the console
// in its in-memory test state, screen reading helpers, file helpers, and a run of
// program code in a forked copy of the test that gives back the screen as it stood
// when the scripted keys ran out.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "console.h"
#include "files.h"
#include "keyboard.h"
#include "scratch_fixture.h"

namespace setupmgr {}

namespace quomeltest {

// The tests speak of the setup manager's names as its own code does.
using namespace setupmgr;

// Key codes as the keyboard gives them; extended keys are 0 and the scan code.
inline const std::string KeyEnter = "\r";
inline const std::string KeyEscape = "\x1b";
inline const std::string KeyUp("\0H", 2);
inline const std::string KeyDown("\0P", 2);
inline const std::string KeyLeft("\0K", 2);
inline const std::string KeyRight("\0M", 2);
inline const std::string KeyF1("\0;", 2);
inline const std::string KeyHome("\0G", 2);

// Colours as cell attributes: foreground | background << 4.
constexpr std::uint8_t NormalAttr = 0x07;     // light grey on black
constexpr std::uint8_t HighlightAttr = 0x70;  // black on light grey

// The row's code page 437 bytes, trailing blanks removed.
inline std::string RowText(int row) {
    char bytes[platform::ScreenColumns];
    platform::RowBytes(row, bytes);
    std::string text(bytes, sizeof bytes);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

inline std::uint8_t AttrAt(int column, int row) { return platform::CellAt(column, row).Attr; }
inline char CharAt(int column, int row) { return static_cast<char>(platform::CellAt(column, row).Char); }

inline std::string ReadWholeFile(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    ASSERT_TRUE(out.good()) << "cannot write " << name;
}

inline bool PathExists(const std::string& name) { return std::filesystem::exists(std::filesystem::symlink_status(name)); }

// A key sequence typed the given number of times.
inline std::string RepeatKeys(const std::string& keys, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += keys;
    return out;
}

// The text with its trailing blanks removed, as RowText gives rows.
inline std::string TrimRight(std::string text) {
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// Whether two records are the same byte for byte, the bytes behind their texts included.
template <typename Record>
bool SameBytes(const Record& a, const Record& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// One default record of QUOMEL.CFG, built by hand from the record layout: every
// byte behind a text is zero in a newly created store.
// Sets the counted text at offset of a record's bytes: its length byte and characters.
inline void PutRecordText(std::string& record, std::size_t offset, const std::string& text) {
    record[offset] = static_cast<char>(text.size());
    record.replace(offset + 1, text.size(), text);
}

inline std::string DefaultRecordBytes() {
    std::string record(142, '\0');
    auto put = [&record](std::size_t offset, const char* text) { PutRecordText(record, offset, text); };
    put(0, "<New Configuration>");
    record[36] = 2;  // ComPort
    record[37] = 3;  // Skill
    record[38] = 1;  // Connection: AnswerCall
    // 39: DialNumber empty
    record[60] = 0;  // GameType: Cooperative
    record[61] = 1;  // Monsters: NormalMonsters
    record[62] = 1;  // Episode
    record[63] = 1;  // StartLevel
    record[64] = 0;  // SaveSlot
    put(65, "DEFAULT.CFG");
    // 78: ExtraArgs empty
    put(129, "SERSETUP.EXE");
    return record;
}

// A store of 20 default records.
inline std::string DefaultStoreBytes() {
    std::string store;
    for (int slot = 0; slot < 20; ++slot) store += DefaultRecordBytes();
    return store;
}

// The screen model as it stood at one moment.
struct ScreenSnapshot {
    platform::ScreenCell Cells[platform::ScreenRows][platform::ScreenColumns];
    int CursorX;
    int CursorY;
    int Ending;  // how the run ended: KeysRanOut, BodyReturned, or the exit status of ExitProgram

    static constexpr int KeysRanOut = -100;
    static constexpr int BodyReturned = -101;

    platform::ScreenCell Cell(int column, int row) const { return Cells[row - 1][column - 1]; }
    char Char(int column, int row) const { return static_cast<char>(Cell(column, row).Char); }
    std::uint8_t Attr(int column, int row) const { return Cell(column, row).Attr; }
    std::string Row(int row) const {
        std::string text;
        for (int column = 1; column <= platform::ScreenColumns; ++column) text += Char(column, row);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        return text;
    }
};

namespace detail {
inline int SnapshotPipe = -1;
inline void (*SnapshotBody)() = nullptr;

inline void SendSnapshot(int ending) {
    static ScreenSnapshot shot;
    for (int row = 1; row <= platform::ScreenRows; ++row)
        for (int column = 1; column <= platform::ScreenColumns; ++column)
            shot.Cells[row - 1][column - 1] = platform::CellAt(column, row);
    shot.CursorX = platform::WhereX();
    shot.CursorY = platform::WhereY();
    shot.Ending = ending;
    const char* bytes = reinterpret_cast<const char*>(&shot);
    std::size_t left = sizeof shot;
    while (left > 0) {
        const ssize_t n = write(SnapshotPipe, bytes, left);
        if (n <= 0) break;
        bytes += n;
        left -= static_cast<std::size_t>(n);
    }
    _exit(0);
}
// A read from the empty key queue prints the screen and aborts: the screen of that
// moment is what the test asks for.
inline void OnAbort(int) { SendSnapshot(ScreenSnapshot::KeysRanOut); }
}  // namespace detail

// Runs body (program code, with keys scripted before) in a forked copy of the test
// process and returns the screen as it stood when body asked for a key that the
// script no longer holds, when body returned, or when ExitProgram ended it. This
// lets a test look at a screen in the middle of a program's loop.
inline ScreenSnapshot RunUntilKeysRunOut(void (*body)()) {
    ScreenSnapshot shot{};
    shot.Ending = -1;
    int fds[2];
    if (pipe(fds) != 0) {
        ADD_FAILURE() << "pipe: " << std::strerror(errno);
        return shot;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        detail::SnapshotPipe = fds[1];
        detail::SnapshotBody = body;
        // The console's dump of the screen goes nowhere: the test reports what it finds.
        const int devNull = open("/dev/null", O_WRONLY);
        if (devNull >= 0) dup2(devNull, 2);
        signal(SIGABRT, detail::OnAbort);
        const int status = platform::RunCatchingExit([] { detail::SnapshotBody(); });
        detail::SendSnapshot(status == platform::NoExitStatus ? ScreenSnapshot::BodyReturned : status);
    }
    close(fds[1]);
    char* bytes = reinterpret_cast<char*>(&shot);
    std::size_t got = 0;
    while (got < sizeof shot) {
        const ssize_t n = read(fds[0], bytes + got, sizeof shot - got);
        if (n <= 0) break;
        got += static_cast<std::size_t>(n);
    }
    close(fds[0]);
    int waitStatus = 0;
    waitpid(child, &waitStatus, 0);
    if (got != sizeof shot) ADD_FAILURE() << "the forked run sent no screen (wait status " << waitStatus << ")";
    return shot;
}

// The scratch current directory and the console in its in-memory test state with
// the break off, as QUOMEL runs.
// The game and link variables of the user who runs the tests are unset for each
// test and put back afterwards.
class QuomelTest : public hangartest::ScratchDirTest {
protected:
    void SetUp() override {
        ScratchDirTest::SetUp();
        if (HasFatalFailure()) return;
        for (const char* name : {"HANGAR_GAME", "QUOMEL_PORT", "QUOMEL_PEER"}) ::unsetenv(name);
        platform::StartConsoleForTests("QUOMEL", platform::BreakMode::Off);
    }
    hangartest::SavedVariable SavedGame{"HANGAR_GAME"};
    hangartest::SavedVariable SavedPort{"QUOMEL_PORT"};
    hangartest::SavedVariable SavedPeer{"QUOMEL_PEER"};
};

}  // namespace quomeltest
