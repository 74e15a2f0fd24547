// SPDX-License-Identifier: GPL-2.0-or-later
// The connection types of a setup: one row each with everything that depends on
// the type, read by the modem screens, the driver's command line and the runs.
// A fifth type is one more row here (and its value in setuprecord.h).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "programrun.h"
#include "setuprecord.h"
#include "widgets.h"

namespace setupmgr {

// How a native port's network game is played over a connection.
enum class NativeRole : std::uint8_t {
    Host,          // the game is hosted here
    JoinNumber,    // the game hosted at the dialled number is joined
    HostOrPeer,    // hosted here, or the game hosted at QUOMEL_PEER joined where it is set
};

struct ConnectionKind {
    ConnectionType Value;
    ItemRow Pick;                        // the letter and the line of the pick screen
    std::string_view Summary;            // the modem menu's text of the type
    std::string_view DosSwitch;          // the driver's switch; empty: none
    bool TakesNumber;                    // the number is asked for, shown behind Summary and passed behind DosSwitch
    platform::DosSerialMode SerialMode;  // what stands behind a DOS driver's COM port in DOSBox
    NativeRole Role;
};

// In value order: row k is the type of value k.
constexpr std::array<ConnectionKind, 4> Connections = {{
    {NullModem, {'A', "Null Modem"}, "Null Modem", "", false, platform::DosSerialMode::Cable, NativeRole::HostOrPeer},
    {AnswerCall, {'B', "Answer Call"}, "Answer Call", " -answer", false, platform::DosSerialMode::AnswerModem,
     NativeRole::Host},
    {DialOut, {'C', "Dial a Number"}, "Call ", " -dial ", true, platform::DosSerialMode::DialModem,
     NativeRole::JoinNumber},
    {AlreadyConnected, {'D', "Already Connected"}, "Pre-Existing Connect", "", false, platform::DosSerialMode::Cable,
     NativeRole::HostOrPeer},
}};

constexpr bool RowsFollowValues() {
    for (std::size_t i = 0; i < Connections.size(); ++i) {
        if (Connections[i].Value != static_cast<int>(i)) return false;
    }
    return true;
}
static_assert(RowsFollowValues(), "Connections is indexed by the connection value");

// The row of a stored connection value; nullptr for a value outside the table.
constexpr const ConnectionKind* FindConnection(int value) {
    if (value < 0 || value >= static_cast<int>(Connections.size())) return nullptr;
    return &Connections[static_cast<std::size_t>(value)];
}

// The row a run takes for a stored value: a value outside the table runs as a
// null-modem cable (no switch of its own, a cable in DOSBox).
constexpr const ConnectionKind& ConnectionForRun(int value) {
    const ConnectionKind* kind = FindConnection(value);
    return kind != nullptr ? *kind : Connections[NullModem];
}

}  // namespace setupmgr
