// SPDX-License-Identifier: GPL-2.0-or-later
// The program's environment: the value of a variable, as the programs and the runs
// read QUOMEL_PORT, DOOMWADDIR, HANGAR_GAME or HOME.
#pragma once

#include <string_view>

namespace platform {

// An environment variable's value; empty when it is not set.
std::string_view EnvironmentText(const char* name);

}  // namespace platform
