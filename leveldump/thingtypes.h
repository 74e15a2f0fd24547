// SPDX-License-Identifier: GPL-2.0-or-later
// The thing types of DOOM and DOOM II: one row per type the games know, with the name
// players call it by, its class, its radius and the sprite it shows on the map. Read
// by level.json's names and stats, the level page's colours and the floor pictures.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace leveldump {

// Keeps one constant table of thing types, ordered by type number, and looks rows up in it. A
// caller passes a type number to FindThingKind, which halves the table until it hits the row or
// runs out, and may hand the resulting pointer, null included, to ThingClassName for the class's
// text. The search relies on the ascending order, so ThingKindsAreSound proves that order and the
// rows' fields while compiling, and KillsAreTheGames then uses the search to check the kill flags
// against a list of its own. The enumerators' values index ThingClassNames, so both must keep the
// same order. All of it is constant data, with no state to set up.
enum class ThingClass : std::uint8_t {
    // Wider than the kill count: the lost soul (3006) and the boss brain (88) are of this class
    // with CountsAsKill false, so count kills by that flag and not by the class.
    Monster,
    Weapon,
    // The backpack (8) is filed here too, beside the clips, shells, rockets and cells.
    Ammo,
    Health,
    Armor,
    Key,
    // The soul sphere, the megasphere and the berserk pack are here, not under Health or Armor, so
    // a sum over those two classes leaves them out.
    Powerup,
    // Takes in the corpses, the pools of blood and the exploding barrel (2035) as well as the
    // pillars, trees and lamps.
    Decoration,
    // The one class whose rows may lack a sprite: 14, 87 and 89 have none, while the player and
    // deathmatch starts are drawn with PLAY. It must stay last for ThingClassCount to hold.
    Start,  // the places things appear at: player starts, teleport landings, the boss's spawn spots
};
// One more than the value of Start, which is 8 as the enumerators count from 0. It sizes
// ThingClassNames, so a new class needs this number raised and its name put at the same position
// there; a name too few would leave an empty string at the end.
constexpr int ThingClassCount = 9;

// The class's name as level.json and the level page write it.
constexpr std::array<std::string_view, ThingClassCount> ThingClassNames = {
    "monster", "weapon", "ammo", "health", "armor", "key", "powerup", "decoration", "start"};

// A row is plain constant data: its two views point at string literals, which live as long as the
// program, so pointers to rows and copies of their views stay valid.
struct ThingKind {
    // The table's key: unique and strictly ascending from row to row, which FindThingKind depends
    // on.
    std::int16_t Type;        // the THINGS record's type number
    // Never empty, but not unique: 10 and 12 are both "Bloody mess", so a name can't stand in for
    // the type.
    std::string_view Name;    // as players say it
    ThingClass Class;
    // Never 0. The largest in the table is 128 (the Spider Mastermind), which fits these eight
    // bits but would not fit a signed byte.
    std::uint8_t Radius;      // map units
    // Several types may share one: the demon and the spectre both have SARG, and the dead player
    // has the player starts' PLAY with another frame.
    std::string_view Sprite;  // the four letters of its sprite's lump names; empty: never drawn (a map spot)
    char Frame;               // the frame it stands in on the map ('A' for most; a corpse's last
                              // frame, which has no rotations); 0 where Sprite is empty
    bool CountsAsKill;        // counted in the level's kill percentage
};

// In type order.
constexpr std::array<ThingKind, 123> ThingKinds = {{
    {1, "Player 1 start", ThingClass::Start, 16, "PLAY", 'A', false},
    {2, "Player 2 start", ThingClass::Start, 16, "PLAY", 'A', false},
    {3, "Player 3 start", ThingClass::Start, 16, "PLAY", 'A', false},
    {4, "Player 4 start", ThingClass::Start, 16, "PLAY", 'A', false},
    {5, "Blue keycard", ThingClass::Key, 20, "BKEY", 'A', false},
    {6, "Yellow keycard", ThingClass::Key, 20, "YKEY", 'A', false},
    {7, "Spider Mastermind", ThingClass::Monster, 128, "SPID", 'A', true},
    {8, "Backpack", ThingClass::Ammo, 20, "BPAK", 'A', false},
    {9, "Shotgun guy", ThingClass::Monster, 20, "SPOS", 'A', true},
    {10, "Bloody mess", ThingClass::Decoration, 20, "PLAY", 'W', false},
    {11, "Deathmatch start", ThingClass::Start, 16, "PLAY", 'A', false},
    {12, "Bloody mess", ThingClass::Decoration, 20, "PLAY", 'W', false},
    {13, "Red keycard", ThingClass::Key, 20, "RKEY", 'A', false},
    {14, "Teleport landing", ThingClass::Start, 20, "", 0, false},
    {15, "Dead player", ThingClass::Decoration, 20, "PLAY", 'N', false},
    {16, "Cyberdemon", ThingClass::Monster, 40, "CYBR", 'A', true},
    {17, "Energy cell pack", ThingClass::Ammo, 20, "CELP", 'A', false},
    {18, "Dead zombieman", ThingClass::Decoration, 20, "POSS", 'L', false},
    {19, "Dead shotgun guy", ThingClass::Decoration, 20, "SPOS", 'L', false},
    {20, "Dead imp", ThingClass::Decoration, 20, "TROO", 'M', false},
    {21, "Dead demon", ThingClass::Decoration, 20, "SARG", 'N', false},
    {22, "Dead cacodemon", ThingClass::Decoration, 20, "HEAD", 'L', false},
    {23, "Dead lost soul", ThingClass::Decoration, 20, "SKUL", 'K', false},
    {24, "Pool of blood and flesh", ThingClass::Decoration, 20, "POL5", 'A', false},
    {25, "Impaled human", ThingClass::Decoration, 16, "POL1", 'A', false},
    {26, "Twitching impaled human", ThingClass::Decoration, 16, "POL6", 'A', false},
    {27, "Skull on a pole", ThingClass::Decoration, 16, "POL4", 'A', false},
    {28, "Five skulls shish kebab", ThingClass::Decoration, 16, "POL2", 'A', false},
    {29, "Pile of skulls and candles", ThingClass::Decoration, 16, "POL3", 'A', false},
    {30, "Tall green pillar", ThingClass::Decoration, 16, "COL1", 'A', false},
    {31, "Short green pillar", ThingClass::Decoration, 16, "COL2", 'A', false},
    {32, "Tall red pillar", ThingClass::Decoration, 16, "COL3", 'A', false},
    {33, "Short red pillar", ThingClass::Decoration, 16, "COL4", 'A', false},
    {34, "Candle", ThingClass::Decoration, 20, "CAND", 'A', false},
    {35, "Candelabra", ThingClass::Decoration, 16, "CBRA", 'A', false},
    {36, "Short green pillar with beating heart", ThingClass::Decoration, 16, "COL5", 'A', false},
    {37, "Short red pillar with skull", ThingClass::Decoration, 16, "COL6", 'A', false},
    {38, "Red skull key", ThingClass::Key, 20, "RSKU", 'A', false},
    {39, "Yellow skull key", ThingClass::Key, 20, "YSKU", 'A', false},
    {40, "Blue skull key", ThingClass::Key, 20, "BSKU", 'A', false},
    {41, "Evil eye", ThingClass::Decoration, 16, "CEYE", 'A', false},
    {42, "Floating skull", ThingClass::Decoration, 16, "FSKU", 'A', false},
    {43, "Burnt tree", ThingClass::Decoration, 16, "TRE1", 'A', false},
    {44, "Tall blue firestick", ThingClass::Decoration, 16, "TBLU", 'A', false},
    {45, "Tall green firestick", ThingClass::Decoration, 16, "TGRN", 'A', false},
    {46, "Tall red firestick", ThingClass::Decoration, 16, "TRED", 'A', false},
    {47, "Brown stump", ThingClass::Decoration, 16, "SMIT", 'A', false},
    {48, "Tall techno column", ThingClass::Decoration, 16, "ELEC", 'A', false},
    {49, "Hanging victim, twitching", ThingClass::Decoration, 16, "GOR1", 'A', false},
    {50, "Hanging victim, arms out", ThingClass::Decoration, 16, "GOR2", 'A', false},
    {51, "Hanging victim, one-legged", ThingClass::Decoration, 16, "GOR3", 'A', false},
    {52, "Hanging pair of legs", ThingClass::Decoration, 16, "GOR4", 'A', false},
    {53, "Hanging leg", ThingClass::Decoration, 16, "GOR5", 'A', false},
    {54, "Large brown tree", ThingClass::Decoration, 32, "TRE2", 'A', false},
    {55, "Short blue firestick", ThingClass::Decoration, 16, "SMBT", 'A', false},
    {56, "Short green firestick", ThingClass::Decoration, 16, "SMGT", 'A', false},
    {57, "Short red firestick", ThingClass::Decoration, 16, "SMRT", 'A', false},
    {58, "Spectre", ThingClass::Monster, 30, "SARG", 'A', true},
    {59, "Hanging victim, arms out (passable)", ThingClass::Decoration, 20, "GOR2", 'A', false},
    {60, "Hanging pair of legs (passable)", ThingClass::Decoration, 20, "GOR4", 'A', false},
    {61, "Hanging victim, one-legged (passable)", ThingClass::Decoration, 20, "GOR3", 'A', false},
    {62, "Hanging leg (passable)", ThingClass::Decoration, 20, "GOR5", 'A', false},
    {63, "Hanging victim, twitching (passable)", ThingClass::Decoration, 20, "GOR1", 'A', false},
    {64, "Arch-vile", ThingClass::Monster, 20, "VILE", 'A', true},
    {65, "Heavy weapon dude", ThingClass::Monster, 20, "CPOS", 'A', true},
    {66, "Revenant", ThingClass::Monster, 20, "SKEL", 'A', true},
    {67, "Mancubus", ThingClass::Monster, 48, "FATT", 'A', true},
    {68, "Arachnotron", ThingClass::Monster, 64, "BSPI", 'A', true},
    {69, "Hell knight", ThingClass::Monster, 24, "BOS2", 'A', true},
    {70, "Burning barrel", ThingClass::Decoration, 16, "FCAN", 'A', false},
    {71, "Pain elemental", ThingClass::Monster, 31, "PAIN", 'A', true},
    {72, "Commander Keen", ThingClass::Monster, 16, "KEEN", 'A', true},
    {73, "Hanging victim, guts removed", ThingClass::Decoration, 16, "HDB1", 'A', false},
    {74, "Hanging victim, guts and brain removed", ThingClass::Decoration, 16, "HDB2", 'A', false},
    {75, "Hanging torso, looking down", ThingClass::Decoration, 16, "HDB3", 'A', false},
    {76, "Hanging torso, open skull", ThingClass::Decoration, 16, "HDB4", 'A', false},
    {77, "Hanging torso, looking up", ThingClass::Decoration, 16, "HDB5", 'A', false},
    {78, "Hanging torso, brain removed", ThingClass::Decoration, 16, "HDB6", 'A', false},
    {79, "Pool of blood", ThingClass::Decoration, 20, "POB1", 'A', false},
    {80, "Small pool of blood", ThingClass::Decoration, 20, "POB2", 'A', false},
    {81, "Pool of brains", ThingClass::Decoration, 20, "BRS1", 'A', false},
    {82, "Super shotgun", ThingClass::Weapon, 20, "SGN2", 'A', false},
    {83, "Megasphere", ThingClass::Powerup, 20, "MEGA", 'A', false},
    {84, "Wolfenstein SS", ThingClass::Monster, 20, "SSWV", 'A', true},
    {85, "Tall techno floor lamp", ThingClass::Decoration, 16, "TLMP", 'A', false},
    {86, "Short techno floor lamp", ThingClass::Decoration, 16, "TLP2", 'A', false},
    {87, "Spawn spot", ThingClass::Start, 20, "", 0, false},
    {88, "Boss brain", ThingClass::Monster, 16, "BBRN", 'A', false},
    {89, "Monster spawner", ThingClass::Start, 20, "", 0, false},
    {2001, "Shotgun", ThingClass::Weapon, 20, "SHOT", 'A', false},
    {2002, "Chaingun", ThingClass::Weapon, 20, "MGUN", 'A', false},
    {2003, "Rocket launcher", ThingClass::Weapon, 20, "LAUN", 'A', false},
    {2004, "Plasma gun", ThingClass::Weapon, 20, "PLAS", 'A', false},
    {2005, "Chainsaw", ThingClass::Weapon, 20, "CSAW", 'A', false},
    {2006, "BFG9000", ThingClass::Weapon, 20, "BFUG", 'A', false},
    {2007, "Clip", ThingClass::Ammo, 20, "CLIP", 'A', false},
    {2008, "Shotgun shells", ThingClass::Ammo, 20, "SHEL", 'A', false},
    {2010, "Rocket", ThingClass::Ammo, 20, "ROCK", 'A', false},
    {2011, "Stimpack", ThingClass::Health, 20, "STIM", 'A', false},
    {2012, "Medikit", ThingClass::Health, 20, "MEDI", 'A', false},
    {2013, "Soul sphere", ThingClass::Powerup, 20, "SOUL", 'A', false},
    {2014, "Health bonus", ThingClass::Health, 20, "BON1", 'A', false},
    {2015, "Armor bonus", ThingClass::Armor, 20, "BON2", 'A', false},
    {2018, "Green armor", ThingClass::Armor, 20, "ARM1", 'A', false},
    {2019, "Blue armor", ThingClass::Armor, 20, "ARM2", 'A', false},
    {2022, "Invulnerability", ThingClass::Powerup, 20, "PINV", 'A', false},
    {2023, "Berserk", ThingClass::Powerup, 20, "PSTR", 'A', false},
    {2024, "Partial invisibility", ThingClass::Powerup, 20, "PINS", 'A', false},
    {2025, "Radiation shielding suit", ThingClass::Powerup, 20, "SUIT", 'A', false},
    {2026, "Computer area map", ThingClass::Powerup, 20, "PMAP", 'A', false},
    {2028, "Floor lamp", ThingClass::Decoration, 16, "COLU", 'A', false},
    {2035, "Exploding barrel", ThingClass::Decoration, 10, "BAR1", 'A', false},
    {2045, "Light amplification visor", ThingClass::Powerup, 20, "PVIS", 'A', false},
    {2046, "Box of rockets", ThingClass::Ammo, 20, "BROK", 'A', false},
    {2047, "Energy cell", ThingClass::Ammo, 20, "CELL", 'A', false},
    {2048, "Box of bullets", ThingClass::Ammo, 20, "AMMO", 'A', false},
    {2049, "Box of shotgun shells", ThingClass::Ammo, 20, "SBOX", 'A', false},
    {3001, "Imp", ThingClass::Monster, 20, "TROO", 'A', true},
    {3002, "Demon", ThingClass::Monster, 30, "SARG", 'A', true},
    {3003, "Baron of Hell", ThingClass::Monster, 24, "BOSS", 'A', true},
    {3004, "Zombieman", ThingClass::Monster, 20, "POSS", 'A', true},
    {3005, "Cacodemon", ThingClass::Monster, 31, "HEAD", 'A', true},
    {3006, "Lost soul", ThingClass::Monster, 16, "SKUL", 'A', false},
}};

// Digits are let through because names such as POL5 and TRE1 hold them; lower case is refused, so
// a name typed as "troo" stops the build.
constexpr bool IsSpriteLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// Walks the rows once and gives up at the first that breaks a rule. It is meant for the
// static_assert below, so a bad edit to the table fails to compile instead of giving wrong lookups
// at run time.
constexpr bool ThingKindsAreSound() {
    for (std::size_t i = 0; i < ThingKinds.size(); ++i) {
        const ThingKind& kind = ThingKinds[i];
        // The test on i comes first because i - 1 would wrap around at row 0. Using >= refuses
        // equal neighbours as well as falling ones. It also catches a table declared longer than
        // its list: the filler rows have type 0, which can't follow 3006.
        if (i > 0 && ThingKinds[i - 1].Type >= kind.Type) return false;  // ordered, each type once
        if (kind.Name.empty() || kind.Radius == 0) return false;
        if (kind.Sprite.empty()) {
            // Holds one way only: a row without a sprite must be a Start with frame 0, but a Start
            // may well have a sprite, as type 1 does.
            if (kind.Frame != 0 || kind.Class != ThingClass::Start) return false;  // only map spots go undrawn
        } else {
            // The lower bound also refuses frame 0, so a row with a sprite can't be left without a
            // frame.
            if (kind.Sprite.size() != 4 || kind.Frame < 'A' || kind.Frame > 'Z') return false;
            for (char c : kind.Sprite) {
                if (!IsSpriteLetter(c)) return false;
            }
        }
        // Again one way: a kill must be a monster, but a monster need not be a kill. Which
        // monsters are kills is settled by KillsAreTheGames.
        if (kind.CountsAsKill && kind.Class != ThingClass::Monster) return false;
    }
    return true;
}
// Stands ahead of FindThingKind's uses below, since a search of an unordered table could miss a
// row that is there.
static_assert(ThingKindsAreSound(),
              "ThingKinds: ascending types, each named, a radius, a sprite of four letters and a frame "
              "(none only for map spots), kills only among the monsters");

// The row of a type; nullptr for a type neither game knows.
constexpr const ThingKind* FindThingKind(int type) {
    // The row sought, if there is one, is always in low up to but not including high. For 2009 the
    // search narrows to low = high = 97, the row of 2010, and ends without a match.
    std::size_t low = 0, high = ThingKinds.size();
    while (low < high) {
        const std::size_t middle = (low + high) / 2;
        // Type is widened to int for the comparison, so a number beyond 16 bits, say 65537,
        // matches nothing instead of wrapping round to type 1.
        if (ThingKinds[middle].Type == type) return &ThingKinds[middle];
        if (ThingKinds[middle].Type < type) {
            // The middle row is ruled out too; keeping it in the range would loop forever once low
            // and high are one apart.
            low = middle + 1;
        } else {
            // The middle row drops out here as well, since high is exclusive.
            high = middle;
        }
    }
    return nullptr;
}

// The game's kill count takes exactly these types: the monsters, but neither the lost
// soul nor the boss brain.
constexpr bool KillsAreTheGames() {
    // Written out apart from the table so that a flag changed there by mistake shows up. The
    // numbers must be distinct: a repeated one would upset the comparison of counts below.
    constexpr int kills[] = {7, 9, 16, 58, 64, 65, 66, 67, 68, 69, 71, 72, 84, 3001, 3002, 3003, 3004, 3005};
    int counted = 0;
    for (const ThingKind& kind : ThingKinds) counted += kind.CountsAsKill ? 1 : 0;
    // Equal counts alone would miss a swap, one flag lost and another gained; the lookups below
    // alone would miss an extra flag. Together they prove that both sets are the same 18 types.
    if (counted != static_cast<int>(std::size(kills))) return false;
    for (int type : kills) {
        const ThingKind* kind = FindThingKind(type);
        // The null test must come first, as a listed type with no row has no flag to read.
        if (kind == nullptr || !kind->CountsAsKill) return false;
    }
    return true;
}
// A change to the kill flags has to be made in the table, in the list above and in this message
// alike.
static_assert(KillsAreTheGames(), "the kill count's types are 7, 9, 16, 58, 64-69, 71, 72, 84 and 3001-3005");
// Tries hits in the first row and near the end, and misses before the first type (0), in a gap
// (2009) and past the last (3007). Were either of the first two lookups to return nullptr,
// following it would itself stop the build.
static_assert(FindThingKind(3001)->Sprite == "TROO" && FindThingKind(1)->Class == ThingClass::Start &&
                  FindThingKind(0) == nullptr && FindThingKind(2009) == nullptr && FindThingKind(3007) == nullptr,
              "FindThingKind finds by type");

// The class's name for a type; empty for an unknown type.
constexpr std::string_view ThingClassName(const ThingKind* kind) {
    // Accepts FindThingKind's result unchecked. The class's value is the index: an imp (3001) is
    // Monster, value 0, hence "monster". The cast is needed because an enum class doesn't convert
    // to a number by itself.
    return kind == nullptr ? std::string_view{} : ThingClassNames[static_cast<std::size_t>(kind->Class)];
}

}  // namespace leveldump
