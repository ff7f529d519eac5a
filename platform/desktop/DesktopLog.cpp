/*
 * Passes log lines on to Qt's categorized logging.
 */
#include "DesktopLog.h"

namespace platform {

void DesktopLog::info(const QString& line)
{
    // Without noquote(), QDebug would quote and escape the text.
    qCInfo(appLogCategory).noquote() << line;
}

void DesktopLog::error(const QString& line)
{
    qCCritical(appLogCategory).noquote() << line;
}

} // namespace platform
