// SPDX-License-Identifier: GPL-2.0-or-later
// The launch: builds the serial driver's command line from a setup and runs the
// driver. The driver gets every switch, those of the link and those of the game;
// the game itself is started by the driver, never from here. The run goes
// through the platform's program run, which hands the tail over as arguments
// without a shell, so no character of a setup's texts can start another command.
#include "launch.h"

#include <cerrno>
#include <string_view>

#include "connections.h"
#include "console.h"
#include "environment.h"
#include "files.h"
#include "keyboard.h"
#include "programrun.h"
#include "text.h"
#include "widgets.h"

namespace setupmgr {

LineText BuildGameArgs(const SetupRecord& setup) {
    // Every append is bounded by the text's capacity of 255: what does not fit is
    // cut, and items behind a full text add nothing.
    LineText line{};
    line.Append(" -com");  // the port number follows the switch directly: -com2
    platform::AppendDecimal(line, setup.ComPort);
    line.Append(" -skill ");
    platform::AppendDecimal(line, setup.Skill);
    line.Append(" -config ");
    line.Append(setup.GameConfig.View());

    // A null-modem cable, a line already connected or an unknown value: no switch.
    const ConnectionKind& connection = ConnectionForRun(setup.Connection);
    line.Append(connection.DosSwitch);
    if (connection.TakesNumber) line.Append(setup.DialNumber.View());

    if (setup.GameType == Deathmatch) line.Append(" -deathmatch");

    if (setup.Monsters == NoMonsters)
        line.Append(" -nomonsters");
    else if (setup.Monsters == RespawningMonsters)
        line.Append(" -respawn");

    // Level 1 of an episode is named by the episode alone; any other level needs
    // the developer switch and the warp to episode and level.
    if (setup.StartLevel == 1) {
        line.Append(" -episode ");
        platform::AppendDecimal(line, setup.Episode);
    } else {
        line.Append(" -devparm -wart ");
        platform::AppendDecimal(line, setup.Episode);
        line.Append(" ");
        platform::AppendDecimal(line, setup.StartLevel);
    }

    // The user sees saved games as 1..6; the game numbers them 0..5.
    if (setup.SaveSlot != 0) {
        line.Append(" -loadgame ");
        platform::AppendDecimal(line, setup.SaveSlot - 1);
    }

    line.Append(" ");  // always, so an empty ExtraArgs leaves a blank at the end
    line.Append(setup.ExtraArgs.View());
    return line;
}

namespace {

// Copies text into args.Text and gives the copy; cut where Text is full, which
// the longest items (a host of 253 characters with its port, five numbers) never
// reach.
std::string_view Keep(NativeArgs& args, std::string_view text) {
    std::size_t room = sizeof(args.Text) - args.Used;
    std::size_t n = text.size() < room ? text.size() : room;
    char* start = args.Text + args.Used;
    for (std::size_t i = 0; i < n; ++i) start[i] = text[i];
    args.Used += n;
    return std::string_view(start, n);
}

void Add(NativeArgs& args, std::string_view item) {
    if (args.Count < NativeArgumentLimit) args.Items[args.Count++] = item;
}

void AddNumber(NativeArgs& args, long long value) { Add(args, Keep(args, platform::Decimal(value).View())); }

// Refuses the run with first, then the value in quotes, control characters shown
// as "?" and cut so that the closing quote ends the line.
void Refuse(NativeArgs& args, std::string_view first, std::string_view value) {
    platform::TextBuffer line = platform::MakeBuffer(args.Refusal, sizeof args.Refusal);
    platform::Append(line, first);
    platform::Append(line, "\"");
    const std::size_t room = line.Capacity - 2;  // the terminator and the closing quote
    platform::AppendShown(line, value.substr(0, line.Length < room ? room - line.Length : 0));
    platform::Append(line, "\"");
}

// Adds "-connect host:port" for a host[:port]; a host alone gets the port. False
// when the text is neither.
bool AddConnect(NativeArgs& args, std::string_view target, std::string_view port) {
    std::size_t colon = target.rfind(':');
    std::string_view host = target.substr(0, colon);
    if (!platform::IsHostName(host) || (colon != std::string_view::npos && platform::TcpPort(target.substr(colon + 1)) < 0))
        return false;
    Add(args, "-connect");
    if (colon != std::string_view::npos) {
        Add(args, target);
    } else {
        std::string_view joined = Keep(args, host);
        Keep(args, ":");
        Keep(args, port);
        Add(args, std::string_view(joined.data(), host.size() + 1 + port.size()));
    }
    return true;
}

}  // namespace

bool IsDosDefaultConfig(std::string_view name) { return platform::SameIgnoringCase(name, "DEFAULT.CFG"); }

bool IsWarpSwitch(std::string_view argument) { return platform::SameIgnoringCase(argument, "-WARP"); }

void BuildNativeArgs(const SetupRecord& setup, std::string_view port, std::string_view peer, bool ownWarp,
                     NativeArgs& args) {
    args.Refusal[0] = '\0';
    args.Count = 0;
    args.Used = 0;
    if (port.empty()) port = DefaultLinkPort;
    if (platform::TcpPort(port) < 0) {
        // The native game's port is UDP, DOSBox's TCP: the line names neither.
        Refuse(args, "Not run: QUOMEL_PORT is not a port 1 to 65535: ", port);
        return;
    }

    const NativeRole role = ConnectionForRun(setup.Connection).Role;
    if (role == NativeRole::JoinNumber) {
        if (!AddConnect(args, setup.DialNumber.View(), port)) {
            Refuse(args, "Not run: the number to dial is not host[:port]: ", setup.DialNumber.View());
            return;
        }
    } else if (role == NativeRole::HostOrPeer && !peer.empty()) {
        if (!AddConnect(args, peer, port)) {
            Refuse(args, "Not run: QUOMEL_PEER is not host[:port]: ", peer);
            return;
        }
    } else {
        for (std::string_view item : {"-privateserver", "-nodes", "2", "-port"}) Add(args, item);
        Add(args, port);
    }

    Add(args, "-skill");
    AddNumber(args, setup.Skill);
    // An empty config name would make the next switch the file's name. DEFAULT.CFG
    // is the DOS game's own file, not the port's: each port would read none of the
    // player's own settings and rewrite the file in its own format.
    if (!setup.GameConfig.Empty() && !IsDosDefaultConfig(setup.GameConfig.View())) {
        Add(args, "-config");
        Add(args, setup.GameConfig.View());
    }
    if (setup.GameType == Deathmatch) Add(args, "-deathmatch");
    if (setup.Monsters == NoMonsters) Add(args, "-nomonsters");
    if (setup.Monsters == RespawningMonsters) Add(args, "-respawn");

    std::string_view extra[NativeArgumentLimit];
    const int extraCount = platform::SplitCommandTail(setup.ExtraArgs.View(), extra, NativeArgumentLimit);
    bool warpGiven = ownWarp;
    for (int i = 0; i < extraCount; ++i) warpGiven = warpGiven || IsWarpSwitch(extra[i]);
    if (!warpGiven) {
        Add(args, "-warp");
        AddNumber(args, setup.Episode);
        AddNumber(args, setup.StartLevel);
    }
    // The user sees saved games as 1..6; the game numbers them 0..5.
    if (setup.SaveSlot != 0) {
        Add(args, "-loadgame");
        AddNumber(args, setup.SaveSlot - 1);
    }
    for (int i = 0; i < extraCount; ++i) Add(args, extra[i]);
}

platform::DosSerialLine DosSerialLineFor(const SetupRecord& setup, std::string_view port, std::string_view peer) {
    const platform::DosSerialMode mode = ConnectionForRun(setup.Connection).SerialMode;
    // Only a cable connects to a peer; a modem answers or dials.
    return platform::DosSerialLine{setup.ComPort, mode, port.empty() ? DefaultLinkPort : port,
                                   mode == platform::DosSerialMode::Cable ? peer : std::string_view()};
}

namespace {

// What the run screen shows under "Running Serial DOOM....": nothing after a run
// that ended well; else an empty line, for a failed start its error number and the
// line that says the game could not be loaded, the report's lines (why a run was
// refused, how a run ended and where its log is kept), an empty line and the pause.
void ShowRunEnd(int error, const platform::RunReport& report) {
    if (error == 0 && report.LineCount == 0) return;
    platform::WriteLineEnd();
    if (error != 0 && !report.Refused) {
        platform::WriteText("DOS Error #");
        platform::WriteNumber(error);
        platform::WriteLineEnd();
        platform::WriteText("QUOMEL Could not load DOOM with this configuration.");
        platform::WriteLineEnd();
    }
    for (int i = 0; i < report.LineCount; ++i) {
        platform::WriteText(report.Lines[i]);
        platform::WriteLineEnd();
    }
    platform::WriteLineEnd();
    PauseMessage("Press any key to return to menu ...");
}

// The program's file name as HANGAR_GAME gives it, without its directory: the
// report names the game by it.
std::string_view ProgramName(std::string_view named) {
    const std::size_t slash = named.rfind('/');
    return slash == std::string_view::npos ? named : named.substr(slash + 1);
}

constexpr std::string_view TooManyWords = "HANGAR_GAME holds more words than fit a command line.";

// Why HANGAR_GAME's program did not start (ReadGameCommand's or the start's error):
// a program not found names it, any other error gives the system's reason.
platform::RunReport NotStartedReport(int error, std::string_view program) {
    char line[sizeof(platform::RunReport{}.Lines[0])];
    platform::TextBuffer text = platform::MakeBuffer(line, sizeof line);
    if (error == ENOENT && program.find('/') == std::string_view::npos) {
        platform::Append(text, "HANGAR_GAME names ");
        platform::AppendShown(text, program.substr(0, 64));
        platform::Append(text, ", which is in none of PATH's absolute directories");
    } else if (error == E2BIG) {
        platform::Append(text, TooManyWords);
    } else {
        platform::Append(text, "The program HANGAR_GAME names could not be started: ");
        platform::Append(text, platform::ErrorText(error));
    }
    return platform::MakeRunReport(false, line);
}

// The run screen's row that shows the native game's latest line while it runs: the
// one below "Running Serial DOOM...." and its empty row.
constexpr int GameLineRow = 4;

// The module's one game command line: HANGAR_GAME's words and the setup's arguments.
platform::GameCommand Game;

// A native port's run with the setup's arguments behind HANGAR_GAME's own; the
// game's output goes to a log in the run's private directory. Shows how it ended.
void RunNativeGame(const SetupRecord& setup) {
    NativeArgs args{};
    BuildNativeArgs(setup, platform::EnvironmentText("QUOMEL_PORT"), platform::EnvironmentText("QUOMEL_PEER"),
                    platform::HasGameArgument(Game, "-warp"), args);
    if (args.Refusal[0] != '\0') {
        ShowRunEnd(EINVAL, platform::MakeRunReport(true, args.Refusal));
        return;
    }
    for (int i = 0; i < args.Count; ++i) {
        if (args.Items[i].find('\0') != std::string_view::npos) {
            ShowRunEnd(EINVAL, platform::MakeRunReport(true, "Not run: the extra parameters hold a NUL byte."));
            return;
        }
        if (!platform::AddGameArgument(Game, args.Items[i])) {
            ShowRunEnd(E2BIG, platform::MakeRunReport(true, "Not run: the game's command line is too long."));
            return;
        }
    }
    // While the game connects, its latest line shows on the row below the title.
    const int error = platform::RunLoggedProgram(Game.Path, Game.Arguments, "game.log", ProgramName(Game.Arguments[0]),
                                                 GameLineRow);
    // A start that failed for want of the program itself names where it came from.
    const platform::RunReport& report = platform::LastRunReport();
    ShowRunEnd(error, error != 0 && report.LineCount == 0 ? NotStartedReport(error, Game.Arguments[0]) : report);
}

}  // namespace

void RunSerialGame(const SetupRecord& setup) {
    platform::ClearScreen();
    platform::WriteLineEnd();
    platform::WriteText("Running Serial DOOM....");
    platform::WriteLineEnd();
    platform::WriteLineEnd();

    // HANGAR_GAME set: the native port plays the setup's game instead of the driver.
    if (const int error = platform::ReadGameCommand(Game)) {
        ShowRunEnd(error, NotStartedReport(error, Game.ArgumentCount > 0 ? Game.Arguments[0] : ""));
    } else if (Game.Set) {
        RunNativeGame(setup);
    } else {
        // The program run hands the terminal back in its start modes and starts the
        // child with the default handling of every signal; the console takes the
        // terminal back when the child has ended.
        // A DOS driver runs in DOSBox with the setup's COM port wired to the link.
        const LineText tail = BuildGameArgs(setup);
        const platform::DosSerialLine serial = DosSerialLineFor(setup, platform::EnvironmentText("QUOMEL_PORT"),
                                                                platform::EnvironmentText("QUOMEL_PEER"));
        const int error = platform::RunProgram(setup.SerialDriver.View(), tail.View(), &serial);
        // A refused run says why in one line; a failed start gives its number and
        // the lines that explain it (DOSBox missing, DOSBox's last words); a DOSBox
        // whose link failed says how.
        ShowRunEnd(error, platform::LastRunReport());
    }
    // Keys typed while the game ran, or the second code of a key at the pause,
    // never reach the menu.
    platform::FlushKeys();
}

}  // namespace setupmgr
