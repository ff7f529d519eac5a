#pragma once

#include "platform/KeyEvents.h"

#include <QtGlobal>

#include <optional>

class QKeyEvent;

// Qt's names of keys and modifiers in the program's terms (platform/Keys.h), as every platform
// reads the key events of its own windows: Ctrl → Command, Meta (Super) → Control, Alt →
// Option, Shift → Shift. Knows nothing of key positions or of any window system. Stateless.
namespace platform::QtKeys {

// The program key code of a Qt key, or none.
std::optional<int> keyCodeFromQtKey(int qtKey);
// A Qt key event in the program's terms. positionCode, where the platform knows the key's
// position, decides the key code; else the Qt key does. A key outside the table gives -1.
KeyEvent keyEventFromQt(const QKeyEvent& event, std::optional<int> positionCode = std::nullopt);

} // namespace platform::QtKeys
