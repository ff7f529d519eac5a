/*
 * Turns Qt key events into the program's key codes and modifier bits by way of one constant table.
 * The event translation takes the key code from the caller's position code if there is one, else
 * searches the table for the Qt key, then maps the modifiers bit by bit. Nothing is kept between
 * calls.
 */
#include "QtKeys.h"

#include "Keys.h"

#include <QKeyEvent>

#include <array>

namespace platform::QtKeys {

namespace {

// Pairs one key code with one Qt key; no value occurs twice in either column, so the order of the
// rows does not affect a lookup.
struct Row {
    int keyCode; // platform/Keys.h
    int qtKey;   // Qt::Key
};

// One row a key, as the table is read.
// clang-format off
constexpr std::array<Row, 66> table { {
    { 0, Qt::Key_A },
    { 1, Qt::Key_S },
    { 2, Qt::Key_D },
    { 3, Qt::Key_F },
    { 4, Qt::Key_H },
    { 5, Qt::Key_G },
    { 6, Qt::Key_Z },
    { 7, Qt::Key_X },
    { 8, Qt::Key_C },
    { 9, Qt::Key_V },
    { 11, Qt::Key_B },
    { 12, Qt::Key_Q },
    { 13, Qt::Key_W },
    { 14, Qt::Key_E },
    { 15, Qt::Key_R },
    { 16, Qt::Key_Y },
    { 17, Qt::Key_T },
    { 18, Qt::Key_1 },
    { 19, Qt::Key_2 },
    { 20, Qt::Key_3 },
    { 21, Qt::Key_4 },
    { 22, Qt::Key_6 },
    { 23, Qt::Key_5 },
    { 24, Qt::Key_Equal },
    { 25, Qt::Key_9 },
    { 26, Qt::Key_7 },
    { 27, Qt::Key_Minus },
    { 28, Qt::Key_8 },
    { 29, Qt::Key_0 },
    { 30, Qt::Key_BracketRight },
    { 31, Qt::Key_O },
    { 32, Qt::Key_U },
    { 33, Qt::Key_BracketLeft },
    { 34, Qt::Key_I },
    { 35, Qt::Key_P },
    { 36, Qt::Key_Return },
    { 37, Qt::Key_L },
    { 38, Qt::Key_J },
    { 39, Qt::Key_Apostrophe },
    { 40, Qt::Key_K },
    { 41, Qt::Key_Semicolon },
    { 42, Qt::Key_Backslash },
    { 43, Qt::Key_Comma },
    { 44, Qt::Key_Slash },
    { 45, Qt::Key_N },
    { 46, Qt::Key_M },
    { 47, Qt::Key_Period },
    { 48, Qt::Key_Tab },
    { 49, Qt::Key_Space },
    { 50, Qt::Key_QuoteLeft },
    { 51, Qt::Key_Backspace },
    { 53, Qt::Key_Escape },
    { 76, Qt::Key_Enter },
    { 115, Qt::Key_Home },
    { 116, Qt::Key_PageUp },
    { 117, Qt::Key_Delete },
    { 119, Qt::Key_End },
    { 121, Qt::Key_PageDown },
    { 123, Qt::Key_Left },
    { 124, Qt::Key_Right },
    { 125, Qt::Key_Down },
    { 126, Qt::Key_Up },
    { 122, Qt::Key_F1 },
    { 120, Qt::Key_F2 },
    { 99, Qt::Key_F3 },
    { 118, Qt::Key_F4 },
} };
// clang-format on

} // namespace

std::optional<int> keyCodeFromQtKey(int qtKey)
{
    if (qtKey == Qt::Key_Backtab) // Shift+Tab arrives as its own key
        qtKey = Qt::Key_Tab;
    // Only exact Qt keys match: Key_1 gives 18, while Key_Exclam, which Shift+1 types on a US
    // layout, has no row and gives none.
    for (const Row& row : table)
        if (row.qtKey == qtKey)
            return row.keyCode;
    return std::nullopt;
}

KeyEvent keyEventFromQt(const QKeyEvent& event, std::optional<int> positionCode)
{
    KeyEvent out;
    std::optional<int> code = positionCode;
    // Tests for presence, not for value: a position code of 0 is the A key and must not fall
    // through to the Qt key.
    if (!code)
        code = keyCodeFromQtKey(event.key());
    // -1 rather than 0 marks an unknown key, since 0 would read as A.
    out.keyCode = code.value_or(-1);

    // Ctrl+Shift+V becomes key code 9 with commandFlag | shiftFlag, that is 0x120000. Other Qt
    // modifiers, such as the keypad one, are left out.
    const Qt::KeyboardModifiers modifiers = event.modifiers();
    if (modifiers & Qt::ControlModifier)
        out.flags |= keys::commandFlag;
    if (modifiers & Qt::MetaModifier)
        out.flags |= keys::controlFlag;
    if (modifiers & Qt::AltModifier)
        out.flags |= keys::optionFlag;
    if (modifiers & Qt::ShiftModifier)
        out.flags |= keys::shiftFlag;
    // Any event type other than a release counts as a press.
    out.down = event.type() != QEvent::KeyRelease;
    out.autorepeat = event.isAutoRepeat();
    return out;
}

} // namespace platform::QtKeys
