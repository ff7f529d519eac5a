#pragma once

#include "platform/ColorScheme.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusServiceWatcher>
#include <QFileSystemWatcher>
#include <QObject>
#include <QString>

namespace platform {

// The desktop's colour scheme, from the first source that tells:
//  1. the freedesktop "color-scheme" setting over the settings portal (GNOME 42 and later,
//     KDE 5.24 and later; 1 prefers dark, 2 prefers light, 0 tells nothing);
//  2. the GTK theme: GTK_THEME, else gtk-application-prefer-dark-theme or a gtk-theme-name
//     ending in "-dark" in the user's GTK 4 or GTK 3 settings.ini;
//  3. KDE's kdeglobals: the window background of its colour scheme, dark below mid-grey.
// Follows the portal's SettingChanged signal and changes of those files while running. The
// portal is never started for the question: it is asked while it runs, and when it appears.
// Main thread only.
class DesktopColorScheme final : public QObject, public ColorScheme {
    Q_OBJECT
public:
    // configHome: the user's configuration folder (XDG_CONFIG_HOME).
    DesktopColorScheme(QDBusConnection bus, QString configHome);

    std::optional<Scheme> preferred() override;
    void setChangeHandler(std::function<void()> handler) override;

    static std::optional<Scheme> fromPortal(uint value);
    // A GTK theme name ("Adwaita-dark", "Arc-Dark:dark" as GTK_THEME gives it) or a settings.ini.
    static std::optional<Scheme> fromGtkTheme(const QString& name);
    static std::optional<Scheme> fromGtkSettings(const QByteArray& ini);
    static std::optional<Scheme> fromKdeGlobals(const QByteArray& ini);

public slots:
    // The portal's SettingChanged signal (D-Bus delivers signals only to public slots).
    void settingChanged(const QDBusMessage& signal);

private:
    void readPortal();
    void readFiles();
    std::optional<Scheme> schemeOfFiles() const;
    void watch();
    void update(std::optional<uint> portal, std::optional<Scheme> files);

    QDBusConnection m_bus;
    QString m_configHome;
    QFileSystemWatcher m_watcher;
    QDBusServiceWatcher m_portalWatcher;
    std::optional<uint> m_portal;
    std::optional<Scheme> m_files;
    std::function<void()> m_handler;
};

} // namespace platform
