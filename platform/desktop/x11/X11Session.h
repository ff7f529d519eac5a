#pragma once

#include "platform/desktop/KeyMap.h"

#include <QAbstractNativeEventFilter>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

struct xcb_connection_t;


// Qt's own X connection as the desktop services share it: the root window, atoms, window
// properties, the keyboard's current key map and one native event filter through which every
// service sees the X events it asked for.
//
// Works on the connection Qt's xcb plug-in opened (QNativeInterface::QX11Application); with
// another platform plug-in (offscreen in unit tests) isValid() is false and every query answers
// none. Main thread only: Qt delivers native events there.
namespace platform {

class X11Session final : public QAbstractNativeEventFilter {
public:
    // Answers true when it consumed the event, so that Qt does not handle it as well.
    using Listener = std::function<bool(void* xcbEvent)>; // an xcb_generic_event_t

    X11Session();
    ~X11Session() override;
    X11Session(const X11Session&) = delete;
    X11Session& operator=(const X11Session&) = delete;

    // Whether an X server accepts a connection at the display name (empty: none is named).
    // Asked before Qt starts: its xcb platform ends the process where it finds none.
    static bool canConnect(const QByteArray& display);

    bool isValid() const { return m_connection != nullptr; }
    xcb_connection_t* connection() const { return m_connection; }
    quint32 root() const { return m_root; }

    quint32 atom(const char* name);

    // Window properties; none when the window or the property is missing.
    std::optional<quint32> cardinalProperty(quint32 window, quint32 property);
    std::optional<quint32> windowProperty(quint32 window, quint32 property);
    QList<quint32> windowListProperty(quint32 window, quint32 property);
    std::optional<QByteArray> rawProperty(quint32 window, quint32 property, quint32 type = 0);

    // Adds event-mask bits to this client's selection on a window, keeping those Qt asked for.
    void addEventMask(quint32 window, quint32 mask);

    // The first event number of an extension (XFixes, …); none when the server lacks it.
    std::optional<quint8> extensionFirstEvent(const char* name);
    // The major opcode of an extension, which its generic events carry (XInput 2); none when
    // the server lacks it.
    std::optional<quint8> extensionOpcode(const char* name);
    bool hasExtension(const char* name);

    // The server time of the latest key or button press or release that reached this program:
    // in its windows, through its key grabs, or as the raw presses it watches. Window managers
    // weigh a window's claim to the keyboard by this time, so a window shown or activated for
    // the user carries it. 0 before any such event.
    quint32 userTime() const { return m_userTime; }

    // Passive grabs of a key with modifiers on the root window, in every combination of Caps Lock
    // and Num Lock, so that the grab holds whichever of them is on. grabKey answers 0, or the
    // first X error code when a variant could not be grabbed (the other variants stay grabbed).
    int grabKey(quint8 keyCode, quint16 modifiers, quint16 numLock, quint8 keyboardMode);
    void ungrabKey(quint8 keyCode, quint16 modifiers, quint16 numLock);

    // The key code that types this key symbol in the current key map: the plain level of the
    // first group first, then any other level or group; none when the layout has no such key.
    std::optional<quint8> keyCodeForKeysym(quint32 keysym);
    // The key code of a program key (platform/Keys.h) in the current layout, falling back to
    // the key's US position when the layout cannot type its symbol (a Cyrillic-only layout).
    std::optional<quint8> keyCodeForKey(int keyCode);
    ModifierMasks modifierMasks();

    // A key that is down now and sets a modifier bit (Shift, Control, Mod1 … Mod5).
    struct HeldModifier {
        quint8 keyCode;
        quint16 modifier; // its bit, x11mod::…
    };
    // The modifier keys down on the keyboard now. Lock keys (Caps Lock, Num Lock, …) are left
    // out: they change their lock on a press, so they are never released and pressed again.
    QList<HeldModifier> heldModifierKeys();

    // Listeners run in the order added; the first that consumes an event ends the round.
    int addListener(Listener listener);
    void removeListener(int id);

    // Called (once per change, on the next turn of the loop) when the keyboard's layout or key
    // map changed, e.g. by setxkbmap: key codes found by key symbol may have moved.
    void addKeyboardListener(std::function<void()> listener);

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    void keyboardChanged();
    void noteUserTime(const void* xcbEvent);
    std::optional<quint32> firstWord(quint32 window, quint32 property, quint32 type);


    xcb_connection_t* m_connection { nullptr };
    quint32 m_root { 0 };
    QHash<QByteArray, quint32> m_atoms;
    QList<std::pair<int, Listener>> m_listeners;
    int m_nextListener { 1 };
    std::optional<quint8> m_xkbFirstEvent;
    std::optional<quint8> m_xinputOpcode;
    quint32 m_userTime { 0 };
    QList<std::function<void()>> m_keyboardListeners;
    bool m_keyboardChangePending { false };
    std::shared_ptr<int> m_alive { std::make_shared<int>(0) }; // for callbacks that outlive us
};

} // namespace platform
