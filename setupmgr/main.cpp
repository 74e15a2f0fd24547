// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL: the serial game setup manager. The break is off from the start, so
// Ctrl-C and Ctrl-Break read as key code 3 and never end the program.
#include "console.h"
#include "helptext.h"
#include "menus.h"
#include "programwords.h"

int main(int argc, char** argv) {
    const platform::ConsoleSetup setup{"QUOMEL", platform::BreakMode::Off, platform::EndOfInput::Exit255, true};
    platform::AnswerProgramWords(argc, argv, setup, {setupmgr::HelpText, {}});
    platform::StartConsole(setup);
    setupmgr::RunQuomel();
    platform::ExitProgram(0);
}
