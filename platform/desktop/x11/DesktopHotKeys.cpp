#include "DesktopHotKeys.h"
#include "brand/Brand.h"
#include "platform/desktop/gnome/GnomeShortcut.h"
#include "platform/desktop/gnome/MutterKeyInjection.h"

#include "X11Session.h"
#include "platform/desktop/KeyMap.h"

#include <xcb/xcb.h>


namespace platform {

DesktopHotKeys::DesktopHotKeys(X11Session& session) : m_session(session)
{
    if (!m_session.isValid())
        return;
    m_listener = m_session.addListener([this](void* event) { return handleEvent(event); });
    m_session.addKeyboardListener([this, alive = std::weak_ptr<int>(m_alive)] {
        if (!alive.expired())
            keyboardChanged();
    });
}

DesktopHotKeys::~DesktopHotKeys()
{
    if (!m_session.isValid())
        return;
    m_session.removeListener(m_listener);
    for (const Grab& grab : std::as_const(m_grabs))
        ungrab(grab);
    xcb_flush(m_session.connection());
}

void DesktopHotKeys::installHandler(std::function<void()> onPressed)
{
    m_handler = std::move(onPressed);
}

int DesktopHotKeys::grab(Grab& grab)
{
    const std::optional<quint8> code = m_session.keyCodeForKey(grab.programKeyCode);
    if (!code)
        return unavailableError;
    const ModifierMasks masks = m_session.modifierMasks();
    m_numLock = masks.numLock;
    grab.keyCode = *code;
    grab.modifiers = x11ModifiersForHotKey(grab.carbonModifiers, masks);

    const int failure = m_session.grabKey(grab.keyCode, grab.modifiers, m_numLock, XCB_GRAB_MODE_ASYNC);
    if (failure) {
        // Our grabs of the variants that did succeed go too: the combination is not ours.
        // Ungrabbing a variant another client holds does nothing to that client's grab.
        ungrab(grab);
        xcb_flush(m_session.connection());
        return failure == XCB_ACCESS ? refusedError : failure;
    }
    return 0;
}

int DesktopHotKeys::registerHotKey(int keyCode, quint32 modifiers, quint64& ref)
{
    if (!m_session.isValid())
        return unavailableError;
    Grab entry { keyCode, modifiers, 0, 0 };
    if (const int failure = grab(entry))
        return failure;
    ref = m_nextRef++;
    m_grabs.insert(ref, entry);
    // GNOME's shortcut, once the user had the program add it, follows the chosen keys.
    if (canAddDesktopShortcut() && GnomeShortcut::isListed())
        if (const std::optional<QString> failure = addDesktopShortcut(keyCode, modifiers))
            qWarning("hot key: GNOME's shortcut keeps its old keys: %s", qPrintable(*failure));
    return 0;
}

void DesktopHotKeys::keyboardChanged()
{
    for (Grab& entry : m_grabs) {
        const Grab before = entry;
        const std::optional<quint8> code = m_session.keyCodeForKey(entry.programKeyCode);
        const quint16 modifiers = x11ModifiersForHotKey(entry.carbonModifiers, m_session.modifierMasks());
        // The server announces a new keyboard also when only the sending device changes (the
        // first synthetic key of a client); the keys are then where they were, and releasing
        // the grab even for a moment would let a press through.
        if (code == before.keyCode && modifiers == before.modifiers)
            continue;
        // The new key first, then the old one goes: no moment without the hot key. A
        // combination the new layout cannot give us stays registered without a key until a
        // later layout gives it one.
        if (grab(entry) != 0)
            entry.keyCode = 0;
        if (before.keyCode && (before.keyCode != entry.keyCode || before.modifiers != entry.modifiers))
            ungrab(before);
    }
    xcb_flush(m_session.connection());
}

void DesktopHotKeys::ungrab(const Grab& grab)
{
    if (!grab.keyCode)
        return;
    m_session.ungrabKey(grab.keyCode, grab.modifiers, m_numLock);
}

void DesktopHotKeys::unregisterHotKey(quint64 ref)
{
    auto it = m_grabs.find(ref);
    if (it == m_grabs.end())
        return;
    const Grab grab = it.value();
    m_grabs.erase(it);
    // Another registration of the same combination keeps the grab.
    for (const Grab& other : std::as_const(m_grabs))
        if (other.keyCode == grab.keyCode && other.modifiers == grab.modifiers)
            return;
    if (m_session.isValid()) {
        ungrab(grab);
        xcb_flush(m_session.connection());
    }
}

bool DesktopHotKeys::handleEvent(void* message)
{
    auto* event = static_cast<xcb_generic_event_t*>(message);
    const quint8 type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    auto* key = reinterpret_cast<xcb_key_press_event_t*>(event);
    if (key->event != m_session.root())
        return false;
    const quint16 state = withoutLocks(key->state, m_numLock);
    bool ours = false;
    for (const Grab& grab : std::as_const(m_grabs))
        if (grab.keyCode == key->detail && grab.modifiers == state)
            ours = true;
    if (type == XCB_KEY_RELEASE) {
        if (key->detail == m_heldKey) {
            m_heldKey = 0;
            m_lastReleaseKey = key->detail;
            m_lastReleaseTime = key->time;
        }
        return ours;
    }
    if (!ours)
        return false;
    const bool repeat = key->detail == m_heldKey
                        || (key->detail == m_lastReleaseKey && key->time == m_lastReleaseTime);
    m_heldKey = key->detail;
    if (!repeat && m_handler)
        m_handler();
    // Qt sees the press too: it drops key events of the root window, but takes their time as
    // the user's latest action and stamps the windows it shows with it. Stamped with an older
    // time, the panel would lose the keyboard to the application the user typed in last.
    return false;
}

} // namespace platform

namespace platform {

QString DesktopHotKeys::desktopShortcutAdvice()
{
    return desktopShortcutAdviceFor(MutterKeyInjection::isWaylandSession(), qEnvironmentVariable("XDG_CURRENT_DESKTOP"));
}

QString DesktopHotKeys::desktopShortcutAdviceFor(bool wayland, const QString& desktop)
{
    if (!wayland)
        return {};
    const QString lead = QStringLiteral("Wayland 세션에서는 이 단축키가 다른 앱 창에서 눌리면 ")
        + QString::fromUtf8(brand::displayName) + QStringLiteral("에 오지 않습니다. ");
    if (isDesktop(desktop, QLatin1String("gnome")))
        return lead + QStringLiteral("설정 → 키보드 → 키보드 단축키 → 사용자 지정 단축키에서 명령 "
                                     "sorvel --show-panel 을 원하는 키(예: Shift+Super+V)에 지정하세요.");
    if (isDesktop(desktop, QLatin1String("sway")))
        return lead + QStringLiteral("sway 설정 파일(~/.config/sway/config)에 다음 줄을 넣고 설정을 다시 읽으세요:\n"
                                     "bindsym Mod4+Shift+v exec sorvel --show-panel\n"
                                     "기록 창을 띄워 두려면: for_window [class=\"sorvel\"] floating enable");
    if (isDesktop(desktop, QLatin1String("kde")))
        return lead + QStringLiteral("시스템 설정 → 바로 가기 → 새로 추가 → 명령 또는 스크립트에서 "
                                     "sorvel --show-panel 을 원하는 키에 지정하세요.");
    return lead + QStringLiteral("데스크톱의 단축키 설정에서 명령 sorvel --show-panel 을 원하는 키에 지정하세요.");
}

bool DesktopHotKeys::isDesktop(const QString& currentDesktop, QLatin1String name)
{
    return currentDesktop.toLower().split(u':', Qt::SkipEmptyParts).contains(name);
}

bool DesktopHotKeys::canAddDesktopShortcut()
{
    // Asked once: gsettings is started to see whether GNOME's schema is there.
    if (!m_canAddDesktopShortcut)
        m_canAddDesktopShortcut = MutterKeyInjection::isWaylandSession()
            && isDesktop(qEnvironmentVariable("XDG_CURRENT_DESKTOP"), QLatin1String("gnome"))
            && GnomeShortcut::isAvailable();
    return *m_canAddDesktopShortcut;
}

std::optional<QString> DesktopHotKeys::addDesktopShortcut(int keyCode, quint32 modifiers)
{
    if (!canAddDesktopShortcut())
        return HotKeys::addDesktopShortcut(keyCode, modifiers);
    const std::optional<QString> keys = GnomeShortcut::accelerator(keyCode, modifiers);
    if (!keys)
        return QStringLiteral("no key symbol for key code %1").arg(keyCode);
    return GnomeShortcut::add(QString::fromUtf8(brand::displayName) + QStringLiteral(" 기록 창"),
                              GnomeShortcut::showPanelCommand(), *keys);
}

} // namespace platform
