// SPDX-License-Identifier: GPL-2.0-or-later
// wadpicker: lists the WAD files of the current directory, fifteen to a page, takes
// the number of one and writes runsel.bat, which starts DOOM with it.
#include "console.h"
#include "helptext.h"
#include "picker.h"
#include "programwords.h"

int main(int argc, char** argv) {
    const platform::ConsoleSetup setup{"wadpicker", platform::BreakMode::On, platform::EndOfInput::Exit255, true};
    platform::AnswerProgramWords(argc, argv, setup, {wadpicker::HelpText, {}});
    platform::StartConsole(setup);
    platform::ExitProgram(wadpicker::RunWadPicker());
}
