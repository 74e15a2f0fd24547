// The game settings: the game menu's summary block and the screens behind its
// letters (difficulty, game type, monsters, episode and level, saved game, config).
#pragma once

#include "setuprecord.h"

namespace setupmgr {

void ShowGameSummary(const SetupRecord& setup);
void PickSkill(SetupRecord& setup);
void ToggleGameType(SetupRecord& setup);
void PickMonsters(SetupRecord& setup);
void PickEpisodeLevel(SetupRecord& setup);
void PickSaveSlot(SetupRecord& setup);
void EditGameConfig(SetupRecord& setup);

}  // namespace setupmgr
