// The launch: builds the serial driver's command line from a setup and runs the
// driver. The driver gets every switch, those of the link and those of the game;
// the game itself is started by the driver, never from here. The run goes
// through the platform's program run, which hands the tail over as arguments
// without a shell, so no character of a setup's texts can start another command.
#include "launch.h"

#include <string_view>

#include "connections.h"
#include "console.h"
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

platform::DosSerialLine DosSerialLineFor(const SetupRecord& setup, std::string_view port, std::string_view peer) {
    const platform::DosSerialMode mode = ConnectionForRun(setup.Connection).SerialMode;
    // Only a cable connects to a peer; a modem answers or dials.
    return platform::DosSerialLine{setup.ComPort, mode, port.empty() ? DefaultLinkPort : port,
                                   mode == platform::DosSerialMode::Cable ? peer : std::string_view()};
}

void RunSerialGame(const SetupRecord& setup) {
    platform::ClearScreen();
    platform::WriteLineEnd();
    platform::WriteText("Running Serial DOOM....");
    platform::WriteLineEnd();
    platform::WriteLineEnd();

    // The program run hands the terminal back in its start modes and starts the
    // child with the default handling of every signal; the console takes the
    // terminal back when the child has ended.
    // A DOS driver runs in DOSBox with the setup's COM port wired to the link.
    const LineText tail = BuildGameArgs(setup);
    const platform::DosSerialLine serial = DosSerialLineFor(setup, platform::EnvironmentText("QUOMEL_PORT"),
                                                            platform::EnvironmentText("QUOMEL_PEER"));
    const int error = platform::RunProgram(setup.SerialDriver.View(), tail.View(), &serial);

    if (error != 0) {
        // A refused run says why in one line; a failed start gives its number and
        // the lines that explain it (DOSBox missing, DOSBox's last words).
        const platform::RunReport& report = platform::LastRunReport();
        platform::WriteLineEnd();
        if (!report.Refused) {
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
    // Keys typed while the game ran, or the second code of a key at the pause,
    // never reach the menu.
    platform::FlushKeys();
}

}  // namespace setupmgr
