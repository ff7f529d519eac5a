#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <optional>

// System-wide hot keys. A combination another application holds is refused.
namespace platform {

class HotKeys {
public:
    virtual ~HotKeys() = default;
    // The handler of every press of a registered hot key; it may run inside event dispatch.
    virtual void installHandler(std::function<void()> onPressed) = 0;
    // Registers keyCode (platform/Keys.h) with a hot-key modifier mask. Returns 0 on success
    // and stores a reference in ref; any other value is the refusal.
    virtual int registerHotKey(int keyCode, quint32 modifiers, quint64& ref) = 0;
    virtual void unregisterHotKey(quint64 ref) = 0;
    // Where a registered hot key does not reach every window of the session, how the user binds
    // the panel's command in the desktop's own shortcut settings instead; empty elsewhere.
    virtual QString desktopShortcutAdvice() { return {}; }
    // Called on the main thread whenever desktopShortcutAdvice() may have changed (a desktop
    // that binds the hot key itself answers a registration later).
    virtual void setAdviceChangedHandler(std::function<void()> handler) { (void)handler; }
    // Whether the program can put the panel's command into the desktop's own shortcut settings
    // itself (GNOME's custom shortcuts in a Wayland session).
    virtual bool canAddDesktopShortcut() { return false; }
    // Puts the panel's command on keyCode with the hot-key modifiers in the desktop's shortcut
    // settings; none on success, else what failed (for the log).
    virtual std::optional<QString> addDesktopShortcut(int keyCode, quint32 modifiers)
    {
        (void)keyCode;
        (void)modifiers;
        return QStringLiteral("this desktop's shortcut settings cannot be changed from here");
    }
};

} // namespace platform
