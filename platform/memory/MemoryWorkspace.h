/*
 * Plays the desktop behind the Workspace interface with plain public fields. A test fills front,
 * installed and running, runs the code that uses the interface, then reads the lists and counters
 * back. The fields stay independent unless a method ties them: install does not add to running,
 * and activate does not change front.
 */
#pragma once

#include "platform/Workspace.h"

#include <QMap>

namespace platform {

// Applications as a test sets them up; records what was asked of the desktop.
class MemoryWorkspace final : public Workspace {
public:
    struct InstalledApplication {
        QString bundleIdentifier;
        QString displayName;
    };

    std::optional<RunningApplication> frontmostApplication() override { return front; }
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override;
    QString displayName(const QString& path) override;
    std::optional<QString> bundleIdentifier(const QString& path) override;

    QString ownBundleIdentifier() override { return ownIdentifier; }
    QString ownBundlePath() override { return ownPath; }
    qint64 ownProcessId() override { return ownPid; }

    bool isActive() override { return active; }
    // Counts repeated calls even when already active, so the counter can exceed the number of
    // state changes.
    void activateSelf() override { active = true; ++selfActivations; }
    void hideSelf() override { active = false; ++selfHides; }
    void activate(const RunningApplication& application) override { activated.append(application); }
    void activateWindow(QWindow& window) override;
    void setOutsidePressHandler(std::function<void()> handler) override { outsidePressHandler = std::move(handler); }

    QList<RunningApplication> runningApplications(const QString& bundleIdentifier) override;
    void terminate(const RunningApplication& application) override;
    bool isTerminated(const RunningApplication& application) override;

    // Reports success for any url, including an invalid one.
    bool openURL(const QUrl& url) override { openedURLs.append(url); return true; }
    std::optional<QString> moveToTrash(const QString& path) override;
    void beep() override { ++beeps; }

    // Installs an application at path (a path ending in ".desktop" by convention).
    void install(const QString& path, const QString& identifier, const QString& name)
    {
        // A second install at the same path replaces the first entry.
        installed[path] = { identifier, name };
    }

    std::optional<RunningApplication> front;
    QMap<QString, InstalledApplication> installed; // path → application
    QList<RunningApplication> running;
    // When false, terminate still logs the request but leaves the application in running, so
    // isTerminated keeps answering false.
    bool quitsWhenAsked { true };
    // While set, moveToTrash returns this text and adds nothing to trashed; an empty result there
    // means success.
    std::optional<QString> trashError;

    QString ownIdentifier { QStringLiteral("com.tavrilo.app") };
    QString ownPath { QStringLiteral("/usr/share/applications/com.tavrilo.app.desktop") };
    qint64 ownPid { 4242 };
    // activateWindow leaves this alone; activateSelf and hideSelf change it.
    bool active { false };

    int beeps { 0 };
    int selfActivations { 0 };
    int selfHides { 0 };
    QList<RunningApplication> activated;
    int windowActivations { 0 };
    // What a press outside the program's windows would call; a test calls it to click there.
    std::function<void()> outsidePressHandler;
    QList<RunningApplication> terminateRequests;
    QList<QUrl> openedURLs;
    QStringList trashed;
};

} // namespace platform
