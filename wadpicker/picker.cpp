// SPDX-License-Identifier: GPL-2.0-or-later
// The WAD picker's main flow. On a terminal there is no video mode to set: the
// screen model is always 80 x 25 text, and its start colours are light grey on
// black because a terminal cannot tell the colours under its cursor.
#include "picker.h"

#include <cstdio>

#include "batchfile.h"
#include "console.h"
#include "files.h"
#include "gamestart.h"
#include "wadlist.h"

namespace wadpicker {

int RunWadPicker() {
    Picker.WadChosen = false;
    platform::ClearScreen();
    ListWads(Picker);
    const BatchWrite batch = WriteBatchFile(Picker);
    platform::TextColor(platform::LightGrey);
    platform::TextBackground(platform::Black);
    platform::ClearScreen();
    if (batch.AppendError != 0) {
        // The final clear wipes the message before a terminal shows it: once the
        // screen has ended it stays on standard error, with the reason.
        platform::EndScreen();
        std::fprintf(stderr, "wadpicker: %s (%s: %s)\n", WriteErrorLine, BatchFileName.data(),
                     platform::ErrorText(batch.AppendError));
    }
    return batch.LineWritten ? StartGame(Picker) : 0;
}

}  // namespace wadpicker
