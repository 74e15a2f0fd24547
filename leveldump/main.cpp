// SPDX-License-Identifier: GPL-2.0-or-later
// LUMPLOOK: dumps a level's lumps from DOOM1.WAD as text files into dump/ and shows
// an overview of the level.
#include "console.h"
#include "helptext.h"
#include "levellist.h"
#include "programwords.h"
#include "run.h"

int main(int argc, char** argv) {
    const platform::ConsoleSetup setup{"LUMPLOOK", platform::BreakMode::On, platform::EndOfInput::ActsAsKey, false, 3,
                                       true};
    const std::string_view ownWords[] = {leveldump::ListWord};
    platform::AnswerProgramWords(argc, argv, setup, {leveldump::HelpText, ownWords});
    platform::StartConsole(setup);
    leveldump::RunLumplook(argc, argv);
}
