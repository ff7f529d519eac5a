#pragma once

#include "platform/KeyEvents.h"

#include <QList>
#include <QtGlobal>

#include <optional>

class QKeyEvent;

// The one place where the program's key codes and modifier bits (platform/Keys.h, the codes
// of the Apple keyboard) meet X11 (Qt's key names: platform/QtKeys.h). Pure translation: no X
// connection, no state.
//
// Two modifier conventions, because Linux desktops use both:
// - global hot keys (Carbon masks): Command = Super, Control = Ctrl, Option = Alt;
// - keys inside the program, the synthetic paste, the file-manager paste (event flags):
//   Command = Ctrl, Control = Super, Option = Alt.
// Shift is Shift in both.
namespace platform {

// X11 modifier bits, in the X protocol's order (ShiftMask … Mod5Mask).
namespace x11mod {
inline constexpr quint16 shift = 1u << 0;
inline constexpr quint16 lock = 1u << 1;
inline constexpr quint16 control = 1u << 2;
inline constexpr quint16 mod1 = 1u << 3;
inline constexpr quint16 mod2 = 1u << 4;
inline constexpr quint16 mod3 = 1u << 5;
inline constexpr quint16 mod4 = 1u << 6;
inline constexpr quint16 mod5 = 1u << 7;
} // namespace x11mod

// Where the keyboard's modifier map puts Alt, Super and Num Lock; the defaults are those of
// every common layout, a running session reads the real ones from the server.
struct ModifierMasks {
    quint16 alt { x11mod::mod1 };
    quint16 super { x11mod::mod4 };
    quint16 numLock { x11mod::mod2 };
};

// The lock modifiers in every combination, for grabs that must hold whichever lock is on.
inline QList<quint16> lockVariants(quint16 numLock)
{
    return { 0, x11mod::lock, numLock, quint16(x11mod::lock | numLock) };
}

// The modifiers of a key event without Caps Lock and Num Lock, as grabs are compared.
inline quint16 withoutLocks(quint16 state, quint16 numLock)
{
    return state & quint16(~(x11mod::lock | numLock)) & 0xff;
}

// One row of the key table: a key of the program, the key symbol it types on a US layout, and
// the X key code of that key position under the evdev key codes of every current X server.
struct KeyMapping {
    int keyCode;       // platform/Keys.h
    quint32 keysym;    // X11 key symbol (lower-case letters)
    quint8 x11KeyCode; // evdev + 8
};

// The row of a program key code, or none for a code outside the table.
std::optional<KeyMapping> keyMappingForCode(int keyCode);
// The program key code of the key at an X key code position, or none.
std::optional<int> keyCodeFromX11KeyCode(quint32 x11KeyCode);

// Carbon hot-key mask → X modifiers (Command = Super).
quint16 x11ModifiersForHotKey(quint32 carbonModifiers, const ModifierMasks& masks = {});
// Event flags → X modifiers (Command = Ctrl).
quint16 x11ModifiersForEventFlags(quint64 flags, const ModifierMasks& masks = {});
// X modifiers → event flags (Ctrl = Command); lock bits and unknown bits are ignored.
quint64 eventFlagsFromX11Modifiers(quint16 state, const ModifierMasks& masks = {});

// A Qt key event in the program's terms (QtKeys): the key code from the X key code when the
// event carries one, else from the Qt key. A key outside the table gives key code -1.
KeyEvent keyEventFromQt(const QKeyEvent& event);

} // namespace platform
