// DOS programs in DOSBox, as the program run starts them (dosrun.cpp).
#pragma once

#include <string_view>

namespace platform {

struct DosSerialLine;
// Runs the DOS program name (found at programPath) in DOSBox with the tail and the
// serial line (nullptr: the user's serial settings); gives 0 when it ran, else the
// code of a refused or failed run, with LastRunReport set.
int RunDosProgram(const char* programPath, std::string_view name, std::string_view tail,
                  const DosSerialLine* serial);
// Empties LastRunReport (at the start of every program run).
void ClearRunReport();

}  // namespace platform
