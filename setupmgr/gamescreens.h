// SPDX-License-Identifier: GPL-2.0-or-later
// The game settings: the game menu's rows and the screens behind its
// letters (difficulty, game type, monsters, episode and level, saved game, config).
#pragma once

#include <array>

#include "setuprecord.h"
#include "widgets.h"

namespace setupmgr {

// The game menu's rows from row 5; the settings rows show their value behind the
// label.
constexpr std::array<ItemRow, 9> GameMenuRows = {{
    {'D', "Difficulty Level   : "},
    {'G', "Game Type          : "},
    {'M', "Monster Mode       : "},
    {'L', "Starting Level     : "},
    {'S', "Starting Savegame #: "},
    {'C', "DOOM Config File   : "},
    EmptyRow,
    {'Q', "Quit to Main Menu"},
    EmptyRow,
}};

// The setting of the row with the key, as the summary shows it (nothing for Q).
void WriteGameValue(char key, const SetupRecord& setup);
void PickSkill(SetupRecord& setup);
void ToggleGameType(SetupRecord& setup);
void PickMonsters(SetupRecord& setup);
void PickEpisodeLevel(SetupRecord& setup);
void PickSaveSlot(SetupRecord& setup);
void EditGameConfig(SetupRecord& setup);

}  // namespace setupmgr
