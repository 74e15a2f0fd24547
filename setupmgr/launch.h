// SPDX-License-Identifier: GPL-2.0-or-later
// The launch: the serial driver's command line built from a setup, and the run of
// the driver program named in the setup with that line as its command tail.
#pragma once

#include <cstddef>
#include <string_view>

#include "countedtext.h"
#include "programrun.h"
#include "setuprecord.h"

namespace setupmgr {

using platform::CountedText;
using platform::LineText;

// The driver's command tail for the setup, every item led by one blank, bounded
// to 255 characters. No output, no side effects.
LineText BuildGameArgs(const SetupRecord& setup);
// The main menu's R: shows the run screen and runs the game the setup describes,
// waiting for its end. With HANGAR_GAME set (and not blank) that is the native port
// it names, with the setup's arguments (BuildNativeArgs) and its output in a log;
// else setup.SerialDriver with the built command tail. A failed start is reported
// with its error number, a refused run with one line, and a run that ended badly
// with its cause and where its log is kept; then one key. Empties the key buffer
// afterwards. The setup is only read.
void RunSerialGame(const SetupRecord& setup);

// The TCP port a soft modem answers on and a cable listens on when QUOMEL_PORT is
// not set.
constexpr std::string_view DefaultLinkPort = "2323";
// The serial port a DOS driver gets in DOSBox: COMn from ComPort; an answering soft
// modem on the port for AnswerCall, a dialling one for DialOut (the driver dials
// DialNumber, "host:port"), and for a cable (NullModem, AlreadyConnected, any other
// value) a connection to peer where given, else listening on the port. port and
// peer are QUOMEL_PORT and QUOMEL_PEER; an empty port is DefaultLinkPort.
platform::DosSerialLine DosSerialLineFor(const SetupRecord& setup, std::string_view port, std::string_view peer);

// ---- A native port's network game (HANGAR_GAME) ---------------------------------

// At most this many arguments come from a setup (the 50 characters of ExtraArgs
// hold at most 25).
constexpr int NativeArgumentLimit = 48;
// The longest host name a number or peer may hold.
constexpr std::size_t HostLimit = platform::HostNameLimit;

// The arguments a native port gets from a setup behind HANGAR_GAME's own, or the
// refusal of the run. Items view into the setup, the port and peer texts given to
// BuildNativeArgs and Text, so the setup and those texts must outlive it.
struct NativeArgs {
    char Refusal[80];  // empty when the arguments are built; else the one line that says why not
    int Count;
    std::string_view Items[NativeArgumentLimit];
    char Text[HostLimit + 1 + 5 + 8 * 6];  // a host joined to the default port, and the numbers
    std::size_t Used;
};

// True when an argument is "-warp" (case ignored, as the ports read their switches).
bool IsWarpSwitch(std::string_view argument);
// True when a setup's game configuration is DEFAULT.CFG (case ignored), the DOS
// game's own file, which a native port gets no -config for.
bool IsDosDefaultConfig(std::string_view name);

// Fills args from the setup: the network role (hosting "-privateserver -nodes 2
// -port P", or joining with "-connect host:port"), the game settings, and the
// extra parameters last, split at blanks. port is QUOMEL_PORT (empty:
// DefaultLinkPort), peer QUOMEL_PEER; ownWarp tells that HANGAR_GAME's own
// arguments hold a -warp, which, like one in the extra parameters, replaces the
// one built from the setup. A port, number or peer that is not one refuses.
void BuildNativeArgs(const SetupRecord& setup, std::string_view port, std::string_view peer, bool ownWarp,
                     NativeArgs& args);

}  // namespace setupmgr
