/*
 * Forwards to the namespace's free function; the qualifier prevents endless self-recursion.
 */
#include "DesktopKeyTranslation.h"

#include "platform/desktop/KeyMap.h"

namespace platform {

KeyEvent DesktopKeyTranslation::keyEventFromQt(const QKeyEvent& event)
{
    return platform::keyEventFromQt(event);
}

} // namespace platform
