#pragma once

#include "Accessibility.h"
#include "Clock.h"
#include "ColorScheme.h"
#include "Defaults.h"
#include "Dialogs.h"
#include "FileManager.h"
#include "HotKeys.h"
#include "KeyEvents.h"
#include "KeyTranslation.h"
#include "Log.h"
#include "LoginItem.h"
#include "Notifications.h"
#include "Pasteboard.h"
#include "Paths.h"
#include "StatusArea.h"
#include "TextRecognition.h"
#include "Timers.h"
#include "WindowHints.h"
#include "Workspace.h"

// Every operating-system service the program reaches, in one aggregate handed to the objects
// that need them. Two implementations exist: the desktop one (X11, D-Bus, Tesseract) that the
// program runs on, and the in-process memory one that tests run on.
namespace platform {

class Platform {
public:
    virtual ~Platform() = default;

    virtual Clock& clock() = 0;
    virtual Timers& timers() = 0;
    virtual Defaults& defaults() = 0;
    virtual Log& log() = 0;
    virtual Paths& paths() = 0;
    virtual Pasteboard& pasteboard() = 0;
    virtual Workspace& workspace() = 0;
    virtual Accessibility& accessibility() = 0;
    virtual KeyEvents& keyEvents() = 0;
    virtual HotKeys& hotKeys() = 0;
    virtual Notifications& notifications() = 0;
    virtual LoginItem& loginItem() = 0;
    virtual Dialogs& dialogs() = 0;
    virtual FileManager& fileManager() = 0;
    virtual TextRecognitionEngine& textRecognition() = 0;
    // A platform without a tray of its own answers "a tray is there, and it tells no colour".
    virtual StatusArea& statusArea();
    // A platform that knows no desktop scheme tells none (the views are then light).
    virtual ColorScheme& colorScheme();
    // A platform that knows no key positions and no window manager answers with Qt's keys, sets
    // no hints, takes a compositor to run and publishes no struts.
    virtual KeyTranslation& keyTranslation();
    virtual WindowHints& windowHints();
};

} // namespace platform
