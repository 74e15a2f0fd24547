// SPDX-License-Identifier: GPL-2.0-or-later
// The game settings: the values behind the game menu's rows and the screens behind its
// letters. Every screen writes its text from the top of a cleared screen and lets
// PickChoice paint its highlight over the letters and digits already written.
#include "gamescreens.h"

#include <array>
#include <cstdint>
#include <string_view>

#include "console.h"
#include "directory.h"
#include "files.h"
#include "keyboard.h"
#include "text.h"
#include "texttools.h"
#include "widgets.h"

namespace setupmgr {

namespace {

using platform::WriteLineEnd;
using platform::WriteText;

// Summary texts by value; a value outside a table shows nothing behind its label.
constexpr std::array<std::string_view, 5> SkillSummaries = {
    "I'm too young to die!", "Hey, Not Too Rough", "Hurt me Plenty", "Ultra Violence", "NIGHTMARE!",
};
constexpr std::array<std::string_view, 2> GameTypeSummaries = {"Cooperative", "Deathmatch"};
constexpr std::array<std::string_view, 3> MonsterSummaries = {"No Monsters", "Normal", "Re-Spawning!"};

// Pick-screen rows. The skill rows have their own wording and capitals, unlike
// the summary's.
constexpr std::array<ItemRow, 5> SkillRows = {{
    {'A', "Im Too Young to Die"}, {'B', "Hey, Not Too Rough"}, {'C', "Hurt Me Plenty"}, {'D', "Ultra Violence"},
    {'E', "NIGHTMARE!"},
}};
// The monster keys are not in value order: A is NormalMonsters (1), B NoMonsters (0).
constexpr std::array<ItemRow, 3> MonsterRows = {{{'A', "Normal"}, {'B', "No Monsters"}, {'C', "Re-Spawning!"}}};
constexpr std::array<std::int8_t, 3> MonsterByRow = {NormalMonsters, NoMonsters, RespawningMonsters};
// Eight blanks after "Inferno" line its note up with the one of episode 2.
constexpr std::array<ItemRow, 3> EpisodeRows = {{
    {'1', "Knee Deep in the Dead"},
    {'2', "Shores of Hell <registered version>"},
    {'3', "Inferno        <registered version>"},
}};

template <std::size_t N>
std::string_view TextByValue(const std::array<std::string_view, N>& table, int value, int firstValue) {
    int index = value - firstValue;
    if (index < 0 || index >= static_cast<int>(N)) return {};
    return table[static_cast<std::size_t>(index)];
}

// A horizontal PickChoice over the digits that the prompt just written lists with
// one separator between them: the first digit stands choices.size() + 3 columns
// left of the cursor (the choices, ")", ":" and the blank behind them).
char PickOverPromptDigits(std::string_view prompt, std::string_view choices) {
    WriteText(prompt);
    int column = platform::WhereX() - static_cast<int>(choices.size()) - 3;
    return PickChoice(choices, column, platform::WhereY(), 0, false).Key;
}

}  // namespace

void WriteGameValue(char key, const SetupRecord& setup) {
    switch (key) {
        case 'D': WriteText(TextByValue(SkillSummaries, setup.Skill, 1)); break;
        case 'G': WriteText(TextByValue(GameTypeSummaries, setup.GameType, 0)); break;
        case 'M': WriteText(TextByValue(MonsterSummaries, setup.Monsters, 0)); break;
        case 'L':
            WriteText("E");
            WriteText(platform::Decimal(setup.Episode).View());
            WriteText("L");
            WriteText(platform::Decimal(setup.StartLevel).View());
            break;
        case 'S': WriteText(setup.SaveSlot == 0 ? std::string_view("None") : platform::Decimal(setup.SaveSlot).View()); break;
        case 'C': WriteText(setup.GameConfig.View()); break;
        default: break;
    }
}

void PickSkill(SetupRecord& setup) {
    const std::size_t row = PickFromScreen("Difficulty Levels", SkillRows, "Please choose a difficulty level: ");
    setup.Skill = static_cast<std::int8_t>(row + 1);
}

void ToggleGameType(SetupRecord& setup) {
    // Any value other than Deathmatch, stray ones included, becomes Deathmatch.
    setup.GameType = setup.GameType == Deathmatch ? Cooperative : Deathmatch;
}

void PickMonsters(SetupRecord& setup) {
    setup.Monsters = MonsterByRow[PickFromScreen("Monster Modes", MonsterRows, "Please choose a monster mode: ")];
}

void PickEpisodeLevel(SetupRecord& setup) {
    const std::size_t episode = PickFromScreen("DOOM Episodes", EpisodeRows, "Please Choose an Episode: ");
    // The episode is stored before the level is asked for.
    setup.Episode = static_cast<std::int8_t>(episode + 1);
    WriteLineEnd();
    WriteLineEnd();
    // The prompt is 49 characters from column 1; its digits stand in columns 30..46.
    char level = PickOverPromptDigits("Enter the level to start on (1,2,3,4,5,6,7,8,9): ", "1 2 3 4 5 6 7 8 9");
    setup.StartLevel = static_cast<std::int8_t>(level - '0');
}

void PickSaveSlot(SetupRecord& setup) {
    platform::ClearScreen();
    ShowTitle("Saved Game Descriptions");
    // One character per screen row from row 1: blanks for the title and its rule,
    // then the number of each saved game found, a blank for the empty line and N.
    CountedText<10> choices;
    choices.Assign("  ");
    for (int n = 0; n <= 5; ++n) {
        char name[] = "DOOMSAV0.DSG";
        name[7] = static_cast<char>('0' + n);
        if (!platform::FileExists(name)) continue;
        // The first 24 bytes are the game's description of the saved game; they
        // are shown as 24 cells exactly as they stand, zero and control bytes too.
        platform::FileHandle file;
        platform::IoCheck(platform::OpenFile(file, name, platform::FileAccess::Read), name);
        char description[24];
        int code = platform::ReadBytes(file, description, sizeof description);
        if (code != 0) {
            // A short file stops the program with code 100; close it first so the
            // stop leaves no descriptor behind.
            platform::CloseFile(file);
            platform::IoErrorStop(code, name);
        }
        platform::WriteNumber(n + 1);
        WriteText(". ");
        WriteLine(std::string_view(description, sizeof description));
        platform::IoCheck(platform::CloseFile(file), name);
        choices.AppendChar(static_cast<char>('1' + n));
    }
    WriteLineEnd();
    WriteLine("N. No Saved Game");
    WriteLineEnd();
    choices.Append(" N");
    WriteText("Choose Saved Game slot (N for none): ");
    char key = PickChoice(choices.View(), 1, 1, 0, true).Key;
    setup.SaveSlot = key == 'N' ? 0 : static_cast<std::int8_t>(key - '0');
}

void EditGameConfig(SetupRecord& setup) {
    platform::ClearScreen();
    WriteText("Serial DOOM will currently load \"");
    WriteText(setup.GameConfig.View());
    WriteLine("\" as your DOOM");
    WriteLine("Default Configuration file.");
    WriteLineEnd();
    WriteText("Do you want to change it? ");
    if (!AskYesNo()) return;
    WriteLineEnd();
    WriteLineEnd();
    WriteText("Enter a new Configuration Filename : ");
    LineText entry{};
    platform::ReadLine(entry);
    // MODEM.CFG in any mix of capitals is the file that the modem game needs; a
    // name with a path in front of it is a different file and is taken.
    if (UpperText(entry.View()).View() == "MODEM.CFG") {
        WriteLineEnd();
        WriteLine("Calling your config file MODEM.CFG will destroy the file that Modem DOOM");
        WriteLine("needs to function!  Sorry Vorn, I just can't do this.");
        PauseMessage(PressAnyKey);
        return;
    }
    WriteText("Is this filename OK? ");
    if (!AskYesNo()) return;
    WriteLineEnd();
    // Stored as typed (capitals kept), cut to the field's 12 characters; the
    // existence test is made on the stored name.
    setup.GameConfig.Assign(entry.View());
    if (!setup.GameConfig.Empty() && platform::FileExists(setup.GameConfig.View())) return;
    WriteLineEnd();
    WriteLine("DOOM will create this file the first time you run this configuration.");
    WriteLineEnd();
    PauseMessage(PressAnyKey);
}

}  // namespace setupmgr
