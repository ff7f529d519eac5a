#pragma once

#include "platform/Workspace.h"

#include <QList>
#include <QPointer>
#include <QWindow>


// Applications on the X11 desktop. The front application is the active window
// (_NET_ACTIVE_WINDOW) with its _NET_WM_PID and WM_CLASS, matched to a desktop entry: the
// identifier is the desktop-file id, else the WM_CLASS class; the name is the entry's Name in
// the user's language. Installed applications are desktop entries; running ones are processes
// of this user found through their windows and /proc.
//
// Main thread only (window-manager queries run on Qt's X connection).
namespace platform {

class X11Session;

class DesktopWorkspace final : public Workspace {
public:
    explicit DesktopWorkspace(X11Session& session);
    ~DesktopWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override;
    QString displayName(const QString& path) override;
    std::optional<QString> bundleIdentifier(const QString& path) override;

    QString ownBundleIdentifier() override;
    QString ownBundlePath() override;
    qint64 ownProcessId() override;

    bool isActive() override;
    void activateSelf() override;
    void hideSelf() override;
    void activate(const RunningApplication& application) override;

    QList<RunningApplication> runningApplications(const QString& bundleIdentifier) override;
    void terminate(const RunningApplication& application) override;
    bool isTerminated(const RunningApplication& application) override;

    bool openURL(const QUrl& url) override;
    std::optional<QString> moveToTrash(const QString& path) override;
    void beep() override;

    // The application of one top-level window, as frontmostApplication() describes it.
    std::optional<RunningApplication> applicationOfWindow(quint32 window);
    // Whether the application with this identifier is a terminal emulator (its desktop entry's
    // Categories hold TerminalEmulator): those paste with Ctrl+Shift+V.
    static bool isTerminalEmulator(const QString& bundleIdentifier);

    // The settings program and its arguments for a settings-pane URL, or an empty list when no
    // settings program of a known desktop is installed. Exposed for tests.
    static QStringList settingsCommand(const QUrl& url);

    // The active window (_NET_ACTIVE_WINDOW), 0 when none.
    quint32 activeWindow();

private:
    bool isOwnWindow(quint32 window) const;

    X11Session& m_session;
    // The active window as of the last change the window manager announced; none until asked
    // again after a change. Only the front-application look-up uses it: the events arrive on
    // the next turn of the loop, so a caller that just activated a window asks the server.
    std::optional<quint32> m_knownActiveWindow;
    quint32 m_activeWindowAtom { 0 };
    int m_listener { 0 };
    quint32 m_cachedWindow { 0 };
    std::optional<RunningApplication> m_cachedApplication;
    QList<QPointer<QWindow>> m_hidden;
};

} // namespace platform
