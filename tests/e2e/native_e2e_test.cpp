// SPDX-License-Identifier: GPL-2.0-or-later
// Two QUOMELs on one machine start a real two-player game of a native port: each
// runs in its own tmux pane and scratch directory with HANGAR_GAME naming Debian's
// Chocolate Doom (headless), one hosts and one joins on a free loopback port, once as
// Answer Call against Dial Out and once as two null-modem setups, one with
// QUOMEL_PEER. Both games must report the two-player game with the host's settings;
// the test then ends them by their process ids and both QUOMELs come back to their
// menus. A dial to a port where no game runs must say why on the run screen.
#include <signal.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "setupmgr/quomel_fixture.h"

namespace {

namespace fs = std::filesystem;

// Debian's package puts the game in /usr/games, which need not be on PATH: it is
// named by its path.
constexpr const char* GamePath = "/usr/games/chocolate-doom";
constexpr const char* Iwad = "/usr/share/games/doom/freedoom1.wad";

std::string GameVariable() { return std::string(GamePath) + " -iwad " + Iwad + " -nosound -nomusic"; }


// One player: a scratch directory with QUOMEL.CFG, a HOME for the game's own files,
// a TMPDIR for the run's private directory (so the test finds the game's log), and
// QUOMEL in a pane.
struct Player {
    e2e::ScratchDir Dir;
    e2e::ScratchDir Home;
    e2e::ScratchDir Temp;
    e2e::Session Session;

    // The log of the game's run, once the run's directory holds one.
    std::string LogPath() const {
        std::error_code error;
        for (const auto& entry : fs::directory_iterator(Temp.Path, error)) {
            const fs::path log = entry.path() / "game.log";
            if (fs::exists(log, error)) return log.string();
        }
        return {};
    }
    std::string Log() const {
        std::string bytes;
        const std::string path = LogPath();
        if (path.empty() || !e2e::ReadFile(path, bytes)) return {};
        return bytes;
    }
};

struct PlayerSetup {
    int Connection;  // 0 NullModem, 1 AnswerCall, 2 DialOut, 3 AlreadyConnected
    std::string DialNumber = "";
    int Skill = 3;
    int GameType = 0;  // 1 Deathmatch
    int Episode = 1;
    int StartLevel = 1;
};

::testing::AssertionResult Prepare(Player& player, const PlayerSetup& setup) {
    std::string record = quomeltest::DefaultRecordBytes();
    record[37] = static_cast<char>(setup.Skill);
    record[38] = static_cast<char>(setup.Connection);
    quomeltest::PutRecordText(record, 39, setup.DialNumber);
    record[60] = static_cast<char>(setup.GameType);
    record[62] = static_cast<char>(setup.Episode);
    record[63] = static_cast<char>(setup.StartLevel);
    std::string store;
    for (int slot = 0; slot < 20; ++slot) store += record;
    if (!e2e::WriteFile(player.Dir.Path + "/QUOMEL.CFG", store)) return ::testing::AssertionFailure() << "store";
    return ::testing::AssertionSuccess();
}

// The run screen: row 2 "Running Serial DOOM....", row 4 the game's latest line (a
// line of its log) and nothing else, no echo of typed keys.
::testing::AssertionResult OnlyRunScreen(Player& player) {
    e2e::TermScreen screen;
    if (auto captured = e2e::Capture(player.Session, screen); !captured) return captured;
    if (e2e::RowText(screen, 2) != "Running Serial DOOM....")
        return ::testing::AssertionFailure() << "row 2:\n" << e2e::ScreenText(screen);
    const std::string latest = e2e::RowText(screen, 4);
    if (latest.empty() || player.Log().find(latest) == std::string::npos)
        return ::testing::AssertionFailure() << "row 4 is no line of the game's:\n" << e2e::ScreenText(screen);
    for (int row = 1; row <= screen.Rows; ++row) {
        if (row != 2 && row != 4 && !e2e::RowText(screen, row).empty())
            return ::testing::AssertionFailure() << "row " << row << " holds text:\n" << e2e::ScreenText(screen);
    }
    return ::testing::AssertionSuccess();
}

::testing::AssertionResult StartAndRun(Player& player, std::vector<std::pair<std::string, std::string>> environment) {
    e2e::SessionOptions options;
    options.Directory = player.Dir.Path;
    options.Program = e2e::ProgramPath("QUOMEL");
    options.Environment = std::move(environment);
    options.Environment.push_back({"HANGAR_GAME", GameVariable()});
    options.Environment.push_back({"SDL_VIDEODRIVER", "dummy"});
    options.Environment.push_back({"SDL_AUDIODRIVER", "dummy"});
    options.Environment.push_back({"HOME", player.Home.Path});
    options.Environment.push_back({"TMPDIR", player.Temp.Path});
    if (auto started = e2e::StartSession(player.Session, options); !started) return started;
    if (auto menu = e2e::WaitForText(player.Session, "Choose: 1"); !menu) return menu;
    if (auto sent = e2e::SendText(player.Session, "r"); !sent) return sent;
    return e2e::WaitForText(player.Session, "Running Serial DOOM....");
}

// Waits until the log holds every one of the texts.
::testing::AssertionResult WaitForLog(Player& player, const std::vector<std::string>& texts, int timeoutMs) {
    for (int waited = 0;; waited += 50) {
        const std::string log = player.Log();
        bool all = true;
        for (const std::string& text : texts) all = all && log.find(text) != std::string::npos;
        if (all) return ::testing::AssertionSuccess();
        if (waited >= timeoutMs) {
            return ::testing::AssertionFailure() << "the game's log (" << player.LogPath() << ") lacks "
                                                 << texts.front() << "...:\n" << log;
        }
        usleep(50000);
    }
}

// The lines of the log that hold one of the texts, for the test's output.
std::string LinesWith(const std::string& log, const std::vector<std::string>& texts) {
    std::string lines;
    std::size_t start = 0;
    while (start < log.size()) {
        std::size_t end = log.find('\n', start);
        if (end == std::string::npos) end = log.size();
        const std::string line = log.substr(start, end - start);
        for (const std::string& text : texts) {
            if (line.find(text) != std::string::npos) {
                lines += "  " + line + "\n";
                break;
            }
        }
        start = end + 1;
    }
    return lines;
}

class NativeGameE2E : public ::testing::Test {
protected:
    void SetUp() override {
        if (::access(GamePath, X_OK) != 0 || ::access(Iwad, R_OK) != 0) {
            GTEST_SKIP() << GamePath << " or " << Iwad << " is missing (packages chocolate-doom, freedoom)";
        }
        Port = e2e::FreePort(SOCK_DGRAM);
        ASSERT_NE(Port, 0) << "no free UDP port";
    }

    // The host's game up and waiting, then the joiner started; both games report the
    // two-player game with the host's settings; keys typed at the host's run screen
    // are not shown; both games ended by their pids; both QUOMELs back at the menu.
    void PlayAndEnd(std::vector<std::pair<std::string, std::string>> hostEnvironment,
                    std::vector<std::pair<std::string, std::string>> joinerEnvironment) {
        ASSERT_TRUE(StartAndRun(Host, std::move(hostEnvironment)));
        for (int i = 0; i < e2e::ScaledMs(20000) / 25 && !e2e::PortInUse(Port, true); ++i) usleep(25000);
        ASSERT_TRUE(e2e::PortInUse(Port, true)) << "the host's game takes no packets on port " << Port << ":\n"
                                                << Host.Log();
        ASSERT_TRUE(StartAndRun(Joiner, std::move(joinerEnvironment)));

        // Skill 4 is the game's start skill 3; the joiner's own setup (skill 3,
        // cooperative, E1M1) gives way to the host's.
        const std::string settings = "startskill 3  deathmatch: 1  startmap: 3  startepisode: 1";
        EXPECT_TRUE(WaitForLog(Host, {"player 1 of 2 (2 nodes)", settings}, e2e::ScaledMs(30000)));
        EXPECT_TRUE(WaitForLog(Joiner, {"player 2 of 2 (2 nodes)", settings}, e2e::ScaledMs(30000)));
        const std::vector<std::string> shown = {"D_InitNetGame", "startskill", "player "};
        std::printf("host's game (%s):\n%sjoiner's game (%s):\n%s", Host.LogPath().c_str(),
                    LinesWith(Host.Log(), shown).c_str(), Joiner.LogPath().c_str(),
                    LinesWith(Joiner.Log(), shown).c_str());

        // Keys typed while the game runs never reach the run screen.
        ASSERT_TRUE(e2e::SendText(Host.Session, "2x"));
        ASSERT_TRUE(e2e::SendKeys(Host.Session, {"Down", "Down", "Enter"}));
        usleep(e2e::ScaledMs(300) * 1000);
        EXPECT_TRUE(OnlyRunScreen(Host));
        EXPECT_TRUE(OnlyRunScreen(Joiner));

        for (Player* player : {&Host, &Joiner}) {
            const std::vector<int> games = e2e::GameProcesses(e2e::ProgramPid(player->Session));
            ASSERT_EQ(games.size(), 1u) << "QUOMEL's games";
            ASSERT_EQ(::kill(games[0], SIGTERM), 0);
        }
        for (Player* player : {&Host, &Joiner}) {
            // Ended by a signal: the cause, where the log is kept, the pause; then
            // the menu with nothing of the keys typed during the game taken.
            ASSERT_TRUE(e2e::WaitForRow(player->Session, 5, "chocolate-doom was ended by a signal (SIGTERM)."));
            ASSERT_TRUE(e2e::WaitForRow(player->Session, 6, "chocolate-doom's log: " + player->LogPath()));
            ASSERT_TRUE(e2e::WaitForRow(player->Session, 8, "Press any key to return to menu ..."));
            ASSERT_TRUE(e2e::SendText(player->Session, " "));
            ASSERT_TRUE(e2e::WaitForText(player->Session, "Choose: 1"));
            ASSERT_TRUE(e2e::WaitForRow(player->Session, 1, "Quomelink v1.06b (C) 2026"));
            ASSERT_TRUE(e2e::SendText(player->Session, "q"));
            int status = -1;
            ASSERT_TRUE(e2e::WaitForExit(player->Session, status));
            EXPECT_EQ(status, 0);
            EXPECT_TRUE(e2e::SttyUnchanged(player->Session));
        }
    }

    int Port = 0;
    Player Host;
    Player Joiner;
};

TEST_F(NativeGameE2E, AnswerCallHostsAndDialOutJoins) {
    const std::string port = std::to_string(Port);
    ASSERT_TRUE(Prepare(Host, {.Connection = 1, .Skill = 4, .GameType = 1, .StartLevel = 3}));
    ASSERT_TRUE(Prepare(Joiner, {.Connection = 2, .DialNumber = "127.0.0.1:" + port}));
    PlayAndEnd({{"QUOMEL_PORT", port}}, {});
}

TEST_F(NativeGameE2E, NullModemHostsAndNullModemWithPeerJoins) {
    const std::string port = std::to_string(Port);
    ASSERT_TRUE(Prepare(Host, {.Connection = 0, .Skill = 4, .GameType = 1, .StartLevel = 3}));
    // The peer is a host alone: the joiner takes QUOMEL_PORT for it.
    ASSERT_TRUE(Prepare(Joiner, {.Connection = 0}));
    PlayAndEnd({{"QUOMEL_PORT", port}}, {{"QUOMEL_PORT", port}, {"QUOMEL_PEER", "127.0.0.1"}});
}

// A dial to a loopback port where no game runs: the game gives up, and the run
// screen says why within 10 seconds of that, names the log, and the menu comes back.
TEST_F(NativeGameE2E, DialToNoGameSaysWhy) {
    const std::string port = std::to_string(Port);
    ASSERT_TRUE(Prepare(Joiner, {.Connection = 2, .DialNumber = "127.0.0.1:" + port}));
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(StartAndRun(Joiner, {}));
    // While it connects, the game's latest line shows on row 4.
    bool shown = false;
    for (int i = 0; i < e2e::ScaledMs(4000) / 50 && !(shown = OnlyRunScreen(Joiner)); ++i) usleep(50000);
    EXPECT_TRUE(shown) << OnlyRunScreen(Joiner).message();
    // Chocolate Doom waits about five seconds for an answer.
    ASSERT_TRUE(e2e::WaitForRow(Joiner.Session, 5,
                                "D_InitNetGame: Failed to connect to 127.0.0.1:" + port + ": No response from server",
                                e2e::ScaledMs(20000)));
    const auto seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("the dial to nowhere was reported after %.2f s\n", seconds);
    EXPECT_LT(seconds, 15.0 * e2e::TimeoutScale);
    EXPECT_TRUE(e2e::WaitForRow(Joiner.Session, 6, "chocolate-doom's log: " + Joiner.LogPath()));
    EXPECT_TRUE(e2e::WaitForRow(Joiner.Session, 8, "Press any key to return to menu ..."));
    ASSERT_TRUE(e2e::SendText(Joiner.Session, " "));
    ASSERT_TRUE(e2e::WaitForText(Joiner.Session, "Choose: 1"));
    ASSERT_TRUE(e2e::SendText(Joiner.Session, "q"));
    int status = -1;
    ASSERT_TRUE(e2e::WaitForExit(Joiner.Session, status));
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(e2e::SttyUnchanged(Joiner.Session));
}

// A game that cannot take its UDP port says so: the line that names the failure is
// the cause, not the shutdown lines the game prints after it.
TEST_F(NativeGameE2E, ATakenPortIsTheCause) {
    const int taken = ::socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(Port));
    address.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(::bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << std::strerror(errno);
    const std::string port = std::to_string(Port);
    ASSERT_TRUE(Prepare(Host, {.Connection = 1}));
    ASSERT_TRUE(StartAndRun(Host, {{"QUOMEL_PORT", port}}));
    EXPECT_TRUE(e2e::WaitForRow(Host.Session, 5, "NET_SDL_InitServer: Unable to bind to port " + port,
                                e2e::ScaledMs(20000)));
    EXPECT_TRUE(e2e::WaitForRow(Host.Session, 6, "chocolate-doom's log: " + Host.LogPath()));
    ::close(taken);
    ASSERT_TRUE(e2e::SendText(Host.Session, " "));
    ASSERT_TRUE(e2e::WaitForText(Host.Session, "Choose: 1"));
}

// A number that is no host[:port] is refused with one line and runs nothing.
TEST_F(NativeGameE2E, NumberThatIsNoHostIsRefused) {
    ASSERT_TRUE(Prepare(Joiner, {.Connection = 2, .DialNumber = "555-1234 x"}));
    ASSERT_TRUE(StartAndRun(Joiner, {}));
    ASSERT_TRUE(e2e::WaitForRow(Joiner.Session, 5, "Not run: the number to dial is not host[:port]: \"555-1234 x\""));
    EXPECT_TRUE(e2e::WaitForRow(Joiner.Session, 7, "Press any key to return to menu ..."));
    EXPECT_TRUE(e2e::GameProcesses(e2e::ProgramPid(Joiner.Session)).empty());
    EXPECT_TRUE(Joiner.LogPath().empty());
    ASSERT_TRUE(e2e::SendText(Joiner.Session, " "));
    ASSERT_TRUE(e2e::WaitForText(Joiner.Session, "Choose: 1"));
}

}  // namespace
