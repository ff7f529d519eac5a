#include "DesktopClock.h"

#include <QDateTime>

namespace platform {

double DesktopClock::now() const
{
    return QDateTime::currentMSecsSinceEpoch() / 1000.0;
}

} // namespace platform
