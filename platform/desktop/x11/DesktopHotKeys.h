#pragma once

#include "platform/HotKeys.h"

#include <QMap>

#include <memory>

// System-wide hot keys as passive key grabs on the root window. A combination is grabbed four
// times, with and without Caps Lock and Num Lock, so it works whatever those locks say. A grab
// another client holds fails with BadAccess, read from the checked request: that is the
// refusal, never an X error. Presses reach the handler on the main thread, through the native
// event filter, once per press (auto-repeat is not a new press).
//
// The key code is found by key symbol in the current layout, and found again when the layout
// changes (setxkbmap), so ⇧⌘V stays on the key that types V.
namespace platform {

class X11Session;

class DesktopHotKeys final : public HotKeys {
public:
    // The answer of a refused registration: X's BadAccess.
    static constexpr int refusedError = 10;
    // No X display: nothing can be grabbed.
    static constexpr int unavailableError = -1;

    explicit DesktopHotKeys(X11Session& session);
    ~DesktopHotKeys() override;

    void installHandler(std::function<void()> onPressed) override;
    int registerHotKey(int keyCode, quint32 modifiers, quint64& ref) override;
    void unregisterHotKey(quint64 ref) override;
    // In a Wayland session X grabs see only XWayland's windows: the desktop's own shortcut
    // settings have to run `sorvel --show-panel`.
    QString desktopShortcutAdvice() override;
    // The advice for a session (wayland or not) of a desktop as XDG_CURRENT_DESKTOP names it.
    static QString desktopShortcutAdviceFor(bool wayland, const QString& desktop);
    // Under GNOME in a Wayland session, through its custom shortcuts (GnomeShortcut); once
    // added, the shortcut follows every later registration.
    bool canAddDesktopShortcut() override;
    std::optional<QString> addDesktopShortcut(int keyCode, quint32 modifiers) override;
    // Whether XDG_CURRENT_DESKTOP (a colon-separated list, "ubuntu:GNOME") names this desktop.
    static bool isDesktop(const QString& currentDesktop, QLatin1String name);

private:
    struct Grab {
        int programKeyCode;
        quint32 carbonModifiers;
        quint8 keyCode;
        quint16 modifiers;
    };
    bool handleEvent(void* event);
    // Grabs every lock variant; 0, or the X error of the first variant that failed (our
    // variants are then released again).
    int grab(Grab& grab);
    void ungrab(const Grab& grab);
    void keyboardChanged();

    X11Session& m_session;
    std::function<void()> m_handler;
    QMap<quint64, Grab> m_grabs;
    quint64 m_nextRef { 1 };
    int m_listener { 0 };
    std::shared_ptr<int> m_alive { std::make_shared<int>(0) };
    quint16 m_numLock { 0x10 };
    // Auto-repeat: the key code held down, and the time of the last release (a repeat without
    // detectable auto-repeat is a release and a press at the same time).
    quint8 m_heldKey { 0 };
    quint32 m_lastReleaseTime { 0 };
    quint8 m_lastReleaseKey { 0 };
    std::optional<bool> m_canAddDesktopShortcut;
};

} // namespace platform
