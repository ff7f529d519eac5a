#pragma once

#include "platform/KeyTranslation.h"

// Key events of the program's windows on X11: the key code from the event's X key code (the
// key's position, KeyMap) when it carries one, else from Qt's key. Stateless.
namespace platform {

class DesktopKeyTranslation final : public KeyTranslation {
public:
    KeyEvent keyEventFromQt(const QKeyEvent& event) override;
};

} // namespace platform
