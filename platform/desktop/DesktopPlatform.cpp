#include "DesktopPlatform.h"

#include "DesktopClock.h"
#include "DesktopDefaults.h"
#include "DesktopDialogs.h"
#include "DesktopLog.h"
#include "DesktopTimers.h"
#include "DesktopWorkspace.h"
#include "platform/desktop/freedesktop/DesktopAccessibility.h"
#include "platform/desktop/freedesktop/DesktopColorScheme.h"
#include "platform/desktop/freedesktop/DesktopFileManager.h"
#include "platform/desktop/freedesktop/DesktopLoginItem.h"
#include "platform/desktop/freedesktop/DesktopNotifications.h"
#include "platform/desktop/freedesktop/DesktopPaths.h"
#include "platform/desktop/freedesktop/PortalHotKeys.h"
#include "platform/desktop/gnome/MutterKeyInjection.h"
#include "platform/desktop/tesseract/TesseractTextRecognition.h"
#include "platform/desktop/x11/DesktopHotKeys.h"
#include "platform/desktop/x11/DesktopKeyEvents.h"
#include "platform/desktop/x11/DesktopKeyTranslation.h"
#include "platform/desktop/x11/DesktopPasteboard.h"
#include "platform/desktop/x11/DesktopStatusArea.h"
#include "platform/desktop/x11/DesktopWindowHints.h"
#include "platform/desktop/x11/X11Session.h"

#include <QStandardPaths>

#ifdef SORVEL_HAVE_WAYLAND
#include "wayland/WaylandPasteboard.h"
#include "wayland/WaylandToplevels.h"
#endif

namespace platform {

namespace {

// In a Wayland session the compositor's data-control sees every copy whichever window has focus
// and takes writes without an input serial; XWayland's clipboard does neither for Wayland
// windows. Where the compositor offers none (GNOME forwards Wayland copies to X11), the X11
// clipboard through XWayland it is.
std::unique_ptr<Pasteboard> makePasteboard(X11Session& x11)
{
#ifdef SORVEL_HAVE_WAYLAND
    if (MutterKeyInjection::isWaylandSession()) {
        if (std::unique_ptr<WaylandPasteboard> wayland = WaylandPasteboard::connect())
            return wayland;
    }
#endif
    return std::make_unique<DesktopPasteboard>(x11);
}

// X11 sees only XWayland's windows; the compositor's own list, where it keeps one for other
// programs (wlroots compositors), tells which Wayland window is in front.
std::unique_ptr<ToplevelList> makeToplevelList()
{
#ifdef SORVEL_HAVE_WAYLAND
    if (MutterKeyInjection::isWaylandSession())
        return WaylandToplevels::connect();
#endif
    return nullptr;
}

// KWin keeps every key to itself in a Wayland session and binds global shortcuts for others
// through the desktop portal; elsewhere X grabs, which reach XWayland's windows (the settings
// say how to bind the panel's command for the rest).
std::unique_ptr<HotKeys> makeHotKeys(X11Session& x11)
{
    const QString desktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    if (MutterKeyInjection::isWaylandSession() && DesktopHotKeys::isDesktop(desktop, QLatin1String("kde"))
        && PortalHotKeys::isOffered(QDBusConnection::sessionBus())) {
        qInfo("hot key: bound through the desktop portal's global shortcuts");
        return std::make_unique<PortalHotKeys>(QDBusConnection::sessionBus(),
                                               DesktopHotKeys::desktopShortcutAdviceFor(true, desktop));
    }
    return std::make_unique<DesktopHotKeys>(x11);
}

} // namespace

DesktopPlatform::DesktopPlatform(const QString& displayName)
    : m_x11(std::make_unique<X11Session>())
    , m_clock(std::make_unique<DesktopClock>())
    , m_timers(std::make_unique<DesktopTimers>())
    , m_defaults(std::make_unique<DesktopDefaults>())
    , m_log(std::make_unique<DesktopLog>())
    , m_paths(std::make_unique<DesktopPaths>())
    , m_pasteboard(makePasteboard(*m_x11))
    , m_workspace(std::make_unique<DesktopWorkspace>(*m_x11, makeToplevelList()))
    , m_accessibility(std::make_unique<DesktopAccessibility>(*m_x11))
    , m_fileManager(std::make_unique<DesktopFileManager>(QDBusConnection::sessionBus(), m_x11.get()))
    , m_keyEvents(std::make_unique<DesktopKeyEvents>(*m_x11, *m_workspace, *m_fileManager))
    , m_hotKeys(makeHotKeys(*m_x11))
    , m_notifications(std::make_unique<DesktopNotifications>(displayName))
    , m_loginItem(std::make_unique<DesktopLoginItem>())
    , m_dialogs(std::make_unique<DesktopDialogs>(displayName, m_workspace.get()))
    , m_textRecognition(std::make_unique<TesseractTextRecognition>())
    , m_colorScheme(std::make_unique<DesktopColorScheme>(
          QDBusConnection::sessionBus(), QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)))
    , m_statusArea(std::make_unique<DesktopStatusArea>(*m_x11, *m_colorScheme))
    , m_keyTranslation(std::make_unique<DesktopKeyTranslation>())
    , m_windowHints(std::make_unique<DesktopWindowHints>(*m_x11))
{
    m_keyEvents->setFileManagerInFrontListener(
        [accessibility = m_accessibility.get()](qint64 processId) { accessibility->followFocus(processId); });
    m_fileManager->setShownFolderSource(
        [accessibility = m_accessibility.get()](qint64 processId) { return accessibility->shownFolder(processId); });
}

DesktopPlatform::~DesktopPlatform() = default;

Clock& DesktopPlatform::clock() { return *m_clock; }
Timers& DesktopPlatform::timers() { return *m_timers; }
Defaults& DesktopPlatform::defaults() { return *m_defaults; }
Log& DesktopPlatform::log() { return *m_log; }
Paths& DesktopPlatform::paths() { return *m_paths; }
Pasteboard& DesktopPlatform::pasteboard() { return *m_pasteboard; }
Workspace& DesktopPlatform::workspace() { return *m_workspace; }
Accessibility& DesktopPlatform::accessibility() { return *m_accessibility; }
KeyEvents& DesktopPlatform::keyEvents() { return *m_keyEvents; }
HotKeys& DesktopPlatform::hotKeys() { return *m_hotKeys; }
Notifications& DesktopPlatform::notifications() { return *m_notifications; }
LoginItem& DesktopPlatform::loginItem() { return *m_loginItem; }
Dialogs& DesktopPlatform::dialogs() { return *m_dialogs; }
FileManager& DesktopPlatform::fileManager() { return *m_fileManager; }
TextRecognitionEngine& DesktopPlatform::textRecognition() { return *m_textRecognition; }
StatusArea& DesktopPlatform::statusArea() { return *m_statusArea; }
ColorScheme& DesktopPlatform::colorScheme()
{
    return *m_colorScheme;
}
KeyTranslation& DesktopPlatform::keyTranslation()
{
    return *m_keyTranslation;
}
WindowHints& DesktopPlatform::windowHints()
{
    return *m_windowHints;
}

} // namespace platform
