// The screen model's one instance.
#include "screenmodel.h"

namespace platform {

ScreenModel Screen;

}  // namespace platform
