// LUMPLOOK: dumps a level's lumps from DOOM1.WAD as text files into dump/ and shows
// an overview of the level.
#include "console.h"
#include "run.h"

int main(int argc, char** argv) {
    platform::StartConsole(platform::ConsoleSetup{"LUMPLOOK", platform::BreakMode::On,
                                                  platform::EndOfInput::ActsAsKey, false, 3});
    leveldump::RunLumplook(argc, argv);
}
