// SPDX-License-Identifier: GPL-2.0-or-later
// QUOMEL's answer to --help.
#pragma once

#include <string_view>

namespace setupmgr {

// The help text: what the program is, its usage, options, environment variables,
// files and exit statuses, one section each (the manual page QUOMEL.6 says the same
// at length; a test holds the two to the same options and variables).
extern const std::string_view HelpText;

}  // namespace setupmgr
