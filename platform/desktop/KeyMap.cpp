#include "KeyMap.h"

#include "platform/Keys.h"

#include <QKeyEvent>

#include <array>

namespace platform {

namespace {

// X11 key symbols (X11/keysymdef.h values), spelled here so that this file needs no X header.
constexpr quint32 xkReturn = 0xff0d, xkTab = 0xff09, xkBackSpace = 0xff08, xkEscape = 0xff1b;
constexpr quint32 xkHome = 0xff50, xkLeft = 0xff51, xkUp = 0xff52, xkRight = 0xff53, xkDown = 0xff54;
constexpr quint32 xkPrior = 0xff55, xkNext = 0xff56, xkEnd = 0xff57, xkDelete = 0xffff;
constexpr quint32 xkKpEnter = 0xff8d, xkF1 = 0xffbe;

constexpr quint32 latin(char c) { return quint32(c); }

// The Apple keyboard's key codes by key position; the X key codes are the same positions
// under evdev (Linux input code + 8).
constexpr std::array<KeyMapping, 66> table { {
    { 0, latin('a'), 38, Qt::Key_A },
    { 1, latin('s'), 39, Qt::Key_S },
    { 2, latin('d'), 40, Qt::Key_D },
    { 3, latin('f'), 41, Qt::Key_F },
    { 4, latin('h'), 43, Qt::Key_H },
    { 5, latin('g'), 42, Qt::Key_G },
    { 6, latin('z'), 52, Qt::Key_Z },
    { 7, latin('x'), 53, Qt::Key_X },
    { 8, latin('c'), 54, Qt::Key_C },
    { 9, latin('v'), 55, Qt::Key_V },
    { 11, latin('b'), 56, Qt::Key_B },
    { 12, latin('q'), 24, Qt::Key_Q },
    { 13, latin('w'), 25, Qt::Key_W },
    { 14, latin('e'), 26, Qt::Key_E },
    { 15, latin('r'), 27, Qt::Key_R },
    { 16, latin('y'), 29, Qt::Key_Y },
    { 17, latin('t'), 28, Qt::Key_T },
    { 18, latin('1'), 10, Qt::Key_1 },
    { 19, latin('2'), 11, Qt::Key_2 },
    { 20, latin('3'), 12, Qt::Key_3 },
    { 21, latin('4'), 13, Qt::Key_4 },
    { 22, latin('6'), 15, Qt::Key_6 },
    { 23, latin('5'), 14, Qt::Key_5 },
    { 24, latin('='), 21, Qt::Key_Equal },
    { 25, latin('9'), 18, Qt::Key_9 },
    { 26, latin('7'), 16, Qt::Key_7 },
    { 27, latin('-'), 20, Qt::Key_Minus },
    { 28, latin('8'), 17, Qt::Key_8 },
    { 29, latin('0'), 19, Qt::Key_0 },
    { 30, latin(']'), 35, Qt::Key_BracketRight },
    { 31, latin('o'), 32, Qt::Key_O },
    { 32, latin('u'), 30, Qt::Key_U },
    { 33, latin('['), 34, Qt::Key_BracketLeft },
    { 34, latin('i'), 31, Qt::Key_I },
    { 35, latin('p'), 33, Qt::Key_P },
    { 36, xkReturn, 36, Qt::Key_Return },
    { 37, latin('l'), 46, Qt::Key_L },
    { 38, latin('j'), 44, Qt::Key_J },
    { 39, latin('\''), 48, Qt::Key_Apostrophe },
    { 40, latin('k'), 45, Qt::Key_K },
    { 41, latin(';'), 47, Qt::Key_Semicolon },
    { 42, latin('\\'), 51, Qt::Key_Backslash },
    { 43, latin(','), 59, Qt::Key_Comma },
    { 44, latin('/'), 61, Qt::Key_Slash },
    { 45, latin('n'), 57, Qt::Key_N },
    { 46, latin('m'), 58, Qt::Key_M },
    { 47, latin('.'), 60, Qt::Key_Period },
    { 48, xkTab, 23, Qt::Key_Tab },
    { 49, latin(' '), 65, Qt::Key_Space },
    { 50, latin('`'), 49, Qt::Key_QuoteLeft },
    { 51, xkBackSpace, 22, Qt::Key_Backspace },
    { 53, xkEscape, 9, Qt::Key_Escape },
    { 76, xkKpEnter, 104, Qt::Key_Enter },
    { 115, xkHome, 110, Qt::Key_Home },
    { 116, xkPrior, 112, Qt::Key_PageUp },
    { 117, xkDelete, 119, Qt::Key_Delete },
    { 119, xkEnd, 115, Qt::Key_End },
    { 121, xkNext, 117, Qt::Key_PageDown },
    { 123, xkLeft, 113, Qt::Key_Left },
    { 124, xkRight, 114, Qt::Key_Right },
    { 125, xkDown, 116, Qt::Key_Down },
    { 126, xkUp, 111, Qt::Key_Up },
    { 122, xkF1, 67, Qt::Key_F1 },
    { 120, xkF1 + 1, 68, Qt::Key_F2 },
    { 99, xkF1 + 2, 69, Qt::Key_F3 },
    { 118, xkF1 + 3, 70, Qt::Key_F4 },
} };

} // namespace

std::optional<KeyMapping> keyMappingForCode(int keyCode)
{
    for (const KeyMapping& row : table)
        if (row.keyCode == keyCode)
            return row;
    return std::nullopt;
}

std::optional<int> keyCodeFromX11KeyCode(quint32 x11KeyCode)
{
    for (const KeyMapping& row : table)
        if (row.x11KeyCode == x11KeyCode)
            return row.keyCode;
    return std::nullopt;
}

std::optional<int> keyCodeFromQtKey(int qtKey)
{
    if (qtKey == Qt::Key_Backtab) // Shift+Tab arrives as its own key
        qtKey = Qt::Key_Tab;
    for (const KeyMapping& row : table)
        if (row.qtKey == qtKey)
            return row.keyCode;
    return std::nullopt;
}

quint16 x11ModifiersForHotKey(quint32 carbonModifiers, const ModifierMasks& masks)
{
    quint16 state = 0;
    if (carbonModifiers & keys::cmdKey)
        state |= masks.super;
    if (carbonModifiers & keys::controlKey)
        state |= x11mod::control;
    if (carbonModifiers & keys::optionKey)
        state |= masks.alt;
    if (carbonModifiers & keys::shiftKey)
        state |= x11mod::shift;
    return state;
}

quint16 x11ModifiersForEventFlags(quint64 flags, const ModifierMasks& masks)
{
    quint16 state = 0;
    if (flags & keys::commandFlag)
        state |= x11mod::control;
    if (flags & keys::controlFlag)
        state |= masks.super;
    if (flags & keys::optionFlag)
        state |= masks.alt;
    if (flags & keys::shiftFlag)
        state |= x11mod::shift;
    return state;
}

quint64 eventFlagsFromX11Modifiers(quint16 state, const ModifierMasks& masks)
{
    quint64 flags = 0;
    if (state & x11mod::control)
        flags |= keys::commandFlag;
    if (state & masks.super)
        flags |= keys::controlFlag;
    if (state & masks.alt)
        flags |= keys::optionFlag;
    if (state & x11mod::shift)
        flags |= keys::shiftFlag;
    return flags;
}

KeyEvent keyEventFromQt(const QKeyEvent& event)
{
    KeyEvent out;
    std::optional<int> code;
    if (event.nativeScanCode() != 0)
        code = keyCodeFromX11KeyCode(event.nativeScanCode());
    if (!code)
        code = keyCodeFromQtKey(event.key());
    out.keyCode = code.value_or(-1);

    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ControlModifier)
        out.flags |= keys::commandFlag;
    if (modifiers & Qt::MetaModifier)
        out.flags |= keys::controlFlag;
    if (modifiers & Qt::AltModifier)
        out.flags |= keys::optionFlag;
    if (modifiers & Qt::ShiftModifier)
        out.flags |= keys::shiftFlag;
    out.down = event.type() != QEvent::KeyRelease;
    out.autorepeat = event.isAutoRepeat();
    return out;
}

} // namespace platform
