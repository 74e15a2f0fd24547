// SPDX-License-Identifier: GPL-2.0-or-later
// Two QUOMELs on one machine link their DOS drivers through DOSBox: each runs in its
// own tmux pane and scratch directory, both press R, and the drivers (the nasm-built
// test driver as SERSETUP.EXE) exchange their command tails over the COM ports, once
// as soft modems (one answers, one dials "127.0.0.1:P") and once as a null-modem
// cable (one listens, the other connects to QUOMEL_PEER). DOSBox runs headless.
#include <arpa/inet.h>
#include <sys/stat.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "setupmgr/quomel_fixture.h"

namespace {

// The test driver, assembled from tools/serialdriver.asm when the tests build.
std::string DriverPath() { return std::string(HANGAR_BINARY_DIR) + "/dos/SERSETUP.EXE"; }

bool Listening(int port) { return e2e::PortInUse(port, false); }


// One player: a scratch directory with QUOMEL.CFG and the driver, and QUOMEL in a pane.
struct Player {
    e2e::ScratchDir Dir;
    e2e::ScratchDir Home;  // HOME, where DOSBox would keep its user configuration
    e2e::Session Session;
    std::string Received() const {
        std::string bytes;
        if (!e2e::ReadFile(Dir.Path + "/RECEIVED.TXT", bytes)) return "(no RECEIVED.TXT)";
        return bytes;
    }
};

// The fields of a player's setup that the tests set.
struct PlayerSetup {
    int ComPort;
    int Connection;  // 0 NullModem, 1 AnswerCall, 2 DialOut, 3 AlreadyConnected
    std::string DialNumber = "";
    std::string ExtraArgs = "";
    std::string Driver = "SERSETUP.EXE";
    int GameType = 0;  // 1 Deathmatch
    int StartLevel = 1;
};

// The store: slot 1 is the active setup at the start.
::testing::AssertionResult Prepare(Player& player, const PlayerSetup& setup) {
    std::string record = quomeltest::DefaultRecordBytes();
    record[36] = static_cast<char>(setup.ComPort);
    record[38] = static_cast<char>(setup.Connection);
    quomeltest::PutRecordText(record, 39, setup.DialNumber);
    record[60] = static_cast<char>(setup.GameType);
    record[63] = static_cast<char>(setup.StartLevel);
    quomeltest::PutRecordText(record, 78, setup.ExtraArgs);
    quomeltest::PutRecordText(record, 129, setup.Driver);
    const std::string& driver = setup.Driver;
    std::string store;
    for (int slot = 0; slot < 20; ++slot) store += record;
    if (!e2e::WriteFile(player.Dir.Path + "/QUOMEL.CFG", store)) return ::testing::AssertionFailure() << "store";
    std::string program;
    if (!e2e::ReadFile(DriverPath(), program) || program.compare(0, 2, "MZ") != 0) {
        return ::testing::AssertionFailure() << "no test driver at " << DriverPath()
                                             << " (nasm assembles it from tools/serialdriver.asm)";
    }
    const std::size_t slash = driver.rfind('/');
    if (slash != std::string::npos) ::mkdir((player.Dir.Path + "/" + driver.substr(0, slash)).c_str(), 0755);
    if (!e2e::WriteFile(player.Dir.Path + "/" + driver, program)) return ::testing::AssertionFailure() << "driver";
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartAndRun(Player& player, std::vector<std::pair<std::string, std::string>> environment) {
    e2e::SessionOptions options;
    options.Directory = player.Dir.Path;
    options.Program = e2e::ProgramPath("QUOMEL");
    options.Environment = std::move(environment);
    options.Environment.push_back({"SDL_VIDEODRIVER", "dummy"});
    options.Environment.push_back({"SDL_AUDIODRIVER", "dummy"});
    options.Environment.push_back({"HOME", player.Home.Path});
    if (auto started = e2e::StartSession(player.Session, options); !started) return started;
    if (auto menu = e2e::WaitForText(player.Session, "Choose: 1"); !menu) return menu;
    if (auto sent = e2e::SendText(player.Session, "r"); !sent) return sent;
    return e2e::WaitForText(player.Session, "Running Serial DOOM....");
}

// Waits until the player's DOSBox listens on the port; its messages (it has
// printed a dozen lines by then) must be in its log, not on the run screen.
::testing::AssertionResult WaitForListener(Player& player, int port) {
    for (int i = 0; i < e2e::ScaledMs(20000) / 25 && !Listening(port); ++i) usleep(25000);
    if (!Listening(port)) return ::testing::AssertionFailure() << "nothing listens on port " << port;
    return e2e::OnlyRowHolds(player.Session, 2, "Running Serial DOOM....");
}

// Both players back at their menus (the drivers give up after 30 seconds at most),
// then both quit with the terminal as it was.
void ExpectBothBack(Player& first, Player& second) {
    constexpr int BackWithinMs = 45000;
    EXPECT_TRUE(e2e::WaitForText(first.Session, "Choose: 1", BackWithinMs));
    EXPECT_TRUE(e2e::WaitForText(second.Session, "Choose: 1", BackWithinMs));
    for (Player* player : {&first, &second}) {
        ASSERT_TRUE(e2e::SendText(player->Session, "q"));
        int status = -1;
        ASSERT_TRUE(e2e::WaitForExit(player->Session, status));
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(e2e::SttyUnchanged(player->Session));
        // DOSBox read no configuration of the user's (there is none) and made none.
        struct stat info;
        EXPECT_NE(::stat((player->Home.Path + "/.dosbox").c_str(), &info), 0) << "DOSBox made ~/.dosbox";
    }
}

class DosboxLinkE2E : public ::testing::Test {
protected:
    void SetUp() override {
        Port = e2e::FreePort(SOCK_STREAM);
        ASSERT_NE(Port, 0) << "no free TCP port";
    }
    int Port = 0;
    Player Answering;
    Player Calling;
};

TEST_F(DosboxLinkE2E, AnswerAndDialAsSoftModems) {
    const std::string port = std::to_string(Port);
    ASSERT_TRUE(Prepare(Answering, {.ComPort = 1, .Connection = 1}));  // AnswerCall on COM1
    // DialOut on COM2, with a command line longer than the 126 characters a driver gets.
    const std::string extra = "-file AAAAAAAA.WAD BBBBBBBB.WAD CCCCCCCC.WAD DDDDDD";
    ASSERT_TRUE(Prepare(Calling, {.ComPort = 2, .Connection = 2, .DialNumber = "127.0.0.1:" + port,
                                  .ExtraArgs = extra, .GameType = 1, .StartLevel = 5}));
    const std::string dialled =
        " -com2 -skill 3 -config DEFAULT.CFG -dial 127.0.0.1:" + port + " -deathmatch -devparm -wart 1 5 " + extra;
    ASSERT_GT(dialled.size(), 126u);
    ASSERT_NE(dialled[125], ' ');  // a cut behind a blank would lose it as well
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartAndRun(Answering, {{"QUOMEL_PORT", port}}));
    // Keys typed while DOSBox runs are never shown on the run screen (the listener
    // wait looks at it) and are dropped afterwards: "2" would open the modem menu.
    ASSERT_TRUE(e2e::SendText(Answering.Session, "2x"));
    ASSERT_TRUE(e2e::SendKeys(Answering.Session, {"Down", "Down", "Enter"}));
    ASSERT_TRUE(WaitForListener(Answering, Port));
    ASSERT_TRUE(StartAndRun(Calling, {}));

    ExpectBothBack(Answering, Calling);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("linked run as soft modems: %.2f s\nanswering side received [%s]\ndialling side received [%s]\n", seconds,
                Answering.Received().c_str(), Calling.Received().c_str());
    EXPECT_EQ(Answering.Received(), dialled.substr(0, 126));
    // The blank that an empty ExtraArgs leaves at the end does not pass DOSBox's shell.
    EXPECT_EQ(Calling.Received(), " -com1 -skill 3 -config DEFAULT.CFG -answer -episode 1");
}

TEST_F(DosboxLinkE2E, NullModemCableToThePeer) {
    const std::string port = std::to_string(Port);
    // Characters a batch file or DOSBox's command line would read specially pass as they are.
    ASSERT_TRUE(Prepare(Answering, {.ComPort = 3, .Connection = 0,  // NullModem on COM3
                                    .ExtraArgs = "-file %TEMP%.WAD \"A B\" 'q' 100%"}));
    // AlreadyConnected on COM4, the driver in a directory below (DOSBox's E:).
    ASSERT_TRUE(Prepare(Calling, {.ComPort = 4, .Connection = 3, .ExtraArgs = "-nomonsters  x", .Driver = "drv/SER.EXE"}));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartAndRun(Answering, {{"QUOMEL_PORT", port}}));
    ASSERT_TRUE(WaitForListener(Answering, Port));
    ASSERT_TRUE(StartAndRun(Calling, {{"QUOMEL_PEER", "127.0.0.1:" + port}}));

    ExpectBothBack(Answering, Calling);
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("linked run as a cable: %.2f s\nlistening side received [%s]\nconnecting side received [%s]\n", seconds,
                Answering.Received().c_str(), Calling.Received().c_str());
    EXPECT_EQ(Answering.Received(), " -com4 -skill 3 -config DEFAULT.CFG -episode 1 -nomonsters  x");
    EXPECT_EQ(Calling.Received(), " -com3 -skill 3 -config DEFAULT.CFG -episode 1 -file %TEMP%.WAD \"A B\" 'q' 100%");
}

}  // namespace
