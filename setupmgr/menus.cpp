// SPDX-License-Identifier: GPL-2.0-or-later
// The three menus. Each clears the screen, writes its title, the name of the
// active setup and its block of item lines, then lets PickChoice move the
// highlight over the item letters in column 1: a choice text's character k is the
// letter written at the start of screen row k, a blank an empty row.
#include "menus.h"

#include "console.h"
#include "gamescreens.h"
#include "launch.h"
#include "modemscreens.h"
#include "slotscreens.h"
#include "store.h"
#include "widgets.h"

namespace setupmgr {

namespace {

constexpr std::string_view GameTitle = "Quomelink v1.06b (C) 2026 - Game Config";
constexpr std::string_view ModemTitle = "Quomelink v1.06b (C) 2026 - Modem Config";
static_assert(GameTitle.substr(0, MainTitle.size()) == MainTitle);
static_assert(ModemTitle.substr(0, MainTitle.size()) == MainTitle);

// The main menu's rows from row 5.
constexpr ItemRow MainMenuRows[] = {
    {'1', "Game Config Menu"},
    {'2', "Modem Config Menu"},
    EmptyRow,
    {'D', "Change Configuration Description"},
    {'L', "Load a Setup"},
    {'S', "Save Current Setup"},
    EmptyRow,
    {'R', "Run Serial DOOM NOW!!!"},
    EmptyRow,
    {'Q', "Quit QUOMEL"},
    EmptyRow,
};
// The title, the rule, the name and the empty row stand above every menu's rows.
constexpr int RowsAboveItems = 4;

std::span<const ItemRow> RowsOf(MenuBlock block) {
    switch (block) {
        case MenuBlock::GameSummary: return GameMenuRows;
        case MenuBlock::ModemSummary: return ModemMenuRows;
        case MenuBlock::MainItems: break;
    }
    return MainMenuRows;
}

// Draws a menu from a cleared screen and leaves the cursor behind "Choose: ".
void DrawMenu(std::string_view title, MenuBlock block, const SetupRecord& setup) {
    platform::ClearScreen();
    ShowTitle(title);
    platform::WriteText("Current Configuration Name: ");
    platform::WriteText(setup.Description.View());
    platform::WriteLineEnd();
    platform::WriteLineEnd();
    ShowMenuRows(block, setup);
    platform::WriteText("Choose: ");
}

// One round of a menu: draw it, pick with the remembered highlight, keep where
// the highlight stood. Returns the chosen item letter.
char ChooseItem(std::string_view title, MenuBlock block, const SetupRecord& setup, int& position) {
    DrawMenu(title, block, setup);
    const PickedChoice picked = PickChoice(ChoicesOfRows(RowsOf(block), RowsAboveItems).View(), 1, 1, position, true);
    position = picked.Position;
    return picked.Key;
}

// Does what the item of a menu's letter does. The menus draw themselves again
// afterwards, so G, which has no screen of its own, shows its new value at once.
void DoItem(MenuBlock block, char key, SetupRecord& setup) {
    switch (block) {
        case MenuBlock::MainItems:
            switch (key) {
                case '1': GameMenu(setup); break;
                case '2': ModemMenu(setup); break;
                case 'D': EditDescription(setup); break;
                case 'L': PickSetupToLoad(); break;
                case 'S': PickSetupToSave(); break;
                case 'R': RunSerialGame(setup); break;
                default: break;
            }
            break;
        case MenuBlock::GameSummary:
            switch (key) {
                case 'D': PickSkill(setup); break;
                case 'G': ToggleGameType(setup); break;
                case 'M': PickMonsters(setup); break;
                case 'L': PickEpisodeLevel(setup); break;
                case 'S': PickSaveSlot(setup); break;
                case 'C': EditGameConfig(setup); break;
                default: break;
            }
            break;
        case MenuBlock::ModemSummary:
            switch (key) {
                case 'C': PickComPort(setup); break;
                case 'S': EditSerialDriver(setup); break;
                case 'E': EditExtraArgs(setup); break;
                case 'T': PickConnection(setup); break;
                default: break;
            }
            break;
    }
}

// Runs a menu until Q. The highlight is remembered while the menu runs; each run
// opens on its first item (the main menu runs once, for the whole program).
void RunMenu(std::string_view title, MenuBlock block, SetupRecord& setup) {
    int position = 0;
    for (char key = ChooseItem(title, block, setup, position); key != 'Q';
         key = ChooseItem(title, block, setup, position)) {
        DoItem(block, key, setup);
    }
}

}  // namespace

void ShowMenuRows(MenuBlock block, const SetupRecord& setup) {
    for (const ItemRow& row : RowsOf(block)) {
        WriteItemStart(row);
        if (block == MenuBlock::GameSummary) WriteGameValue(row.Key, setup);
        if (block == MenuBlock::ModemSummary) WriteModemValue(row.Key, setup);
        platform::WriteLineEnd();
    }
}

void ShowMainItems() { ShowMenuRows(MenuBlock::MainItems, SetupRecord{}); }

void MainMenu() { RunMenu(MainTitle, MenuBlock::MainItems, Setup.ActiveSetup); }

void GameMenu(SetupRecord& setup) { RunMenu(GameTitle, MenuBlock::GameSummary, setup); }

void ModemMenu(SetupRecord& setup) { RunMenu(ModemTitle, MenuBlock::ModemSummary, setup); }

void Farewell(std::string_view title) {
    platform::ClearScreen();
    platform::WriteText("Thanks for using ");
    platform::WriteText(title);
    WriteLine("!");
    WriteLine("Hangar Tools: serial game setups for DOOM");
    platform::WriteLineEnd();
}

void RunQuomel() {
    // A fresh run starts from zeroed state, as the program's memory does.
    Setup = SetupState{};
    Setup.CurrentSlot = 1;
    // A missing store shows its message where the shell's cursor stands: no clear first.
    LoadSetup(Setup.ActiveSetup, Setup.CurrentSlot);
    MainMenu();
    Farewell(FullTitle);
}

}  // namespace setupmgr
