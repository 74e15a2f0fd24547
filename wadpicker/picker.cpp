// The WAD picker's main flow. On a terminal there is no video mode to set: the
// screen model is always 80 x 25 text, and its start colours are light grey on
// black because a terminal cannot tell the colours under its cursor.
#include "picker.h"

#include "batchfile.h"
#include "console.h"
#include "gamestart.h"
#include "wadlist.h"

namespace wadpicker {

void RunWadPicker() {
    Picker.WadChosen = false;
    platform::ClearScreen();
    ListWads(Picker);
    const bool written = WriteBatchFile(Picker);
    platform::TextColor(platform::LightGrey);
    platform::TextBackground(platform::Black);
    platform::ClearScreen();
    if (written) StartGame(Picker);
}

}  // namespace wadpicker
