#pragma once

#include "store/ClipboardStore.h"
#include "system/HotKeyManager.h"

#include "platform/Timers.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <optional>

class PermissionMonitor;

namespace platform {
class Platform;
}

// The state behind the settings window: mirrors the preferences and system states the window
// shows and carries out every change made there (writes the preference, tells the subsystem
// concerned, asks before anything is deleted, refreshes what is shown). It draws nothing.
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
    Q_PROPERTY(bool launchAtLogin READ launchAtLogin NOTIFY launchAtLoginChanged)
    Q_PROPERTY(bool finderPaste READ finderPaste NOTIFY finderPasteChanged)
    Q_PROPERTY(int hotKeyIndex READ hotKeyIndex NOTIFY hotKeyChanged)
    Q_PROPERTY(QString hotKeyMessage READ hotKeyMessageText NOTIFY hotKeyMessageChanged)
    Q_PROPERTY(int textPeriodIndex READ textPeriodIndex NOTIFY textPeriodChanged)
    Q_PROPERTY(int imagePeriodIndex READ imagePeriodIndex NOTIFY imagePeriodChanged)
    Q_PROPERTY(QStringList excludedApps READ excludedApps NOTIFY excludedAppsChanged)
    Q_PROPERTY(QStringList excludedAppNames READ excludedAppNames NOTIFY excludedAppsChanged)
    Q_PROPERTY(QString excludedNames READ excludedNames NOTIFY excludedAppsChanged)
    Q_PROPERTY(QString usage READ usage NOTIFY usageChanged)
    Q_PROPERTY(QStringList hotKeyTitles READ hotKeyTitles CONSTANT)
    Q_PROPERTY(QStringList periodLabels READ periodLabels CONSTANT)
    Q_PROPERTY(QString appName READ appName CONSTANT)
    // How to bind the panel's command in the desktop's own shortcut settings, where the hot key
    // does not reach every window; empty elsewhere.
    Q_PROPERTY(QString shortcutAdvice READ shortcutAdvice NOTIFY shortcutAdviceChanged)
    // Whether the program can add that shortcut to the desktop's settings itself (GNOME), and
    // what came of the last try.
    Q_PROPERTY(bool canAddDesktopShortcut READ canAddDesktopShortcut CONSTANT)
    Q_PROPERTY(QString desktopShortcutMessage READ desktopShortcutMessage NOTIFY desktopShortcutMessageChanged)
    Q_PROPERTY(bool frontApplicationKnown READ frontApplicationKnown CONSTANT)

public:
    using Period = ClipboardStore::Period;

    SettingsModel(ClipboardStore& store, PermissionMonitor& monitor, HotKeyManager& hotKeys,
                  platform::Platform& platform, QObject* parent = nullptr);
    ~SettingsModel() override;

    bool trusted() const { return m_trusted; }
    bool launchAtLogin() const { return m_launchAtLogin; }
    bool finderPaste() const { return m_finderPaste; }
    HotKeyPreset hotKey() const { return m_hotKey; }
    const std::optional<QString>& hotKeyMessage() const { return m_hotKeyMessage; }
    Period textPeriod() const { return m_textPeriod; }
    Period imagePeriod() const { return m_imagePeriod; }
    const QStringList& excludedApps() const { return m_excludedApps; }
    const QString& usage() const { return m_usage; }

    // "A, B, C" for up to three applications, "A, B 외 2개" from four on.
    QString excludedNames() const;
    QStringList excludedAppNames() const;

    void refresh();
    void measure();
    void startPolling();
    void stopPolling();
    bool isPolling() const;

    void setHotKey(HotKeyPreset preset);
    void setTextPeriod(Period period);
    void setImagePeriod(Period period);

    // The five period choices in the order the pickers list them, with their labels.
    static QList<Period> periodChoices();
    static QString periodLabel(Period period);

    // The folder the application chooser starts in: the desktop's system applications folder.
    static QString applicationsFolder();

    // The operations the view calls, by the index of a picker's choice where it has one.
    Q_INVOKABLE void chooseHotKey(int index);
    Q_INVOKABLE void chooseTextPeriod(int index);
    Q_INVOKABLE void chooseImagePeriod(int index);
    Q_INVOKABLE void addExcludedApp();
    Q_INVOKABLE void removeExcludedApp(const QString& bundleIdentifier);
    Q_INVOKABLE void setFinderPaste(bool enabled);
    Q_INVOKABLE void clearHistory();
    Q_INVOKABLE void setLaunchAtLogin(bool enabled);
    Q_INVOKABLE void grantAccessibility();
    Q_INVOKABLE void openHistoryFolder();
    // Puts the panel's command on the chosen preset's keys in the desktop's shortcut settings.
    Q_INVOKABLE void addDesktopShortcut();
    const QString& desktopShortcutMessage() const { return m_desktopShortcutMessage; }

signals:
    void trustedChanged();
    void launchAtLoginChanged();
    void finderPasteChanged();
    void hotKeyChanged();
    void hotKeyMessageChanged();
    void textPeriodChanged();
    void imagePeriodChanged();
    void excludedAppsChanged();
    void usageChanged();
    void shortcutAdviceChanged();
    void desktopShortcutMessageChanged();

private:
    int hotKeyIndex() const;
    QString hotKeyMessageText() const { return m_hotKeyMessage.value_or(QString()); }
    QString shortcutAdvice() const;
    bool frontApplicationKnown() const;
    bool canAddDesktopShortcut() const;
    int textPeriodIndex() const { return periodChoices().indexOf(m_textPeriod); }
    int imagePeriodIndex() const { return periodChoices().indexOf(m_imagePeriod); }
    QStringList hotKeyTitles() const;
    QStringList periodLabels() const;
    QString appName() const;

    void setHotKeyMessage(std::optional<QString> message);
    void setExcludedApps(const QStringList& list);
    void setTrusted(bool trusted);
    void setLaunchAtLoginState(bool enabled);
    bool isLoginItemEnabled() const;

    // Whether the user agrees to delete what the proposed pair of periods would delete now;
    // true without asking when that is nothing.
    bool confirmExpiry(Period text, Period image);

    ClipboardStore& m_store;
    PermissionMonitor& m_monitor;
    HotKeyManager& m_hotKeys;
    platform::Platform& m_platform;

    bool m_trusted { false };
    bool m_launchAtLogin { false };
    bool m_finderPaste { true };
    HotKeyPreset m_hotKey { HotKeyPreset::cmdShiftV };
    std::optional<QString> m_hotKeyMessage;
    QString m_desktopShortcutMessage;
    Period m_textPeriod { Period::year };
    Period m_imagePeriod { Period::month };
    QStringList m_excludedApps;
    QString m_usage;
    std::unique_ptr<platform::Timer> m_poll;
};
