#pragma once

#include "ToplevelList.h"
#include "platform/Workspace.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

// Applications on the X11 desktop. The front application is the active window
// (_NET_ACTIVE_WINDOW) with its _NET_WM_PID and WM_CLASS, matched to a desktop entry: the
// identifier is the desktop-file id, else the WM_CLASS class; the name is the entry's Name in
// the user's language. Installed applications are desktop entries; running ones are processes
// of this user found through their windows and /proc.
//
// In a Wayland session X11 sees only XWayland's windows; where the compositor keeps a list of
// its windows, the one in front comes from that list instead, its application id matched to a
// desktop entry the same way (an XWayland window in front is still described by X11, which
// knows its process).
//
// Main thread only (window-manager queries run on Qt's X connection).
namespace platform {

class X11Session;

class DesktopWorkspace final : public Workspace {
public:
    explicit DesktopWorkspace(X11Session& session, std::unique_ptr<ToplevelList> toplevels = nullptr);
    ~DesktopWorkspace() override;

    std::optional<RunningApplication> frontmostApplication() override;
    // In a Wayland session without the compositor's list of windows only XWayland's windows
    // are seen: a Wayland window in front is not.
    bool canTellFrontApplication() override;
    std::optional<QString> urlForApplication(const QString& bundleIdentifier) override;
    QString displayName(const QString& path) override;
    std::optional<QString> bundleIdentifier(const QString& path) override;

    QString ownBundleIdentifier() override;
    QString ownBundlePath() override;
    qint64 ownProcessId() override;

    bool isActive() override;
    void activateSelf() override;
    void hideSelf() override;
    // A _NET_ACTIVE_WINDOW request as a pager sends it (the user's own choice of window), with
    // the time of the user's latest key or click: stamped 0, mutter and marco treat it as a
    // buggy client's, and kwin's focus-stealing prevention weighs a stale time against the
    // application the user typed in last.
    void activate(const RunningApplication& application) override;
    void activateWindow(QWindow& window) override;
    // Raw button presses of every pointer, selected on the root window while a handler is set:
    // the only way to see a click on the bare desktop, which kwin, mutter, xfwm4, marco and
    // fluxbox answer without moving the keyboard focus.
    void setOutsidePressHandler(std::function<void()> handler) override;

    QList<RunningApplication> runningApplications(const QString& bundleIdentifier) override;
    void terminate(const RunningApplication& application) override;
    bool isTerminated(const RunningApplication& application) override;

    bool openURL(const QUrl& url) override;
    std::optional<QString> moveToTrash(const QString& path) override;
    void beep() override;

    // The application of one top-level window, as frontmostApplication() describes it.
    std::optional<RunningApplication> applicationOfWindow(quint32 window);
    // The keys that paste the clipboard into the application with this identifier (a desktop-
    // file id, else a WM_CLASS class). Terminal emulators (TerminalEmulator in their desktop
    // entry's Categories, or one of the well-known window classes) pass Ctrl+V on to the
    // program in them and paste with Ctrl+Shift+V; xterm and rxvt paste on neither, only the
    // primary selection with Shift+Insert.
    enum class PasteKeys { controlV, controlShiftV, shiftInsertPrimary };
    static PasteKeys pasteKeys(const QString& bundleIdentifier);

    // The settings program and its arguments for a settings-pane URL, or an empty list when no
    // settings program of a known desktop is installed. Exposed for tests.
    static QStringList settingsCommand(const QUrl& url);

    // The active window (_NET_ACTIVE_WINDOW), 0 when none.
    quint32 activeWindow();

    // The application of a window of the compositor's list (window ids with this bit set are
    // the list's handles, not X11 windows). Exposed for tests.
    static constexpr quint64 toplevelWindowBit = quint64(1) << 40;
    static RunningApplication applicationOfToplevel(const QString& appId, quint32 handle);

private:
    std::optional<RunningApplication> frontmostX11Application();
    std::optional<RunningApplication> frontmostToplevelApplication();
    bool isOwnWindow(quint32 window) const;
    void requestActivation(quint32 window);
    bool handleEvent(void* event);
    void selectRawPresses(bool on);

    X11Session& m_session;
    std::unique_ptr<ToplevelList> m_toplevels;
    // The active window as of the last change the window manager announced; none until asked
    // again after a change. Only the front-application look-up uses it: the events arrive on
    // the next turn of the loop, so a caller that just activated a window asks the server.
    std::optional<quint32> m_knownActiveWindow;
    quint32 m_activeWindowAtom { 0 };
    int m_listener { 0 };
    quint32 m_cachedWindow { 0 };
    QElapsedTimer m_cachedLook; // when m_cachedWindow was looked at
    static constexpr qint64 undescribedWindowRecheckMs = 1'000;
    std::optional<RunningApplication> m_cachedApplication;
    QStringList m_cachedWindowClass; // WM_CLASS instance and class of m_cachedWindow
    std::optional<RunningApplication> m_cachedToplevelApplication;
    QString m_cachedToplevelAppId;
    QList<QPointer<QWindow>> m_hidden;
    std::function<void()> m_outsidePress;
    std::optional<quint8> m_xinputOpcode;
    int m_pressListener { 0 };
    std::shared_ptr<int> m_alive { std::make_shared<int>(0) }; // for the deferred press check
};

} // namespace platform
