#include "Platform.h"

Q_LOGGING_CATEGORY(appLogCategory, "com.tavrilo.app")

namespace platform {

namespace {
Platform* installed = nullptr;
}

Platform& Platform::current()
{
    if (!installed)
        qFatal("no platform installed: the entry point installs one before any shared instance is used");
    return *installed;
}

void Platform::install(Platform* platform)
{
    installed = platform;
}

} // namespace platform
