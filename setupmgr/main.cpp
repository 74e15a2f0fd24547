// QUOMEL: the serial game setup manager. The break is off from the start, so
// Ctrl-C and Ctrl-Break read as key code 3 and never end the program.
#include "console.h"
#include "menus.h"

int main() {
    platform::StartConsole({"QUOMEL", platform::BreakMode::Off, platform::EndOfInput::Exit255, true});
    setupmgr::RunQuomel();
    platform::ExitProgram(0);
}
