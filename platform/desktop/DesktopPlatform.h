#pragma once

#include "brand/Brand.h"
#include "platform/Platform.h"

#include <memory>

// The platform the program runs on: Qt, X11 on Qt's own connection, D-Bus, Tesseract. One of
// each desktop service, for the whole run.
//
// Construct it after the QApplication, on the main thread. Without the xcb platform plug-in
// (offscreen, in tests) it still constructs; the X services then answer as a session without
// a display does (no front application, no hot keys, not trusted).
namespace platform {

class X11Session;
class DesktopClock;
class DesktopTimers;
class DesktopDefaults;
class DesktopLog;
class DesktopPaths;
class DesktopPasteboard;
class DesktopWorkspace;
class DesktopAccessibility;
class DesktopKeyEvents;
class DesktopHotKeys;
class DesktopNotifications;
class DesktopLoginItem;
class DesktopDialogs;
class DesktopFileManager;
class TesseractTextRecognition;
class DesktopColorScheme;
class DesktopStatusArea;
class DesktopKeyTranslation;
class DesktopWindowHints;

class DesktopPlatform final : public Platform {
public:
    // displayName is the program's name as the titles of its alerts and the sender of its
    // notifications show it. (Qt's application display name would instead be appended to every
    // window title.)
    explicit DesktopPlatform(const QString& displayName = QString::fromUtf8(brand::name));
    ~DesktopPlatform() override;

    Clock& clock() override;
    Timers& timers() override;
    Defaults& defaults() override;
    Log& log() override;
    Paths& paths() override;
    Pasteboard& pasteboard() override;
    Workspace& workspace() override;
    Accessibility& accessibility() override;
    KeyEvents& keyEvents() override;
    HotKeys& hotKeys() override;
    Notifications& notifications() override;
    LoginItem& loginItem() override;
    Dialogs& dialogs() override;
    FileManager& fileManager() override;
    TextRecognitionEngine& textRecognition() override;
    StatusArea& statusArea() override;
    ColorScheme& colorScheme() override;
    KeyTranslation& keyTranslation() override;
    WindowHints& windowHints() override;

    X11Session& x11() { return *m_x11; }

private:
    // Declaration order is construction order: the X session first, the services that use
    // it after it (and destroyed before it).
    std::unique_ptr<X11Session> m_x11;
    std::unique_ptr<DesktopClock> m_clock;
    std::unique_ptr<DesktopTimers> m_timers;
    std::unique_ptr<DesktopDefaults> m_defaults;
    std::unique_ptr<DesktopLog> m_log;
    std::unique_ptr<DesktopPaths> m_paths;
    std::unique_ptr<Pasteboard> m_pasteboard;
    std::unique_ptr<DesktopWorkspace> m_workspace;
    std::unique_ptr<DesktopAccessibility> m_accessibility;
    std::unique_ptr<DesktopFileManager> m_fileManager;
    std::unique_ptr<DesktopKeyEvents> m_keyEvents;
    std::unique_ptr<HotKeys> m_hotKeys;
    std::unique_ptr<DesktopNotifications> m_notifications;
    std::unique_ptr<DesktopLoginItem> m_loginItem;
    std::unique_ptr<DesktopDialogs> m_dialogs;
    std::unique_ptr<TesseractTextRecognition> m_textRecognition;
    std::unique_ptr<DesktopColorScheme> m_colorScheme;
    std::unique_ptr<DesktopStatusArea> m_statusArea;
    std::unique_ptr<DesktopKeyTranslation> m_keyTranslation;
    std::unique_ptr<DesktopWindowHints> m_windowHints;
};

} // namespace platform
