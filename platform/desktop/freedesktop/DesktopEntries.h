#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// Looks up the desktop entries (.desktop files) of the installed applications in the XDG data
// folders: $XDG_DATA_HOME/applications first, then each $XDG_DATA_DIRS/applications in order;
// the first file of an id wins. An entry stands for an application on this desktop the way a
// bundle does elsewhere: its id is the application's identifier.
//
// Only reads files; never starts anything. Parsing is lenient: invalid UTF-8 decodes with
// U+FFFD, missing keys stay empty, and only the first part of a huge file is read. The folders
// are indexed once and indexed again when one of them changes, so repeated look-ups (one per
// active-window change) stay cheap. Safe to call from any thread.
namespace platform {

struct DesktopEntry {
    // The desktop-file id without ".desktop": "org.gnome.Nautilus" for
    // applications/org.gnome.Nautilus.desktop, "kde-foo" for applications/kde/foo.desktop.
    QString id;
    QString path;
    QString name; // Name in the user's language (LC_ALL, LC_MESSAGES, LANG), else Name
    QString exec;
    QString startupWMClass;
    QString icon;
    QString type; // "Application", "Link", "Directory"; empty when the file has none
    QStringList categories;
    QStringList mimeTypes;
    QStringList onlyShowIn; // the desktops (XDG_CURRENT_DESKTOP names) that alone show it
    QStringList notShowIn;
    bool noDisplay { false };
    bool hidden { false }; // the user deleted the entry: it hides the ones of the same id

    bool operator==(const DesktopEntry&) const = default;
};

class DesktopEntries {
public:
    // The entry of this id (with or without ".desktop"), hidden ones included; none when no
    // folder has a file of that id.
    static std::optional<DesktopEntry> byId(const QString& id);
    // The entry in the file at path, wherever it is; none when it cannot be read or holds no
    // [Desktop Entry] group.
    static std::optional<DesktopEntry> atPath(const QString& path);
    // The application entry of a window by its WM_CLASS instance and class: StartupWMClass
    // first, then the id (case-insensitive, with or without ".desktop"), then a reverse-DNS id
    // whose last component matches. Hidden entries never match.
    static std::optional<DesktopEntry> forWindow(const QString& wmClassInstance, const QString& wmClass);
    // Every entry that wins for its id, in folder order.
    static QList<DesktopEntry> all();
    // Whether the desktop's menus list this entry: an application that is neither hidden nor
    // kept out of menus, shown on this desktop (currentDesktop as XDG_CURRENT_DESKTOP gives it,
    // a colon-separated list; an empty one is no desktop an OnlyShowIn names).
    static bool shownInMenus(const DesktopEntry& entry, const QString& currentDesktop);

    // The applications folders in look-up order (only those given as absolute paths).
    static QStringList applicationFolders();
    // The user's language tags for localized keys, most specific first: ko_KR.UTF-8@x gives
    // ko_KR@x, ko_KR, ko@x, ko.
    static QStringList localeTags();
    // The value of a string key of a desktop entry with its escapes (\s \n \t \r \\) resolved.
    static QString unescape(const QString& value);
    // The items of a list value (separated by ';', with \; for a ';' inside an item) with their
    // escapes resolved; empty items are dropped.
    static QStringList listValue(const QString& value);
    // The entry that these bytes, the contents of a file of this id, describe, named in the
    // first of the language tags it has a name for; none without a [Desktop Entry] group.
    static std::optional<DesktopEntry> fromBytes(const QByteArray& bytes, const QString& id,
                                                 const QStringList& localeTags);
};

} // namespace platform
