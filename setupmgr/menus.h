// SPDX-License-Identifier: GPL-2.0-or-later
// The top of the setup manager: the start-up, the main, game and modem menus with
// their remembered highlights, and the farewell screen.
#pragma once

#include <cstdint>
#include <string_view>

#include "setuprecord.h"

namespace setupmgr {

// The full title, and the main title shown on the menus: the full title, the
// version, and the copyright year mark.
constexpr std::string_view FullTitle = "Quomelink";
constexpr std::string_view MainTitle = "Quomelink v1.06b (C) 2026";

// The whole program between the console's start and the exit with status 0:
// slot 1 loaded (the store created when missing), the main menu until Q, the
// farewell. Called by main after the console is started with the break off.
void RunQuomel();

// Runs the main menu on the active setup until Q.
void MainMenu();
// Run their menu on the setup until Q; each opens on its first item.
void GameMenu(SetupRecord& setup);
void ModemMenu(SetupRecord& setup);
// The block of rows below a menu's title and name, from row 5.
enum class MenuBlock : std::uint8_t { MainItems, GameSummary, ModemSummary };
// Each row's "K. " and text, in the game and modem menus followed by the row's
// setting; a line end behind each.
void ShowMenuRows(MenuBlock block, const SetupRecord& setup);
// The main menu's item lines, rows 5 to 15.
void ShowMainItems();
// The closing screen: thanks, the credit line, an empty line.
void Farewell(std::string_view title);

}  // namespace setupmgr
