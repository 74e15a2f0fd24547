// SPDX-License-Identifier: GPL-2.0-or-later
// The program's environment.
#include "environment.h"

#include <cstdlib>

namespace platform {

std::string_view EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string_view(value) : std::string_view();
}

}  // namespace platform
