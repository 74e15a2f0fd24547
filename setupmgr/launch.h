// The launch: the serial driver's command line built from a setup, and the run of
// the driver program named in the setup with that line as its command tail.
#pragma once

#include <string_view>

#include "countedtext.h"
#include "dosrun.h"
#include "setuprecord.h"

namespace setupmgr {

using platform::CountedText;
using platform::LineText;

// The driver's command tail for the setup, every item led by one blank, bounded
// to 255 characters. No output, no side effects.
LineText BuildGameArgs(const SetupRecord& setup);
// The main menu's R: shows the run screen, runs setup.SerialDriver with the built
// command tail and waits for its end; a failed start is reported with its error
// number and one key. Empties the key buffer afterwards. The setup is only read.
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

}  // namespace setupmgr
