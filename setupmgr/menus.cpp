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

// Four blanks for the rows of the title, the rule, the name and the empty row.
constexpr std::string_view MainChoices = "    12 DLS R Q";
constexpr std::string_view GameChoices = "    DGMLSC Q";
constexpr std::string_view ModemChoices = "    CSET Q";

enum class MenuBlock { MainItems, GameSummary, ModemSummary };

// Draws a menu from a cleared screen and leaves the cursor behind "Choose: ".
void DrawMenu(std::string_view title, MenuBlock block, const SetupRecord& setup) {
    platform::ClearScreen();
    ShowTitle(title);
    platform::WriteText("Current Configuration Name: ");
    platform::WriteText(setup.Description.View());
    platform::WriteLineEnd();
    platform::WriteLineEnd();
    switch (block) {
        case MenuBlock::MainItems: ShowMainItems(); break;
        case MenuBlock::GameSummary: ShowGameSummary(setup); break;
        case MenuBlock::ModemSummary: ShowModemSummary(setup); break;
    }
    platform::WriteText("Choose: ");
}

// One round of a menu: draw it, pick with the remembered highlight, keep where
// the highlight stood. Returns the chosen item letter.
char ChooseItem(std::string_view title, MenuBlock block, std::string_view choices, const SetupRecord& setup,
                int& position) {
    DrawMenu(title, block, setup);
    const PickedChoice picked = PickChoice(choices, 1, 1, position, true);
    position = picked.Position;
    return picked.Key;
}

}  // namespace

void ShowMainItems() {
    // One row each from row 5; the empty rows are the blanks of the choice text.
    constexpr std::string_view Rows[] = {
        "1. Game Config Menu",
        "2. Modem Config Menu",
        "",
        "D. Change Configuration Description",
        "L. Load a Setup",
        "S. Save Current Setup",
        "",
        "R. Run Serial DOOM NOW!!!",
        "",
        "Q. Quit QUOMEL",
        "",
    };
    for (std::string_view row : Rows) WriteLine(row);
}

void MainMenu() {
    // The highlight is remembered for the whole run; 0 starts on the first item.
    int position = 0;
    for (;;) {
        SetupRecord& setup = Setup.ActiveSetup;
        switch (ChooseItem(MainTitle, MenuBlock::MainItems, MainChoices, setup, position)) {
            case '1': GameMenu(setup); break;
            case '2': ModemMenu(setup); break;
            case 'D': EditDescription(setup); break;
            case 'L': PickSetupToLoad(); break;
            case 'S': PickSetupToSave(); break;
            case 'R': RunSerialGame(setup); break;
            case 'Q': return;
            default: break;
        }
    }
}

void GameMenu(SetupRecord& setup) {
    int position = 0;  // every visit opens on D
    for (;;) {
        switch (ChooseItem(GameTitle, MenuBlock::GameSummary, GameChoices, setup, position)) {
            case 'D': PickSkill(setup); break;
            case 'G': ToggleGameType(setup); break;  // no screen of its own: the menu shows the new value
            case 'M': PickMonsters(setup); break;
            case 'L': PickEpisodeLevel(setup); break;
            case 'S': PickSaveSlot(setup); break;
            case 'C': EditGameConfig(setup); break;
            case 'Q': return;
            default: break;
        }
    }
}

void ModemMenu(SetupRecord& setup) {
    int position = 0;  // every visit opens on C
    for (;;) {
        switch (ChooseItem(ModemTitle, MenuBlock::ModemSummary, ModemChoices, setup, position)) {
            case 'C': PickComPort(setup); break;
            case 'S': EditSerialDriver(setup); break;
            case 'E': EditExtraArgs(setup); break;
            case 'T': PickConnection(setup); break;
            case 'Q': return;
            default: break;
        }
    }
}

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
