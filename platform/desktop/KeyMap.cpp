/*
 * Looks keys up in one constant table, by program key code or by X key code, and translates
 * modifier masks one bit at a time. Hot keys and event flags have separate functions because they
 * map Command and Control differently, and only the event flags have a way back from X. Alt and
 * Super come from the caller's masks, while Shift and Control are fixed bits. Nothing here keeps
 * state, so calls may come in any order.
 */
#include "KeyMap.h"

#include "platform/Keys.h"
#include "platform/QtKeys.h"

#include <QKeyEvent>

#include <array>

namespace platform {

namespace {

// X11 key symbols (X11/keysymdef.h values), spelled here so that this file needs no X header.
constexpr quint32 xkReturn = 0xff0d, xkTab = 0xff09, xkBackSpace = 0xff08, xkEscape = 0xff1b;
constexpr quint32 xkHome = 0xff50, xkLeft = 0xff51, xkUp = 0xff52, xkRight = 0xff53, xkDown = 0xff54;
constexpr quint32 xkPrior = 0xff55, xkNext = 0xff56, xkEnd = 0xff57, xkDelete = 0xffff;
// The function keys' symbols are consecutive, so the table writes F2 as xkF1 + 1 = 0xffbf.
constexpr quint32 xkKpEnter = 0xff8d, xkF1 = 0xffbe;

// Key symbols of printable ASCII characters equal their character codes: 'a' is 0x61.
constexpr quint32 latin(char c) { return quint32(c); }

// The Apple keyboard's key codes by key position; the X key codes are the same positions
// under evdev (Linux input code + 8).
// One row a key, as the table is read.
// clang-format off
constexpr std::array<KeyMapping, 66> table { {
    { 0, latin('a'), 38 },
    { 1, latin('s'), 39 },
    { 2, latin('d'), 40 },
    { 3, latin('f'), 41 },
    { 4, latin('h'), 43 },
    { 5, latin('g'), 42 },
    { 6, latin('z'), 52 },
    { 7, latin('x'), 53 },
    { 8, latin('c'), 54 },
    { 9, latin('v'), 55 },
    { 11, latin('b'), 56 },
    { 12, latin('q'), 24 },
    { 13, latin('w'), 25 },
    { 14, latin('e'), 26 },
    { 15, latin('r'), 27 },
    { 16, latin('y'), 29 },
    { 17, latin('t'), 28 },
    { 18, latin('1'), 10 },
    { 19, latin('2'), 11 },
    { 20, latin('3'), 12 },
    { 21, latin('4'), 13 },
    { 22, latin('6'), 15 },
    { 23, latin('5'), 14 },
    { 24, latin('='), 21 },
    { 25, latin('9'), 18 },
    { 26, latin('7'), 16 },
    { 27, latin('-'), 20 },
    { 28, latin('8'), 17 },
    { 29, latin('0'), 19 },
    { 30, latin(']'), 35 },
    { 31, latin('o'), 32 },
    { 32, latin('u'), 30 },
    { 33, latin('['), 34 },
    { 34, latin('i'), 31 },
    { 35, latin('p'), 33 },
    { 36, xkReturn, 36 },
    { 37, latin('l'), 46 },
    { 38, latin('j'), 44 },
    { 39, latin('\''), 48 },
    { 40, latin('k'), 45 },
    { 41, latin(';'), 47 },
    { 42, latin('\\'), 51 },
    { 43, latin(','), 59 },
    { 44, latin('/'), 61 },
    { 45, latin('n'), 57 },
    { 46, latin('m'), 58 },
    { 47, latin('.'), 60 },
    { 48, xkTab, 23 },
    { 49, latin(' '), 65 },
    { 50, latin('`'), 49 },
    { 51, xkBackSpace, 22 },
    { 53, xkEscape, 9 },
    { 76, xkKpEnter, 104 },
    { 115, xkHome, 110 },
    { 116, xkPrior, 112 },
    { 117, xkDelete, 119 },
    { 119, xkEnd, 115 },
    { 121, xkNext, 117 },
    { 123, xkLeft, 113 },
    { 124, xkRight, 114 },
    { 125, xkDown, 116 },
    { 126, xkUp, 111 },
    { 122, xkF1, 67 },
    { 120, xkF1 + 1, 68 },
    { 99, xkF1 + 2, 69 },
    { 118, xkF1 + 3, 70 },
} };
// clang-format on

} // namespace

// A linear search of the table. Codes it leaves out, such as 10 or 52, give nullopt.
std::optional<KeyMapping> keyMappingForCode(int keyCode)
{
    for (const KeyMapping& row : table)
        if (row.keyCode == keyCode)
            return row;
    return std::nullopt;
}

// The same table read the other way: X key code 38 gives 0. As 0 is a real key code (the A key), a
// miss has to be nullopt and not 0.
std::optional<int> keyCodeFromX11KeyCode(quint32 x11KeyCode)
{
    for (const KeyMapping& row : table)
        if (row.x11KeyCode == x11KeyCode)
            return row.keyCode;
    return std::nullopt;
}

// With the default masks Command + Shift gives mod4 | shift = 64 + 1 = 65. Mask bits other than
// these four are dropped.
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

// Here Command + Shift gives control | shift = 4 + 1 = 5, not the 65 of a hot key, so the two
// functions can't stand in for each other.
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

// The inverse of x11ModifiersForEventFlags() for the same masks: 5 gives Command + Shift, and so
// does 7, where Caps Lock is on as well.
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
    // Stays empty when the event has no scan code or its key is not in the table; QtKeys then has
    // only the Qt event to go by.
    std::optional<int> position;
    if (event.nativeScanCode() != 0)
        position = keyCodeFromX11KeyCode(event.nativeScanCode());
    return QtKeys::keyEventFromQt(event, position);
}

} // namespace platform
