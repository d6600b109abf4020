#pragma once
// What the program sets on its application object before any window exists: the title
// shown on the task bar, the icon of its windows and the desktop entry it belongs to.

#include "platform/vcl/Application.h"

namespace quavera {

void SetUpApplication(TApplication& application);

} // namespace quavera
