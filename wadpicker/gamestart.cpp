// The game start in a native DOOM port.
#include "gamestart.h"

#include <cerrno>
#include <cstdio>

#include "batchfile.h"
#include "console.h"
#include "files.h"
#include "iwad.h"

namespace wadpicker {

using wadfile::IwadNeed;

namespace {

// The port's file as HANGAR_GAME names it, for the messages.
const char* ProgramNamed(const platform::GameCommand& command) {
    return command.ArgumentCount > 0 ? command.Arguments[0] : "";
}

}  // namespace

bool AddWadArguments(platform::GameCommand& command, std::string_view wadName,
                     std::span<const std::string_view> systemFolders) {
    if (platform::HasGameArgument(command, "-iwad"))
        return platform::AddGameArgument(command, "-file") && platform::AddGameArgument(command, wadName);
    const IwadNeed need = wadfile::ReadIwadNeed(wadName);
    if (need == IwadNeed::Itself)
        return platform::AddGameArgument(command, "-iwad") && platform::AddGameArgument(command, wadName);
    if (!platform::AddGameArgument(command, "-file") || !platform::AddGameArgument(command, wadName)) return false;
    LineText iwad;
    iwad.Clear();
    if (!wadfile::FindIwad(need, systemFolders, iwad)) return true;
    return platform::AddGameArgument(command, "-iwad") && platform::AddGameArgument(command, iwad.View());
}

void StartGame(const WadPickerState& state) {
    static platform::GameCommand Command;  // 6 KB: not on the stack
    const int read = platform::ReadGameCommand(Command);
    if (!Command.Set) return;
    // The WAD's directory is read while a Ctrl-C is still the break: one that comes
    // in during a long walk ends the program (255) and starts nothing. Once the
    // terminal is given back, no key changes the outcome any more.
    const LineText wadName = BatchWadName(state, state.ChosenNumber);
    const bool fits = read == 0 && AddWadArguments(Command, wadName.View(), wadfile::SystemIwadDirectories);
    platform::TakeBreak();
    platform::EndScreen();
    if (read == ENOENT) {
        std::fprintf(stderr, "wadpicker: cannot start %s: not found in PATH's absolute directories\n",
                     ProgramNamed(Command));
        return;
    }
    if (!fits) {
        std::fprintf(stderr,
                     "wadpicker: %s and the WAD's arguments do not fit one command line (%d words, %zu bytes)\n",
                     platform::GameVariable, platform::GameMaxArguments, sizeof Command.Text);
        return;
    }
    platform::ChildEnd end{};
    const int started = platform::RunProgramAtEnd(Command.Path, Command.Arguments, end);
    if (started != 0)
        std::fprintf(stderr, "wadpicker: cannot start %s: %s\n", Command.Path, platform::ErrorText(started));
    else if (end.Signal != 0)
        std::fprintf(stderr, "wadpicker: %s was ended by signal %d (%s)\n", Command.Path, end.Signal,
                     platform::SignalText(end.Signal));
    else if (end.ExitStatus != 0)
        std::fprintf(stderr, "wadpicker: %s ended with status %d\n", Command.Path, end.ExitStatus);
}

}  // namespace wadpicker
