#include "DesktopWorkspace.h"
#include "platform/desktop/gnome/MutterKeyInjection.h"

#include "brand/Brand.h"
#include "platform/desktop/freedesktop/DesktopEntries.h"
#include "platform/desktop/x11/X11Session.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QUrlQuery>
#include <QWidget>

#include <xcb/xcb.h>
#include <xcb/xinput.h>

#include <csignal>
#include <cerrno>
#include <sys/types.h>
#include <unistd.h>

namespace platform {

namespace {

const QString ownIdentifier = QString::fromUtf8(brand::identifier);

struct WmClass {
    QString instance;
    QString klass;
};

std::optional<WmClass> wmClass(X11Session& session, quint32 window)
{
    auto raw = session.rawProperty(window, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING);
    if (!raw || raw->isEmpty())
        return std::nullopt;
    const QList<QByteArray> parts = raw->split('\0');
    WmClass out;
    out.instance = QString::fromLocal8Bit(parts.value(0));
    out.klass = QString::fromLocal8Bit(parts.value(1));
    if (out.instance.isEmpty() && out.klass.isEmpty())
        return std::nullopt;
    return out;
}

// The program a desktop entry runs, as an absolute path: the first word of Exec (after an
// "env VAR=…" prefix), looked up in PATH when it is a bare name.
QString executableOf(const DesktopEntry& entry)
{
    QStringList words = QProcess::splitCommand(entry.exec);
    while (!words.isEmpty() && (words.first() == QLatin1String("env") || words.first().contains(QLatin1Char('='))))
        words.removeFirst();
    if (words.isEmpty())
        return {};
    const QString program = words.first();
    const QString found = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    return found.isEmpty() ? QString() : QFileInfo(found).canonicalFilePath();
}

QString processExecutable(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath();
}

bool ownedByUs(qint64 pid)
{
    return QFileInfo(QStringLiteral("/proc/%1").arg(pid)).ownerId() == uint(getuid());
}

// The settings programs of the desktops, with the argument that opens a pane, for the panes
// the program links to: accessibility (synthetic keys) and automation (the file manager).
struct SettingsProgram {
    const char* executable;
    const char* accessibility;
    const char* automation;
};
constexpr SettingsProgram settingsPrograms[] {
    { "gnome-control-center", "universal-access", "applications" },
    { "systemsettings", "kcm_access", "kcm_componentchooser" },
    { "systemsettings5", "kcm_access", "kcm_componentchooser" },
    { "cinnamon-settings", "universal-access", "applets" },
    { "mate-control-center", nullptr, nullptr },
    { "xfce4-settings-manager", nullptr, nullptr },
    { "lxqt-config", nullptr, nullptr },
};

} // namespace

DesktopWorkspace::DesktopWorkspace(X11Session& session, std::unique_ptr<ToplevelList> toplevels)
    : m_session(session)
    , m_toplevels(std::move(toplevels))
{
    if (!m_session.isValid())
        return;
    // The recorder asks for the front application every 0.4 s; asking the server each time
    // would wake the program (and Qt's event reader) three times a poll. The window manager
    // announces every change of the active window on the root, so the answer is kept until then.
    m_activeWindowAtom = m_session.atom("_NET_ACTIVE_WINDOW");
    m_session.addEventMask(m_session.root(), XCB_EVENT_MASK_PROPERTY_CHANGE);
    m_listener = m_session.addListener([this](void* message) {
        auto* event = static_cast<xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
            auto* notify = static_cast<xcb_property_notify_event_t*>(message);
            if (notify->window == m_session.root() && notify->atom == m_activeWindowAtom)
                m_knownActiveWindow.reset();
        }
        return false;
    });
    m_xinputOpcode = m_session.extensionOpcode("XInputExtension");
    m_pressListener = m_session.addListener([this](void* event) { return handleEvent(event); });
}

DesktopWorkspace::~DesktopWorkspace()
{
    if (!m_session.isValid())
        return;
    if (m_outsidePress)
        selectRawPresses(false);
    m_session.removeListener(m_listener);
    m_session.removeListener(m_pressListener);
}

quint32 DesktopWorkspace::activeWindow()
{
    return m_session.windowProperty(m_session.root(), m_session.atom("_NET_ACTIVE_WINDOW")).value_or(0);
}

std::optional<RunningApplication> DesktopWorkspace::applicationOfWindow(quint32 window)
{
    if (!m_session.isValid() || !window)
        return std::nullopt;
    RunningApplication application;
    application.window = window;
    application.processId = m_session.cardinalProperty(window, m_session.atom("_NET_WM_PID")).value_or(0);
    const std::optional<WmClass> klass = wmClass(m_session, window);
    std::optional<DesktopEntry> entry;
    if (klass)
        entry = DesktopEntries::forWindow(klass->instance, klass->klass);
    if (!entry && application.processId == qint64(getpid()))
        entry = DesktopEntries::byId(ownIdentifier);
    if (entry) {
        application.bundleIdentifier = entry->id;
        application.localizedName = entry->name.isEmpty() ? entry->id : entry->name;
        application.bundlePath = entry->path;
    } else if (application.processId == qint64(getpid())) {
        application.bundleIdentifier = ownIdentifier;
        application.localizedName = QCoreApplication::applicationName();
    } else if (klass) {
        const QString name = klass->klass.isEmpty() ? klass->instance : klass->klass;
        application.bundleIdentifier = name;
        application.localizedName = name;
    }
    if (!application.bundlePath && application.processId > 0) {
        const QString executable = processExecutable(application.processId);
        if (!executable.isEmpty())
            application.bundlePath = executable;
    }
    return application;
}

std::optional<RunningApplication> DesktopWorkspace::frontmostApplication()
{
    return m_toplevels ? frontmostToplevelApplication() : frontmostX11Application();
}

std::optional<RunningApplication> DesktopWorkspace::frontmostX11Application()
{
    if (!m_knownActiveWindow && m_activeWindowAtom)
        m_knownActiveWindow = activeWindow();
    const quint32 window = m_knownActiveWindow ? *m_knownActiveWindow : activeWindow();
    if (!window)
        return std::nullopt;
    // The answer only changes with the window. A window that cannot be told (not described yet,
    // without WM_CLASS, or one the window manager still names after it closed) is looked at
    // again now and then, not at every question, which would be three round trips a poll.
    if (window == m_cachedWindow
        && ((m_cachedApplication && m_cachedApplication->bundleIdentifier)
            || (m_cachedLook.isValid() && !m_cachedLook.hasExpired(undescribedWindowRecheckMs))))
        return m_cachedApplication;
    m_cachedWindow = window;
    m_cachedLook.start();
    m_cachedApplication = applicationOfWindow(window);
    const std::optional<WmClass> klass = wmClass(m_session, window);
    m_cachedWindowClass = klass ? QStringList { klass->instance, klass->klass } : QStringList {};
    return m_cachedApplication;
}

std::optional<RunningApplication> DesktopWorkspace::frontmostToplevelApplication()
{
    const std::optional<ToplevelList::Toplevel> toplevel = m_toplevels->activeToplevel();
    if (!toplevel)
        return std::nullopt;
    // XWayland's windows are in the list by their WM_CLASS. X11 may still name the window that
    // had the keyboard before a Wayland one took it, so its answer counts only when it is the
    // same window.
    if (const std::optional<RunningApplication> x11 = frontmostX11Application();
        x11 && !toplevel->appId.isEmpty() && m_cachedWindowClass.contains(toplevel->appId, Qt::CaseInsensitive))
        return x11;
    const quint64 window = toplevelWindowBit | toplevel->handle;
    if (!m_cachedToplevelApplication || m_cachedToplevelApplication->window != window
        || m_cachedToplevelAppId != toplevel->appId) {
        m_cachedToplevelApplication = applicationOfToplevel(toplevel->appId, toplevel->handle);
        m_cachedToplevelAppId = toplevel->appId;
    }
    return m_cachedToplevelApplication;
}

RunningApplication DesktopWorkspace::applicationOfToplevel(const QString& appId, quint32 handle)
{
    RunningApplication application;
    application.window = toplevelWindowBit | handle;
    if (appId.isEmpty())
        return application; // a window that says nothing of its application
    // Wayland's application id is meant to be the desktop-file id; older toolkits give their
    // program's name, matched as a window class is.
    std::optional<DesktopEntry> entry = DesktopEntries::byId(appId);
    if (!entry || entry->hidden)
        entry = DesktopEntries::forWindow(appId, appId);
    if (entry) {
        application.bundleIdentifier = entry->id;
        application.localizedName = entry->name.isEmpty() ? entry->id : entry->name;
        application.bundlePath = entry->path;
    } else {
        application.bundleIdentifier = appId;
        application.localizedName = appId;
    }
    return application;
}

std::optional<QString> DesktopWorkspace::urlForApplication(const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return std::nullopt;
    auto entry = DesktopEntries::byId(bundleIdentifier);
    if (!entry || entry->hidden)
        return std::nullopt;
    return entry->path;
}

QString DesktopWorkspace::displayName(const QString& path)
{
    if (auto entry = DesktopEntries::atPath(path); entry && !entry->name.isEmpty())
        return entry->name;
    return QFileInfo(path).fileName();
}

std::optional<QString> DesktopWorkspace::bundleIdentifier(const QString& path)
{
    auto entry = DesktopEntries::atPath(path);
    if (!entry || (!entry->type.isEmpty() && entry->type != QLatin1String("Application")))
        return std::nullopt;
    if (!entry->id.isEmpty())
        return entry->id;
    QString name = QFileInfo(path).fileName();
    if (name.endsWith(QLatin1String(".desktop")))
        name.chop(8);
    return name;
}

QString DesktopWorkspace::ownBundleIdentifier()
{
    return ownIdentifier;
}

QString DesktopWorkspace::ownBundlePath()
{
    if (auto entry = DesktopEntries::byId(ownIdentifier); entry && !entry->hidden)
        return entry->path;
    return QCoreApplication::applicationFilePath();
}

qint64 DesktopWorkspace::ownProcessId()
{
    return QCoreApplication::applicationPid();
}

bool DesktopWorkspace::isOwnWindow(quint32 window) const
{
    if (!window)
        return false;
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* w : windows)
        if (w->handle() && quint32(w->winId()) == window)
            return true;
    return false;
}

bool DesktopWorkspace::isActive()
{
    if (!m_session.isValid())
        return QGuiApplication::applicationState() == Qt::ApplicationActive;
    const quint32 window = activeWindow();
    if (isOwnWindow(window))
        return true;
    return window && m_session.cardinalProperty(window, m_session.atom("_NET_WM_PID")) == quint32(getpid());
}

void DesktopWorkspace::hideSelf()
{
    // Like hiding an application elsewhere: its windows go away and come back when it is
    // activated again. The tray icon is no window of that kind and stays.
    QList<QWindow*> trayWindows;
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets)
        if (QByteArray(widget->metaObject()->className()).startsWith("QSystemTrayIcon") && widget->windowHandle())
            trayWindows.append(widget->windowHandle());
    const auto windows = QGuiApplication::topLevelWindows();
    for (QWindow* window : windows) {
        if (!window->isVisible() || trayWindows.contains(window))
            continue;
        const Qt::WindowType type = window->type();
        if (type == Qt::ToolTip || type == Qt::Popup || type == Qt::SplashScreen
            || window->flags().testFlag(Qt::BypassWindowManagerHint)
            || window->flags().testFlag(Qt::X11BypassWindowManagerHint))
            continue;
        window->hide();
        m_hidden.append(QPointer<QWindow>(window));
    }
}

void DesktopWorkspace::activateSelf()
{
    QWindow* first = nullptr;
    for (const QPointer<QWindow>& window : std::as_const(m_hidden))
        if (window) {
            window->show();
            if (!first)
                first = window;
        }
    m_hidden.clear();
    if (!first) {
        const auto windows = QGuiApplication::topLevelWindows();
        for (QWindow* window : windows)
            if (window->isVisible() && window->type() != Qt::ToolTip && window->type() != Qt::Popup) {
                first = window;
                break;
            }
    }
    if (first) {
        first->raise();
        first->requestActivate();
        activateWindow(*first);
    }
}

void DesktopWorkspace::activate(const RunningApplication& application)
{
    if (application.window & toplevelWindowBit) {
        if (m_toplevels)
            m_toplevels->activate(quint32(application.window & 0xffffffffu));
        return;
    }
    if (!m_session.isValid())
        return;
    const quint32 clientList = m_session.atom("_NET_CLIENT_LIST");
    const QList<quint32> clients = m_session.windowListProperty(m_session.root(), clientList);
    quint32 window = 0;
    if (application.window && clients.contains(quint32(application.window)))
        window = quint32(application.window);
    // The remembered window has gone: take another window of the same process.
    if (!window && application.processId > 0)
        for (quint32 client : clients)
            if (m_session.cardinalProperty(client, m_session.atom("_NET_WM_PID")) == quint32(application.processId)) {
                window = client;
                break;
            }
    if (!window)
        return;
    requestActivation(window);
}

void DesktopWorkspace::requestActivation(quint32 window)
{
    xcb_client_message_event_t event {};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = m_session.atom("_NET_ACTIVE_WINDOW");
    event.data.data32[0] = 2; // source: a pager, as the user's own choice of window
    // Only before the user's first key or click (the program started by another one) is there
    // no time of the user's to give.
    event.data.data32[1] = m_session.userTime() ? m_session.userTime() : quint32(XCB_CURRENT_TIME);
    event.data.data32[2] = 0;
    xcb_send_event(m_session.connection(), 0, m_session.root(),
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(m_session.connection());
}

namespace {

// Holds a request back until its window is on the screen: window managers ignore requests for
// windows they do not manage yet. Goes when the request is sent or the window is hidden first.
class ActivationOnExpose final : public QObject {
public:
    ActivationOnExpose(QWindow& window, std::function<void()> send) : QObject(&window), m_send(std::move(send))
    {
        window.installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* window = static_cast<QWindow*>(watched);
        if (event->type() == QEvent::Expose && window->isExposed()) {
            m_send();
            deleteLater();
        } else if (event->type() == QEvent::Hide) {
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_send;
};

} // namespace

void DesktopWorkspace::activateWindow(QWindow& window)
{
    if (!m_session.isValid() || !window.handle()) {
        window.requestActivate();
        return;
    }
    const quint32 id = quint32(window.winId());
    if (window.isExposed()) {
        requestActivation(id);
        return;
    }
    for (QObject* child : window.children())
        if (auto* pending = dynamic_cast<ActivationOnExpose*>(child))
            pending->deleteLater();
    new ActivationOnExpose(window, [this, id, alive = std::weak_ptr<int>(m_alive)] {
        if (!alive.expired())
            requestActivation(id);
    });
}

void DesktopWorkspace::setOutsidePressHandler(std::function<void()> handler)
{
    const bool was = bool(m_outsidePress);
    m_outsidePress = std::move(handler);
    if (was != bool(m_outsidePress))
        selectRawPresses(bool(m_outsidePress));
}

void DesktopWorkspace::selectRawPresses(bool on)
{
    if (!m_session.isValid() || !m_xinputOpcode)
        return;
    // Raw events go to the root window alone, whichever window the press is for and whatever
    // grab is active. Selected for the master devices only, so Qt's own selection on the root
    // (for all devices) stays as it is.
    struct {
        xcb_input_event_mask_t head;
        uint32_t bits;
    } mask { { XCB_INPUT_DEVICE_ALL_MASTER, 1 }, on ? uint32_t(XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS) : 0u };
    xcb_input_xi_select_events(m_session.connection(), m_session.root(), 1, &mask.head);
    xcb_flush(m_session.connection());
}

bool DesktopWorkspace::handleEvent(void* message)
{
    auto* event = static_cast<xcb_generic_event_t*>(message);
    if ((event->response_type & 0x7f) != XCB_GE_GENERIC || !m_xinputOpcode)
        return false;
    auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
    if (generic->extension != *m_xinputOpcode || generic->event_type != XCB_INPUT_RAW_BUTTON_PRESS)
        return false;
    // Qt selects no raw events; this one is ours alone.
    if (!m_outsidePress)
        return true;
    const quint32 button = reinterpret_cast<xcb_input_raw_button_press_event_t*>(event)->detail;
    if (button >= 4 && button <= 7) // the wheel, up, down, left, right
        return true;
    // The press itself does not say where it went: the pointer is asked at once, before it
    // can move on, and the handler runs on the next turn, outside the event dispatch.
    if (QGuiApplication::topLevelAt(QCursor::pos()))
        return true; // on one of this program's windows
    QTimer::singleShot(0, qGuiApp, [this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired() || !m_outsidePress)
            return;
        const auto handler = m_outsidePress;
        handler();
    });
    return true;
}

QList<RunningApplication> DesktopWorkspace::runningApplications(const QString& bundleIdentifier)
{
    QList<RunningApplication> out;
    if (bundleIdentifier.isEmpty())
        return out;
    auto contains = [&out](qint64 pid) {
        return std::any_of(out.begin(), out.end(), [pid](const RunningApplication& a) { return a.processId == pid; });
    };
    // Applications with windows, as the window manager lists them.
    if (m_session.isValid()) {
        const QList<quint32> clients =
            m_session.windowListProperty(m_session.root(), m_session.atom("_NET_CLIENT_LIST"));
        for (quint32 client : clients) {
            auto application = applicationOfWindow(client);
            if (application && application->bundleIdentifier == bundleIdentifier && application->processId > 0
                && !contains(application->processId) && ownedByUs(application->processId))
                out.append(*application);
        }
    }
    // Processes of this user running the entry's program, windows or not (a tray program).
    const std::optional<DesktopEntry> entry = DesktopEntries::byId(bundleIdentifier);
    const QString executable = entry ? executableOf(*entry) : QString();
    if (!executable.isEmpty()) {
        const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& name : pids) {
            bool ok = false;
            const qint64 pid = name.toLongLong(&ok);
            if (!ok || contains(pid) || !ownedByUs(pid) || processExecutable(pid) != executable)
                continue;
            RunningApplication application;
            application.processId = pid;
            application.bundleIdentifier = bundleIdentifier;
            application.localizedName = entry->name;
            application.bundlePath = entry->path;
            out.append(application);
        }
    }
    return out;
}

void DesktopWorkspace::terminate(const RunningApplication& application)
{
    // The polite request only; never another user's process, never a forced kill.
    if (application.processId > 0 && application.processId != qint64(getpid()) && ownedByUs(application.processId))
        ::kill(pid_t(application.processId), SIGTERM);
}

bool DesktopWorkspace::isTerminated(const RunningApplication& application)
{
    if (application.processId <= 0)
        return true;
    if (::kill(pid_t(application.processId), 0) != 0 && errno == ESRCH)
        return true;
    // A zombie has ended; only its parent has not collected it yet.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(application.processId));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const qsizetype close = line.lastIndexOf(')');
    return close >= 0 && line.size() > close + 2 && (line[close + 2] == 'Z' || line[close + 2] == 'X');
}

QStringList DesktopWorkspace::settingsCommand(const QUrl& url)
{
    const QString pane = url.toString();
    const bool accessibility = pane.contains(QLatin1String("Privacy_Accessibility"));
    const bool automation = pane.contains(QLatin1String("Privacy_Automation"));
    for (const SettingsProgram& program : settingsPrograms) {
        const QString path = QStandardPaths::findExecutable(QString::fromLatin1(program.executable));
        if (path.isEmpty())
            continue;
        QStringList command { path };
        const char* argument = accessibility ? program.accessibility : automation ? program.automation : nullptr;
        if (argument)
            command.append(QString::fromLatin1(argument));
        return command;
    }
    return {};
}

bool DesktopWorkspace::openURL(const QUrl& url)
{
    if (!url.isValid())
        return false;
    if (url.scheme() == QLatin1String("x-apple.systempreferences")) {
        const QStringList command = settingsCommand(url);
        if (command.isEmpty())
            return false;
        return QProcess::startDetached(command.first(), command.mid(1));
    }
    return QDesktopServices::openUrl(url);
}

std::optional<QString> DesktopWorkspace::moveToTrash(const QString& path)
{
    QFile file(path);
    if (!file.exists() && !QFileInfo(path).isSymLink())
        return QStringLiteral("%1: no such file or folder").arg(path);
    if (file.moveToTrash())
        return std::nullopt;
    return file.errorString().isEmpty() ? QStringLiteral("%1 could not be moved to the Trash").arg(path)
                                        : file.errorString();
}

void DesktopWorkspace::beep()
{
    QApplication::beep();
}

DesktopWorkspace::PasteKeys DesktopWorkspace::pasteKeys(const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return PasteKeys::controlV;
    // Window classes (and desktop-file ids) of terminals whose desktop entry does not match
    // their windows: Debian's xterm entry is debian-xterm.desktop, its windows' class XTerm.
    static const QStringList primaryPasting {
        QStringLiteral("xterm"), QStringLiteral("uxterm"), QStringLiteral("debian-xterm"),
        QStringLiteral("debian-uxterm"), QStringLiteral("urxvt"), QStringLiteral("rxvt"),
        QStringLiteral("rxvt-unicode"), QStringLiteral("urxvt-tabbed"), QStringLiteral("aterm"),
        QStringLiteral("eterm"),
    };
    static const QStringList terminals {
        QStringLiteral("st"), QStringLiteral("st-256color"), QStringLiteral("alacritty"),
        QStringLiteral("kitty"), QStringLiteral("foot"), QStringLiteral("footclient"),
        QStringLiteral("org.wezfurlong.wezterm"), QStringLiteral("terminator"),
        QStringLiteral("gnome-terminal-server"), QStringLiteral("gnome-terminal"),
        QStringLiteral("konsole"), QStringLiteral("xfce4-terminal"), QStringLiteral("mate-terminal"),
        QStringLiteral("lxterminal"), QStringLiteral("qterminal"), QStringLiteral("tilix"),
        QStringLiteral("sakura"), QStringLiteral("terminology"), QStringLiteral("guake"),
        QStringLiteral("tilda"),
    };
    const QString name = bundleIdentifier.toLower();
    if (primaryPasting.contains(name))
        return PasteKeys::shiftInsertPrimary;
    if (terminals.contains(name))
        return PasteKeys::controlShiftV;
    auto entry = DesktopEntries::byId(bundleIdentifier);
    if (entry && entry->categories.contains(QLatin1String("TerminalEmulator")))
        return PasteKeys::controlShiftV;
    return PasteKeys::controlV;
}

bool DesktopWorkspace::canTellFrontApplication()
{
    return m_toplevels || !MutterKeyInjection::isWaylandSession();
}

} // namespace platform
