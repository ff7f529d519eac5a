#pragma once

#include "platform/LoginItem.h"

#include <QString>

namespace platform {

// Starting the program at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/com.tavrilo.app.desktop, that runs the executable now running.
// Registered means the file exists and neither hides nor disables itself; the session manager
// reads the same file, so the status is what will happen at the next login.
class DesktopLoginItem final : public LoginItem {
public:
    DesktopLoginItem(); // the entry in the user's configuration folder, for this executable
    DesktopLoginItem(QString entryPath, QString executable);

    LoginItemStatus status() override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;

    QString entryPath() const { return m_entryPath; }
    // The Exec value that runs the program: the path quoted as desktop entries require.
    static QString execValue(const QString& executable);

private:
    QString m_entryPath;
    QString m_executable;
};

} // namespace platform
