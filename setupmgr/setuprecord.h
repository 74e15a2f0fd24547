// SPDX-License-Identifier: GPL-2.0-or-later
// The setup record: one serial/modem game setup, 142 bytes, the same in memory and
// in QUOMEL.CFG (20 records back to back, no header).
#pragma once

#include <cstddef>
#include <cstdint>

#include "countedtext.h"

namespace setupmgr {

using platform::CountedText;
using platform::LineText;

// What each type means to the screens and the runs is its row in connections.h.
enum ConnectionType : std::int8_t {
    NullModem = 0,
    AnswerCall = 1,
    DialOut = 2,
    AlreadyConnected = 3,
};

enum GameTypeValue : std::int8_t {
    Cooperative = 0,
    Deathmatch = 1,
};

enum MonsterMode : std::int8_t {
    NoMonsters = 0,
    NormalMonsters = 1,
    RespawningMonsters = 2,
};

// Number fields are single signed bytes; loading checks nothing, so any value may
// stand in them.
struct SetupRecord {
    CountedText<35> Description;   // 0: free text naming the setup
    std::int8_t ComPort;           // 36: COM port 1..4
    std::int8_t Skill;             // 37: difficulty 1..5
    std::int8_t Connection;        // 38: ConnectionType 0..3
    CountedText<20> DialNumber;    // 39: number dialled for DialOut
    std::int8_t GameType;          // 60: GameTypeValue 0..1
    std::int8_t Monsters;          // 61: MonsterMode 0..2
    std::int8_t Episode;           // 62: starting episode 1..3
    std::int8_t StartLevel;        // 63: starting level 1..9
    std::int8_t SaveSlot;          // 64: 0 none, 1..6 = DOOMSAV0..5.DSG
    CountedText<12> GameConfig;    // 65: the game's configuration file
    CountedText<50> ExtraArgs;     // 78: further driver parameters
    CountedText<12> SerialDriver;  // 129: the serial driver program to run
};

static_assert(sizeof(SetupRecord) == 142, "QUOMEL.CFG records are 142 bytes");
static_assert(offsetof(SetupRecord, ComPort) == 36);
static_assert(offsetof(SetupRecord, Skill) == 37);
static_assert(offsetof(SetupRecord, Connection) == 38);
static_assert(offsetof(SetupRecord, DialNumber) == 39);
static_assert(offsetof(SetupRecord, GameType) == 60);
static_assert(offsetof(SetupRecord, Monsters) == 61);
static_assert(offsetof(SetupRecord, Episode) == 62);
static_assert(offsetof(SetupRecord, StartLevel) == 63);
static_assert(offsetof(SetupRecord, SaveSlot) == 64);
static_assert(offsetof(SetupRecord, GameConfig) == 65);
static_assert(offsetof(SetupRecord, ExtraArgs) == 78);
static_assert(offsetof(SetupRecord, SerialDriver) == 129);

}  // namespace setupmgr
