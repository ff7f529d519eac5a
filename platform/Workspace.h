#pragma once

#include <QList>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QWindow;

// Applications: which one is in front, where an application is installed, activating and
// terminating applications, and the small desktop services (open a URL or folder, the Trash,
// the beep). Abstract so that the recording rules and the paste sequence run without a desktop.
namespace platform {

struct RunningApplication {
    qint64 processId { 0 };
    std::optional<QString> bundleIdentifier; // desktop-file id on Linux, e.g. org.keepassxc.KeePassXC
    std::optional<QString> localizedName;
    std::optional<QString> bundlePath;        // where the application is installed, when known
    quint64 window { 0 };                     // opaque handle of its front window, for activate()

    bool operator==(const RunningApplication&) const = default;
};

class Workspace {
public:
    virtual ~Workspace() = default;

    virtual std::optional<RunningApplication> frontmostApplication() = 0;
    // False where the session does not tell which application is in front (then
    // frontmostApplication() knows only some of them).
    virtual bool canTellFrontApplication() { return true; }
    // Where the application with this identifier is installed, or none.
    virtual std::optional<QString> urlForApplication(const QString& bundleIdentifier) = 0;
    // The name the desktop shows for the application installed at path.
    virtual QString displayName(const QString& path) = 0;
    // The identifier of the application installed at path, or none when it is no application.
    virtual std::optional<QString> bundleIdentifier(const QString& path) = 0;

    // This program: its identifier, where it is installed, its process id.
    virtual QString ownBundleIdentifier() = 0;
    virtual QString ownBundlePath() = 0;
    virtual qint64 ownProcessId() = 0;

    // Whether one of this program's windows is the active window.
    virtual bool isActive() = 0;
    virtual void activateSelf() = 0;
    virtual void hideSelf() = 0;
    virtual void activate(const RunningApplication& application) = 0;
    // Gives one of this program's shown windows the keyboard as the user's own choice (the
    // hot key, a menu item): window managers that keep programs from taking the keyboard let
    // such a request through.
    virtual void activateWindow(QWindow& window) = 0;
    // Calls handler for each mouse-button press outside this program's windows (on another
    // application or on the bare desktop), until replaced; an empty handler stops watching.
    // Turning the wheel is no press.
    virtual void setOutsidePressHandler(std::function<void()> handler) = 0;

    virtual QList<RunningApplication> runningApplications(const QString& bundleIdentifier) = 0;
    // The polite request, as when the user quits; never a forced kill.
    virtual void terminate(const RunningApplication& application) = 0;
    virtual bool isTerminated(const RunningApplication& application) = 0;

    // Opens a URL or a folder with the desktop's handler; false when nothing could open it.
    virtual bool openURL(const QUrl& url) = 0;
    // Moves the file or folder to the Trash; none on success, else the error's description.
    virtual std::optional<QString> moveToTrash(const QString& path) = 0;
    virtual void beep() = 0;
};

} // namespace platform
