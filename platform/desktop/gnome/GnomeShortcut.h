#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// GNOME's custom keyboard shortcuts (its settings daemon's media-keys plug-in), where a Wayland
// session gives the program no global hot key: one shortcut of the program's own that runs its
// show-panel command, added or brought up to date, and listed beside the user's own.
//
// Goes through the gsettings command with fixed argument lists, never through a shell; what it
// reads back is only parsed. Blocking (a few milliseconds per call); main thread.
namespace platform {

class GnomeShortcut {
public:
    static inline const QString listSchema = QStringLiteral("org.gnome.settings-daemon.plugins.media-keys");
    static inline const QString entrySchema = QStringLiteral(
        "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding");
    static inline const QString entryPath = QStringLiteral(
        "/org/gnome/settings-daemon/plugins/media-keys/custom-keybindings/sorvel-show-panel/");

    // Whether gsettings is installed and knows GNOME's shortcut schema.
    static bool isAvailable();
    // GNOME's form of a key code and hot-key modifier mask ("<Shift><Super>v"); none for a key
    // without a key symbol.
    static std::optional<QString> accelerator(int keyCode, quint32 modifiers);
    // The command line that runs this program's show-panel command, as GNOME splits it.
    static QString showPanelCommand();
    // Sets the shortcut's name, command and keys and puts it in the list of custom shortcuts
    // (once). None on success, else what failed.
    static std::optional<QString> add(const QString& name, const QString& command, const QString& accelerator);
    // Whether the program's shortcut is in the list of custom shortcuts (added before, in this
    // run or an earlier one).
    static bool isListed();

    // The string list in GVariant's text form, as gsettings prints one ("['a', 'b']",
    // "@as []"); none when it is not one. Exposed for tests.
    static std::optional<QStringList> parseStringList(const QString& text);
    static QString formatStringList(const QStringList& items);
    static QString formatString(const QString& text);
};

} // namespace platform
