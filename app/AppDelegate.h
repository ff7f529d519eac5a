#pragma once

#include "system/Paster.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

#include <memory>

class ClipboardStore;
class HotKeyManager;
class PanelController;
class PermissionMonitor;
class QMenu;
class QSystemTrayIcon;
class SettingsWindow;

namespace platform {
class Platform;
}

// Runs the start-up sequence and owns what the shell shows: the tray icon with its menu, the
// history panel's controller and the subscription that dims the icon while recording is
// paused. The subsystems it drives are built before it and handed in (AppRoot); it lives as
// long as they do.
//
// Main thread only. Handlers given to the platform hold the delegate through a QPointer and do
// nothing once it is gone.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate(ClipboardStore& store, HotKeyManager& hotKeys, PermissionMonitor& monitor, SettingsWindow& settings,
                platform::Platform& platform, QObject* parent = nullptr);
    ~AppDelegate() override;

    // The start-up sequence; run once the event loop is up.
    void applicationDidFinishLaunching();
    // The program was started again while it runs: show the settings.
    void applicationShouldHandleReopen();

    void menuNeedsUpdate();
    void updateStatusIcon(bool trusted);
    void installMainMenu();

    void openPanel();
    // Opens the panel, or hides it when it shows: the hot key, `sorvel --show-panel` and the
    // bus method.
    void togglePanel();
    void pasteFromMenu(const QUuid& id);
    void pauseRecording(int minutes);
    void resumeRecording();
    void openSettings();
    void toggleLogin();
    void grantAccessibility();
    // Points a login item that would start another copy of the program, or a missing one, at
    // this installed copy, with one log line. Run at every start, before the first-launch
    // registration.
    void repointLoginItem();

    QSystemTrayIcon* statusItem() const { return m_statusItem; }
    QMenu* statusMenu() const { return m_statusMenu.get(); }
    PanelController* panelController() const { return m_panelController; }
    // The event loop has ended: the panel and its QML engine go (see AppRoot::exec).
    void endViews();

private:
    PanelController& ensurePanelController();
    void applyStatusIcon();

    QSystemTrayIcon* m_statusItem { nullptr };
    ClipboardStore& m_store;
    HotKeyManager& m_hotKeys;
    PermissionMonitor& m_monitor;
    SettingsWindow& m_settings;
    // The run's one paster: the panel and the tray menu ask for the permission once between them.
    Paster m_paster;
    PanelController* m_panelController { nullptr };
    QMetaObject::Connection m_pauseObserver;

    platform::Platform& m_platform;
    // A menu without a parent widget, as a tray's context menu is; the tray icon only points at it.
    std::unique_ptr<QMenu> m_statusMenu;
    bool m_trusted { true };
};
