#pragma once

#include <QtGlobal>

// Keys as the program's logic names them: the hardware key codes of the Apple keyboard, the
// modifier bits of key events and the modifier masks of global hot keys. The desktop
// implementation translates them to and from its own key symbols and modifiers in one place.
namespace platform::keys {

// Virtual key codes.
inline constexpr int ansiA = 0;
inline constexpr int ansiQ = 12;
inline constexpr int ansiW = 13;
inline constexpr int ansiP = 35;
inline constexpr int ansiV = 9;
inline constexpr int ansi1 = 18;
inline constexpr int ansi2 = 19;
inline constexpr int ansi3 = 20;
inline constexpr int ansi4 = 21;
inline constexpr int ansi5 = 23;
inline constexpr int ansi6 = 22;
inline constexpr int ansi7 = 26;
inline constexpr int ansi8 = 28;
inline constexpr int ansi9 = 25;
inline constexpr int ansiGrave = 50;
inline constexpr int returnKey = 36;
inline constexpr int keypadEnter = 76;
inline constexpr int tab = 48;
inline constexpr int deleteKey = 51; // backspace
inline constexpr int escape = 53;
inline constexpr int pageUp = 116;
inline constexpr int pageDown = 121;
inline constexpr int leftArrow = 123;
inline constexpr int rightArrow = 124;
inline constexpr int downArrow = 125;
inline constexpr int upArrow = 126;

// Modifier bits of a key event's flags.
inline constexpr quint64 shiftFlag = 1u << 17;
inline constexpr quint64 controlFlag = 1u << 18;
inline constexpr quint64 optionFlag = 1u << 19;
inline constexpr quint64 commandFlag = 1u << 20;
inline constexpr quint64 modifierFlagsMask = shiftFlag | controlFlag | optionFlag | commandFlag;

// Modifier masks of global hot keys.
inline constexpr quint32 cmdKey = 0x0100;
inline constexpr quint32 shiftKey = 0x0200;
inline constexpr quint32 optionKey = 0x0800;
inline constexpr quint32 controlKey = 0x1000;

} // namespace platform::keys
