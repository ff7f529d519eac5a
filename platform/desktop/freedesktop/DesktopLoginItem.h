#pragma once

#include "platform/LoginItem.h"

#include <QString>

namespace platform {

// Starting the program at login through an XDG autostart entry,
// $XDG_CONFIG_HOME/autostart/com.tavrilo.app.desktop, that runs the executable now running.
// An installed copy (the one `sorvel` on PATH finds) registers itself by name, so the entry
// survives upgrades and moves; a copy run from elsewhere (a build folder) by its absolute path.
// Enabled means the file exists, neither hides nor disables itself, and the program it starts
// exists; the session manager reads the same file, so the status is what will happen at the
// next login. An entry whose program is gone is notFound; its TryExec names the same program, so
// the session manager skips it quietly once the program is removed.
class DesktopLoginItem final : public LoginItem {
public:
    DesktopLoginItem(); // the entry in the user's configuration folder, for this executable
    DesktopLoginItem(QString entryPath, QString executable);

    LoginItemStatus status() override;
    std::optional<QString> registerItem() override;
    std::optional<QString> unregisterItem() override;
    // Stale only for the installed copy, and only for an entry that is switched on: one that
    // starts another program, or this one without naming it in TryExec too.
    std::optional<QString> staleProgram() override;
    bool isInstalledCopy() override { return isInstalled(); }

    QString entryPath() const { return m_entryPath; }
    // Whether this executable is the one its name finds on PATH.
    bool isInstalled() const;
    // The Exec value that runs the program: the path quoted as desktop entries require.
    static QString execValue(const QString& executable);
    // A value of the string type of desktop entries (TryExec's): its escapes, no quoting.
    static QString stringValue(const QString& text);
    // The program an Exec value (its string escapes already resolved) starts: its first
    // argument with the quoting undone.
    static QString programOf(const QString& exec);

private:
    // The program the entry starts, when the entry exists and is switched on.
    std::optional<QString> activeProgram() const;
    // Whether the entry has a TryExec key.
    bool namesTryExec() const;

    QString m_entryPath;
    QString m_executable;
};

} // namespace platform
