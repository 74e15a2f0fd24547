// SPDX-License-Identifier: GPL-2.0-or-later
// The command line's common words: --help, -h, --version, and the refusal of others.
#include "programwords.h"

#include <cstdio>

#include "console.h"
#include "console/consolestate.h"

namespace platform {

bool FirstWordIs(int argc, const char* const* argv, std::string_view word) {
    return argc >= 2 && argv[1] != nullptr && word == argv[1];
}

void AnswerProgramWords(int argc, const char* const* argv, const ConsoleSetup& setup, const ProgramWords& words) {
    if (argc < 2 || argv[1] == nullptr) return;
    const std::string_view word = argv[1];
    const bool help = word == "--help" || word == "-h";
    const bool version = word == "--version";
    if (!help && !version && !word.starts_with("--")) return;
    for (std::string_view own : words.OwnWords)
        if (word == own) return;

    // The end goes the program's way (ExitProgram: the close of standard output
    // checked, its failure reported with the setup's status); no terminal is touched,
    // as the console is never started.
    if (!ConsoleInTestMode()) ResetConsole(setup, false);
    if (help) {
        std::fwrite(words.HelpText.data(), 1, words.HelpText.size(), stdout);
        ExitProgram(0);
    }
    if (version) {
        std::printf("%s (Hangar Tools) %.*s\n", setup.ProgramName, static_cast<int>(ToolsVersion.size()),
                    ToolsVersion.data());
        ExitProgram(0);
    }
    std::fprintf(stderr, "%s: unknown option %.*s (see %s --help)\n", setup.ProgramName,
                 static_cast<int>(word.size()), word.data(), setup.ProgramName);
    ExitProgram(UsageStatus);
}

}  // namespace platform
