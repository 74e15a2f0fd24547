// The launch: the serial driver's command line built from a setup, and the run of
// the driver program named in the setup with that line as its command tail.
#pragma once

#include "countedtext.h"
#include "setuprecord.h"

namespace setupmgr {

// The driver's command tail for the setup, every item led by one blank, bounded
// to 255 characters. No output, no side effects.
LineText BuildGameArgs(const SetupRecord& setup);
// The main menu's R: shows the run screen, runs setup.SerialDriver with the built
// command tail and waits for its end; a failed start is reported with its error
// number and one key. Empties the key buffer afterwards. The setup is only read.
void RunSerialGame(const SetupRecord& setup);

}  // namespace setupmgr
