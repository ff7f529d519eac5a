#pragma once

#include "platform/KeyEvents.h"

class QKeyEvent;

// The key events of the program's own windows in the program's terms (platform/Keys.h): Ctrl
// is Command, Super (Qt's Meta) Control, Alt Option, Shift Shift. Abstract because only the
// desktop knows the key's position, which names the same key on every layout (Ctrl+1 on AZERTY
// types "&"); without it the key comes from Qt's key (platform/QtKeys.h).
namespace platform {

class KeyTranslation {
public:
    virtual ~KeyTranslation() = default;

    // A key outside the program's table gives key code -1.
    virtual KeyEvent keyEventFromQt(const QKeyEvent& event) = 0;
};

} // namespace platform
