/*
 * Answers lookups from the in-memory tables and turns requests into list entries and counters.
 * Paths are found by map key, identifiers by scanning the values. terminate and isTerminated both
 * match on process id in the shared running list.
 */
#include "MemoryWorkspace.h"

#include <QWindow>

namespace platform {

std::optional<QString> MemoryWorkspace::urlForApplication(const QString& bundleIdentifier)
{
    // The map iterates in path order, so when two paths share an identifier the lowest path wins.
    for (auto it = installed.begin(); it != installed.end(); ++it)
        if (it.value().bundleIdentifier == bundleIdentifier)
            return it.key();
    return std::nullopt;
}

QString MemoryWorkspace::displayName(const QString& path)
{
    auto it = installed.find(path);
    if (it != installed.end())
        return it.value().displayName;
    // An unknown path still gets a name: "/apps/foo.desktop" gives "foo.desktop".
    return path.section(QLatin1Char('/'), -1);
}

std::optional<QString> MemoryWorkspace::bundleIdentifier(const QString& path)
{
    auto it = installed.find(path);
    if (it != installed.end())
        return it.value().bundleIdentifier;
    return std::nullopt;
}

void MemoryWorkspace::activateWindow(QWindow& window)
{
    ++windowActivations;
    window.requestActivate();
}

QList<RunningApplication> MemoryWorkspace::runningApplications(const QString& bundleIdentifier)
{
    QList<RunningApplication> out;
    for (const RunningApplication& application : running)
        if (application.bundleIdentifier == bundleIdentifier)
            out.append(application);
    return out;
}

void MemoryWorkspace::terminate(const RunningApplication& application)
{
    // Logged before the switch is looked at, so refused requests count too.
    terminateRequests.append(application);
    if (quitsWhenAsked)
        running.removeIf([&](const RunningApplication& r) { return r.processId == application.processId; });
}

bool MemoryWorkspace::isTerminated(const RunningApplication& application)
{
    for (const RunningApplication& r : running)
        if (r.processId == application.processId)
            return false;
    // A process that was never in the list also counts as terminated.
    return true;
}

std::optional<QString> MemoryWorkspace::moveToTrash(const QString& path)
{
    if (trashError)
        return trashError;
    trashed.append(path);
    return std::nullopt;
}

} // namespace platform
