#pragma once

#include "system/Paster.h"

#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QUuid>

class ClipboardStore;
class PanelController;
class QMenu;
class QSystemTrayIcon;

namespace platform {
class Platform;
}

// Wires the subsystems together at launch and owns what the shell shows: the tray icon with
// its menu, the history panel's controller and the subscription that dims the icon while
// recording is paused. Lives for the whole run; nothing is torn down before the process ends.
//
// Main thread only. Handlers given to the hot-key manager, the permission monitor and the
// store hold the delegate through a QPointer and do nothing once it is gone.
class AppDelegate : public QObject {
    Q_OBJECT

public:
    AppDelegate(ClipboardStore& store, platform::Platform& platform, QObject* parent = nullptr);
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
    QMenu* statusMenu() const { return m_statusMenu; }
    PanelController* panelController() const { return m_panelController; }

private:
    PanelController& ensurePanelController();
    void applyStatusIcon();

    QSystemTrayIcon* m_statusItem { nullptr };
    ClipboardStore& m_store;
    // The run's one paster: the panel and the tray menu ask for the permission once between them.
    Paster m_paster;
    PanelController* m_panelController { nullptr };
    QMetaObject::Connection m_pauseObserver;

    platform::Platform& m_platform;
    QMenu* m_statusMenu { nullptr };
    bool m_trusted { true };
};
