// SPDX-License-Identifier: GPL-2.0-or-later
// wadpicker's answer to --help.
#pragma once

#include <string_view>

namespace wadpicker {

// The help text: what the program is, its usage, options, environment variables,
// files and exit statuses, one section each (the manual page wadpicker.6 says the
// same at length; a test holds the two to the same options and variables).
extern const std::string_view HelpText;

}  // namespace wadpicker
