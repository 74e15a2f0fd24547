// SPDX-License-Identifier: GPL-2.0-or-later
// consoledemo: a small console program for the end-to-end tests of the presenter.
// It uses the console and the keyboard only, as the tools do.
//
//   consoledemo          a line before the first clear, a key, the test screen, a key,
//                        farewell lines, exit 0
//   consoledemo wait     the test screen, then shows the codes of every key read;
//                        q ends (exit 0)
//   consoledemo break    as wait, with the break on (Ctrl-C ends with "^C", exit 255)

#include <cstring>

#include "console.h"
#include "keyboard.h"

namespace {

// The test screen. Row 1 is written first and scrolls away when row 25 ends its
// line, so every other row shows one row above where it was written.
//   row 1  box corners and double rule, a single rule, code page 437 "ü"
//   row 2  the 16 foreground colours on black, "0".."F" in columns 1..16
//   row 3  the 8 backgrounds, white "0".."7" in columns 1..8
//   row 4  a text that wraps from column 75 on into row 5
//   row 24 "bottom line" (written on row 25 before the scroll)
// The cursor is left at column 40, row 20.
void DrawTestScreen() {
    platform::TextColor(platform::LightGrey);
    platform::TextBackground(platform::Black);
    platform::ClearScreen();
    platform::WriteText("this row scrolls away");

    platform::GotoXY(1, 2);
    platform::WriteChar('\xC9');
    for (int i = 0; i < 10; ++i) platform::WriteChar('\xCD');
    platform::WriteChar('\xBB');
    platform::WriteChar(' ');
    for (int i = 0; i < 5; ++i) platform::WriteChar('\xC4');
    platform::WriteText(" Gr\x81n");

    platform::GotoXY(1, 3);
    static constexpr char digits[] = "0123456789ABCDEF";
    for (int colour = 0; colour < 16; ++colour) {
        platform::TextColor(colour);
        platform::WriteChar(digits[colour]);
    }

    platform::GotoXY(1, 4);
    platform::TextColor(platform::White);
    for (int colour = 0; colour < 8; ++colour) {
        platform::TextBackground(colour);
        platform::WriteChar(digits[colour]);
    }
    platform::TextColor(platform::LightGrey);
    platform::TextBackground(platform::Black);

    platform::GotoXY(75, 5);
    platform::WriteText("WRAPPED-TEXT");

    platform::GotoXY(1, 25);
    platform::WriteText("bottom line");
    platform::WriteLineEnd();

    platform::GotoXY(40, 20);
}

// Shows the codes of each key read on row 22 ("key 0 72"), until q.
void ShowKeys() {
    for (;;) {
        std::uint8_t code = platform::ReadKey();
        if (code == 'q') return;
        platform::GotoXY(1, 22);
        platform::TextColor(platform::LightGrey);
        platform::TextBackground(platform::Black);
        platform::WriteText("key ");
        platform::WriteNumber(code);
        if (code == platform::KeyExtended) {
            platform::WriteChar(' ');
            platform::WriteNumber(platform::ReadKey());
        }
        platform::WriteText("      ");
        platform::GotoXY(40, 20);
    }
}

void SayFarewell() {
    platform::TextColor(platform::LightGrey);
    platform::TextBackground(platform::Black);
    platform::ClearScreen();
    platform::WriteText("consoledemo: farewell line 1");
    platform::WriteLineEnd();
    platform::TextColor(platform::Yellow);
    platform::WriteText("consoledemo: farewell line 2");
    platform::WriteLineEnd();
}

}  // namespace

int main(int argc, char** argv) {
    const char* mode = argc > 1 ? argv[1] : "";
    const bool breakOn = std::strcmp(mode, "break") == 0;
    const bool waitMode = breakOn || std::strcmp(mode, "wait") == 0;

    platform::ConsoleSetup setup{"consoledemo",
                                 breakOn ? platform::BreakMode::On : platform::BreakMode::Off,
                                 platform::EndOfInput::Exit255, true};
    platform::StartConsole(setup);

    if (waitMode) {
        DrawTestScreen();
        ShowKeys();
        SayFarewell();
        platform::ExitProgram(0);
    }

    platform::WriteText("consoledemo: before the clear");
    platform::WriteLineEnd();
    platform::ReadKey();
    DrawTestScreen();
    platform::ReadKey();
    SayFarewell();
    platform::ExitProgram(0);
}
