#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace platform {
class Platform;
}

// The two rules that decide whether a clipboard change may become a history entry: a pause of
// recording ("pausedUntil") and the applications whose copies are never recorded
// ("excludedApps"). Stateless: every answer is read from the per-user defaults at the moment
// it is asked, so a change made by the settings window holds at the next poll.
namespace RecordingRules {

// The end of the pause in force, or none. A stored date that has passed means no pause; it is
// left in place, not removed.
std::optional<double> pausedUntil(platform::Platform& platform);

// Whether any present, non-empty identifier is on the excluded list (exact, case-sensitive).
bool isExcluded(platform::Platform& platform, const QList<std::optional<QString>>& bundleIdentifiers);

// The display name of an application for the settings' lists, without a trailing ".app";
// the identifier itself when no such application is installed.
QString appName(platform::Platform& platform, const QString& bundleIdentifier);

} // namespace RecordingRules
