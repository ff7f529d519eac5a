#pragma once

#include <memory>

class AppDelegate;
class ClipboardStore;
class FinderImagePaster;
class HotKeyManager;
class PanelBusService;
class PermissionMonitor;
class SettingsWindow;
class SingleInstance;

namespace platform {
class Platform;
}

// The one place that builds the program's long-lived objects and hands each its collaborators;
// no library below reaches for another one's instance. Built on the desktop platform by the
// entry point and on the memory platform by the start-up tests.
//
// Construction order, which is also the order of the members (they go in reverse):
//   1. a copy of the older program that still runs is asked to quit, before its history is read;
//   2. the store, which opens and loads the history;
//   3. the file-manager image paste, the permission monitor (it switches the paste on and off),
//      the hot-key manager, the settings window on all of these;
//   4. the delegate, which runs the start-up sequence at launch(), and the bus service.
// Nothing records, grabs a key or shows anything before launch().
//
// Main thread only.
class AppRoot {
public:
    // What the start asks for beyond the usual.
    struct Launch {
        // Opens the panel once everything is up (`sorvel --show-panel` with no copy running).
        bool showPanel { false };
        // Takes the program's name on the session bus for the ShowPanel method.
        bool publishOnBus { true };
    };

    explicit AppRoot(platform::Platform& platform);
    ~AppRoot();
    AppRoot(const AppRoot&) = delete;
    AppRoot& operator=(const AppRoot&) = delete;

    // Later starts of the program reach this copy through the instance: a reopen shows the
    // settings, --show-panel opens or closes the panel.
    void answer(SingleInstance& instance);

    // The start-up sequence; run once the event loop is up. The tray icon shows only after the
    // history has been loaded and the pending work of the last run picked up.
    void launch(const Launch& launch);

    // Runs the event loop until the program quits, then closes the history and ends the
    // windows and their QML engines. The exit status.
    int exec();

    ClipboardStore& store() { return *m_store; }
    FinderImagePaster& finderImagePaster() { return *m_finderImagePaster; }
    PermissionMonitor& permissionMonitor() { return *m_monitor; }
    HotKeyManager& hotKeys() { return *m_hotKeys; }
    SettingsWindow& settings() { return *m_settings; }
    AppDelegate& delegate() { return *m_delegate; }
    PanelBusService& bus() { return *m_bus; }

private:
    std::unique_ptr<ClipboardStore> m_store;
    std::unique_ptr<FinderImagePaster> m_finderImagePaster;
    std::unique_ptr<PermissionMonitor> m_monitor;
    std::unique_ptr<HotKeyManager> m_hotKeys;
    std::unique_ptr<SettingsWindow> m_settings;
    std::unique_ptr<AppDelegate> m_delegate;
    std::unique_ptr<PanelBusService> m_bus;
};
