#include "platform/backend/FontConfigurationLoad.h"

#include <fontconfig/fontconfig.h>

namespace quavera {

// FcInit() keeps the configuration as fontconfig's current one, which Qt's font database
// takes; a failure here is fontconfig's to report again when Qt asks.
FontConfigurationLoad::FontConfigurationLoad() : loader_([] { FcInit(); }) {}

FontConfigurationLoad::~FontConfigurationLoad()
{
    Wait();
}

void FontConfigurationLoad::Wait()
{
    if (loader_.joinable())
        loader_.join();
}

} // namespace quavera
