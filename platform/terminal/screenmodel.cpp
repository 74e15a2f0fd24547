// SPDX-License-Identifier: GPL-2.0-or-later
// The screen model's one instance.
#include "terminal/screenmodel.h"

namespace platform {

ScreenModel Screen;

}  // namespace platform
