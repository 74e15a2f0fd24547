// SPDX-License-Identifier: GPL-2.0-or-later
// Presenter bytes: what the console sends the terminal for a highlight move in a
// main-menu-like screen, and for the first paint of a full screen in two colours.
// The console runs in its in-memory state, where the presenter writes into a buffer
// for a terminal of 80 x 25 and counts every byte (PresenterBytesSent). Measured,
// never asserted.

#include <benchmark/benchmark.h>

#include "console.h"

namespace {

constexpr int MenuItems = 6;
constexpr int FirstItemRow = 5;
constexpr int ChooseRow = FirstItemRow + MenuItems + 1;

const char* const MenuTexts[MenuItems] = {
    "Spiel starten",          "Spieleinstellungen",  "Modemeinstellungen",
    "Setup laden",            "Setup speichern",     "Ende",
};

// Writes the item line; the "n." in black on light grey when highlighted.
void WriteItem(int index, bool highlighted) {
    platform::GotoXY(10, FirstItemRow + index);
    if (highlighted) {
        platform::TextColor(platform::Black);
        platform::TextBackground(platform::LightGrey);
    } else {
        platform::TextColor(platform::White);
        platform::TextBackground(platform::Blue);
    }
    platform::WriteChar(static_cast<char>('1' + index));
    platform::WriteChar('.');
    platform::TextColor(platform::White);
    platform::TextBackground(platform::Blue);
    platform::WriteChar(' ');
    platform::WriteText(MenuTexts[index]);
}

// The echo of the chosen number behind "Choose: ", the cursor after it.
void WriteEcho(int index) {
    platform::GotoXY(10, ChooseRow);
    platform::TextColor(platform::Yellow);
    platform::TextBackground(platform::Blue);
    platform::WriteText("Choose: ");
    platform::WriteChar(static_cast<char>('1' + index));
}

void DrawMainMenu() {
    platform::TextColor(platform::White);
    platform::TextBackground(platform::Blue);
    platform::ClearScreen();
    platform::GotoXY(28, 1);
    platform::TextColor(platform::Yellow);
    platform::WriteText("Hangar Tools  Hauptmen\x81");
    platform::GotoXY(1, 2);
    platform::TextColor(platform::LightGrey);
    for (int column = 1; column <= platform::ScreenColumns; ++column) platform::WriteChar('\xC4');
    for (int i = 0; i < MenuItems; ++i) WriteItem(i, i == 0);
    WriteEcho(0);
}

void StartPresenter() {
    platform::StartConsoleForTests("bench_presenter", platform::BreakMode::Off);
    platform::SetTerminalForTests(platform::ScreenColumns, platform::ScreenRows, false);
}

// One highlight move: the old item plain, the next one highlighted, the new echo;
// then the present. Alternates down and up between items 1 and 2 so every move
// changes the same cells.
void BM_MainMenuHighlightMove(benchmark::State& state) {
    StartPresenter();
    DrawMainMenu();
    platform::PresentScreen();
    platform::ClearPresenterOutputForTests();
    unsigned long before = platform::PresenterBytesSent();
    long moves = 0;
    int current = 0;
    for (auto _ : state) {
        int next = 1 - current;
        WriteItem(current, false);
        WriteItem(next, true);
        WriteEcho(next);
        platform::PresentScreen();
        platform::ClearPresenterOutputForTests();
        current = next;
        ++moves;
    }
    unsigned long sent = platform::PresenterBytesSent() - before;
    state.counters["bytes_per_move"] =
        benchmark::Counter(moves ? static_cast<double>(sent) / static_cast<double>(moves) : 0.0);
}
BENCHMARK(BM_MainMenuHighlightMove);

// The first paint after the first clear: 25 full rows, alternating yellow on blue
// and light grey on black.
void BM_FirstPaintFullScreen(benchmark::State& state) {
    unsigned long total = 0;
    long paints = 0;
    for (auto _ : state) {
        state.PauseTiming();
        StartPresenter();
        state.ResumeTiming();
        unsigned long before = platform::PresenterBytesSent();
        platform::TextColor(platform::LightGrey);
        platform::TextBackground(platform::Black);
        platform::ClearScreen();
        for (int row = 1; row <= platform::ScreenRows; ++row) {
            platform::GotoXY(1, row);
            const bool odd = (row % 2) == 1;
            platform::TextColor(odd ? platform::Yellow : platform::LightGrey);
            platform::TextBackground(odd ? platform::Blue : platform::Black);
            // 80 glyphs; on row 25 only 79, as a write into the last cell would scroll.
            int count = row == platform::ScreenRows ? platform::ScreenColumns - 1 : platform::ScreenColumns;
            for (int column = 0; column < count; ++column)
                platform::WriteChar(static_cast<char>('A' + (row + column) % 26));
        }
        platform::PresentScreen();
        total += platform::PresenterBytesSent() - before;
        ++paints;
        platform::ClearPresenterOutputForTests();
    }
    state.counters["first_paint_bytes"] =
        benchmark::Counter(paints ? static_cast<double>(total) / static_cast<double>(paints) : 0.0);
}
BENCHMARK(BM_FirstPaintFullScreen);

}  // namespace

BENCHMARK_MAIN();
