/*
 * Answers the recording questions from the platform's defaults, clock and workspace, through a
 * Preferences made for each call. It holds no state, so nothing has to be refreshed after a
 * change.
 */
#include "store/RecordingRules.h"

#include "platform/Platform.h"
#include "store/Preferences.h"

#include <QSet>

namespace RecordingRules {

std::optional<double> pausedUntil(platform::Platform& platform)
{
    const std::optional<double> until = Preferences(platform.defaults()).pausedUntil();
    // Strictly later: a pause until 1000 is over when the clock reads 1000.
    if (until && *until > platform.clock().now())
        return until;
    return std::nullopt;
}

bool isExcluded(platform::Platform& platform, const QList<std::optional<QString>>& bundleIdentifiers)
{
    const QStringList list = Preferences(platform.defaults()).excludedApps();
    const QSet<QString> excluded(list.begin(), list.end());
    // One match is enough. Absent and empty identifiers are skipped, so an empty string in the
    // stored list excludes nothing.
    for (const std::optional<QString>& identifier : bundleIdentifiers)
        if (identifier && !identifier->isEmpty() && excluded.contains(*identifier))
            return true;
    return false;
}

QString appName(platform::Platform& platform, const QString& bundleIdentifier)
{
    const std::optional<QString> path = platform.workspace().urlForApplication(bundleIdentifier);
    if (!path)
        return bundleIdentifier;
    QString name = platform.workspace().displayName(*path);
    if (name.endsWith(QLatin1String(".app")))
        name.chop(4);
    return name;
}

} // namespace RecordingRules
