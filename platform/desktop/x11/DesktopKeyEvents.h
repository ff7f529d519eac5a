#pragma once

#include "platform/KeyEvents.h"
#include "platform/desktop/KeyMap.h"
#include "platform/desktop/gnome/MutterKeyInjection.h"

#include <QMap>

#include <memory>

// Synthetic keys through XTest and the file manager's paste filter as a key grab.
//
// Posting: a key event of the program (key code, event flags) becomes the X key code that types
// the same key symbol in the current layout (so the paste is Ctrl+V on Dvorak, AZERTY or a
// Korean layout alike) with its modifiers pressed around it: Command = Ctrl, Control = Super,
// Option = Alt. The paste shortcut (V with Command alone) becomes what the front application
// pastes with (DesktopWorkspace::pasteKeys): Ctrl+Shift+V in terminal emulators, Shift+Insert
// in xterm and rxvt, which paste the primary selection, so the clipboard's text is offered as
// the primary selection first. Modifiers the user still holds that the event does not name
// are released around it and pressed again after it (its key-up), so the application
// receives exactly the posted combination.
//
// In a Wayland session XTest reaches only XWayland's windows; there the keys go through a virtual
// keyboard of the program's own where the compositor offers one (wlroots: sway, Hyprland …) or
// mutter's RemoteDesktop service when it answers (GNOME), to Wayland and X windows alike, and
// through XTest otherwise. The virtual keyboard has a state of its own: modifiers the user holds
// on the real keyboard do not join its keys, so the application receives exactly the posted
// combination, as with XTest. With neither, a key meant for a Wayland window (no X window is
// active) is not posted at all: post answers false, so that the user is told to paste by hand.
//
// The filter: no X client can watch every key press of the session, but the filter only ever
// acts on the paste combination in the file manager. So, while a filter is installed and the
// file manager is the front application, Ctrl+V (with Caps Lock and Num Lock variants) is
// grabbed in synchronous mode; each press goes to the handler and is then either replayed to
// the focused window, as if nothing had been in the way, or dropped. The grab follows the active
// window and the keyboard layout. Other keys and other applications are never touched.
//
// Main thread only.
namespace platform {

class X11Session;
class DesktopWorkspace;
class FileManager;

class DesktopKeyEvents final : public KeyEvents {
public:
    DesktopKeyEvents(X11Session& session, DesktopWorkspace& workspace, FileManager& fileManager);
    ~DesktopKeyEvents() override;

    bool post(const KeyEvent& event) override;

    bool installTap(std::function<bool(TapEventType, const KeyEvent&)> handler) override;
    bool hasTap() const override { return bool(m_tap); }
    void enableTap() override;
    void removeTap() override;

    // Whether the paste combination is grabbed right now (the file manager is in front).
    bool isGrabbing() const { return m_grabbed.has_value(); }
    // Told the file manager's process id each time the grab is evaluated while a filter is
    // installed (0 when another application is in front), so that what the handler will ask
    // about it can be followed before its key arrives.
    void setFileManagerInFrontListener(std::function<void(qint64 processId)> listener)
    {
        m_fileManagerInFront = std::move(listener);
    }

private:
    struct Grab {
        quint8 keyCode;
        quint16 modifiers;
        ModifierMasks masks;
    };
    bool handleEvent(void* event);
    void evaluate();
    void setGrab(bool on);
    bool sendKey(quint8 keyCode, KeyAction action);
    void offerClipboardAsPrimary();
    // The paste shortcut as the front application takes it: the event's flags and, when it
    // pastes with another key, that key's X key symbol.
    quint64 pasteFlags(const KeyEvent& event, std::optional<quint32>* keysym);
    bool postThroughMutter(const KeyEvent& event);
    // The way keys reach Wayland windows: a virtual keyboard where the compositor offers one
    // (wlroots), else mutter's RemoteDesktop.
    KeyInjection& injection();

    X11Session& m_session;
    DesktopWorkspace& m_workspace;
    FileManager& m_fileManager;
    bool m_hasXTest { false };
    int m_listener { 0 };
    std::shared_ptr<int> m_alive { std::make_shared<int>(0) };

    std::function<bool(TapEventType, const KeyEvent&)> m_tap;
    std::function<void(qint64)> m_fileManagerInFront;
    bool m_enabled { false };
    std::optional<Grab> m_grabbed;
    quint8 m_heldKey { 0 };

    // What a posted key-down did around its key, for its key-up to undo: the key it went out
    // as (Insert for a paste into xterm), the modifier keys it pressed and those the user held
    // that it released.
    struct PostedKey {
        quint8 x11KeyCode { 0 };
        QList<quint8> pressed;
        QList<quint8> released;
    };
    QMap<int, PostedKey> m_posted;

    // The same for a key-down typed through mutter, by key symbols; its key-up ends the session.
    struct MutterKey {
        quint32 keysym { 0 };
        QList<quint32> pressed;
    };
    MutterKeyInjection m_mutter;
    std::unique_ptr<KeyInjection> m_virtualKeyboard;
    bool m_virtualKeyboardTried { false };
    QMap<int, MutterKey> m_mutterPosted;
};

} // namespace platform
