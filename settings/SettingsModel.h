#pragma once

#include "settings/ConvenienceSettings.h"
#include "settings/ExcludedAppsModel.h"
#include "settings/RetentionSettings.h"
#include "settings/ShortcutSettings.h"
#include "settings/StorageSettings.h"

#include "platform/Timers.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

class ClipboardStore;
class HotKeyManager;
class PermissionMonitor;

namespace platform {
class Platform;
}

// The state behind the settings window, one object per concern: the hot key, the retention
// periods, the excluded applications, the conveniences and the saved history. Each mirrors the
// preferences and system states the window shows and carries out every change made there
// (writes the preference, tells the subsystem concerned, asks before anything is deleted,
// refreshes what is shown). This object holds them, the accessibility trust behind the
// permission banner, and the polling that keeps trust and the login item current while the
// window is open. Nothing here draws.
//
// The view reads the properties and hands the user's choices to the operations; a switch or a
// picker then shows whatever the model holds, so a refused change springs back by itself.
//
// Main thread only; the dialogs it opens are modal.
class SettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The settings page is handed the program's one settings model.")
    Q_PROPERTY(bool trusted READ trusted NOTIFY trustedChanged)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    Q_PROPERTY(ShortcutSettings* shortcut READ shortcutSection CONSTANT)
    Q_PROPERTY(RetentionSettings* retention READ retentionSection CONSTANT)
    Q_PROPERTY(ExcludedAppsModel* excludedApps READ excludedAppsSection CONSTANT)
    Q_PROPERTY(ConvenienceSettings* convenience READ convenienceSection CONSTANT)
    Q_PROPERTY(StorageSettings* storage READ storageSection CONSTANT)

public:
    SettingsModel(ClipboardStore& store, PermissionMonitor& monitor, HotKeyManager& hotKeys,
                  platform::Platform& platform, QObject* parent = nullptr);
    ~SettingsModel() override;

    bool trusted() const { return m_trusted; }

    ShortcutSettings& shortcut() { return m_shortcut; }
    RetentionSettings& retention() { return m_retention; }
    ExcludedAppsModel& excludedApps() { return m_excludedApps; }
    ConvenienceSettings& convenience() { return m_convenience; }
    StorageSettings& storage() { return m_storage; }

    // Asks for trust and the login item's state again.
    void refresh();
    // While the window is open: everything read afresh now, trust and the login item again
    // every 1.5 s until stopPolling(), which also drops the hot-key message.
    void startPolling();
    void stopPolling();
    bool isPolling() const;

    Q_INVOKABLE void grantAccessibility();

signals:
    void trustedChanged();

private:
    QString appName() const;
    void setTrusted(bool trusted);
    ShortcutSettings* shortcutSection() { return &m_shortcut; }
    RetentionSettings* retentionSection() { return &m_retention; }
    ExcludedAppsModel* excludedAppsSection() { return &m_excludedApps; }
    ConvenienceSettings* convenienceSection() { return &m_convenience; }
    StorageSettings* storageSection() { return &m_storage; }

    PermissionMonitor& m_monitor;
    platform::Platform& m_platform;
    ShortcutSettings m_shortcut;
    RetentionSettings m_retention;
    ExcludedAppsModel m_excludedApps;
    ConvenienceSettings m_convenience;
    StorageSettings m_storage;
    bool m_trusted { false };
    std::unique_ptr<platform::Timer> m_poll;
};
