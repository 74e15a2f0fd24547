// wadpicker: lists the WAD files of the current directory, fifteen to a page, takes
// the number of one and writes runsel.bat, which starts DOOM with it.
#include "console.h"
#include "picker.h"

int main() {
    platform::StartConsole({"wadpicker", platform::BreakMode::On, platform::EndOfInput::Exit255, true});
    wadpicker::RunWadPicker();
    platform::ExitProgram(0);
}
