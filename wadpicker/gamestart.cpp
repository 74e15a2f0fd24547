// SPDX-License-Identifier: GPL-2.0-or-later
// The game start in a native DOOM port.
#include "gamestart.h"

#include <cerrno>
#include <cstdio>

#include "batchfile.h"
#include "console.h"
#include "files.h"
#include "iwad.h"
#include "text.h"

namespace wadpicker {

using wadfile::IwadNeed;

namespace {

// A text of HANGAR_GAME's for a message line, its control characters shown as "?"
// (a raw one would act on the terminal). The result lives until the next call.
const char* Shown(std::string_view text) {
    static char line[sizeof(platform::GameCommand::Text) + 1];
    platform::TextBuffer shown = platform::MakeBuffer(line, sizeof line);
    platform::AppendShown(shown, text);
    return line;
}

// The port's file as HANGAR_GAME names it, for the messages.
const char* ProgramNamed(const platform::GameCommand& command) {
    return Shown(command.ArgumentCount > 0 ? command.Arguments[0] : "");
}

}  // namespace

namespace {

// The WAD as a file to load: into HANGAR_GAME's own -file list where it has one (the
// ports read only the first), else behind a -file of its own.
bool AddWadFile(platform::GameCommand& command, std::string_view wadName) {
    if (const int ownList = platform::GameArgumentListEnd(command, "-file"))
        return platform::InsertGameArgument(command, ownList, wadName);
    return platform::AddGameArgument(command, "-file") && platform::AddGameArgument(command, wadName);
}

}  // namespace

bool AddWadArguments(platform::GameCommand& command, std::string_view wadName,
                     std::span<const std::string_view> systemFolders) {
    if (platform::HasGameArgument(command, "-iwad")) return AddWadFile(command, wadName);
    const IwadNeed need = wadfile::ReadIwadNeed(wadName);
    if (need == IwadNeed::Itself)
        return platform::AddGameArgument(command, "-iwad") && platform::AddGameArgument(command, wadName);
    if (!AddWadFile(command, wadName)) return false;
    LineText iwad;
    iwad.Clear();
    if (!wadfile::FindIwad(need, systemFolders, iwad)) return true;
    return platform::AddGameArgument(command, "-iwad") && platform::AddGameArgument(command, iwad.View());
}

int StartGame(const WadPickerState& state) {
    static platform::GameCommand Command;  // 6 KB: not on the stack
    const int read = platform::ReadGameCommand(Command);
    if (!Command.Set) return 0;
    // The WAD's directory is read while a Ctrl-C is still the break: one that comes
    // in during a long walk ends the program (255) and starts nothing. Once the
    // terminal is given back, no key changes the outcome any more.
    const LineText wadName = BatchWadName(state, state.ChosenNumber);
    const bool fits = read == 0 && AddWadArguments(Command, wadName.View(), wadfile::SystemIwadDirectories);
    platform::TakeBreak();
    platform::EndScreen();
    if (read == ENOENT) {
        std::fprintf(stderr, "wadpicker: %s names %s, which is in none of PATH's absolute directories\n",
                     platform::GameVariable, ProgramNamed(Command));
        return PortNotFoundStatus;
    }
    if (read == ENAMETOOLONG) {
        std::fprintf(stderr, "wadpicker: cannot start %s: %s\n", ProgramNamed(Command), platform::ErrorText(read));
        return PortNotStartedStatus;
    }
    if (!fits) {
        std::fprintf(stderr,
                     "wadpicker: %s and the WAD's arguments do not fit one command line (%d words, %zu bytes)\n",
                     platform::GameVariable, platform::GameMaxArguments, sizeof Command.Text);
        return PortNotStartedStatus;
    }
    platform::ChildEnd end{};
    const int started = platform::RunProgramAtEnd(Command.Path, Command.Arguments, end);
    if (started != 0) {
        std::fprintf(stderr, "wadpicker: cannot start %s: %s\n", Shown(Command.Path), platform::ErrorText(started));
        return started == ENOENT ? PortNotFoundStatus : PortNotStartedStatus;
    }
    if (end.Signal != 0) {
        std::fprintf(stderr, "wadpicker: %s was ended by signal %d (%s)\n", Shown(Command.Path), end.Signal,
                     platform::SignalText(end.Signal));
        return 128 + end.Signal;
    }
    if (end.ExitStatus != 0)
        std::fprintf(stderr, "wadpicker: %s ended with status %d\n", Shown(Command.Path), end.ExitStatus);
    return end.ExitStatus;
}

}  // namespace wadpicker
