#pragma once

#include "platform/FileManager.h"

#include <QDBusConnection>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

class QFileSystemWatcher;

namespace platform {

class X11Session;

// The desktop's file manager: the application that opens folders (the default handler of
// inode/directory in the mimeapps.list files, else the desktop's own), the folder its front
// window shows, and selecting a file there.
class DesktopFileManager final : public FileManager {
public:
    DesktopFileManager(); // the session bus, no X display
    explicit DesktopFileManager(QDBusConnection connection, X11Session* session = nullptr);
    ~DesktopFileManager() override;

    // The desktop-file id (without ".desktop") of the file manager, e.g. org.gnome.Nautilus;
    // empty when the desktop names none.
    static QString identifier();
    // Every id the same file manager goes by: the handler's, the entries that run the same
    // program (caja-folder-handler and caja), and, when no list names a handler, the desktop's
    // own file manager (XDG_CURRENT_DESKTOP).
    static QStringList identifiers();
    // The ids that a mimeapps.list names for the type in its [Default Applications] group, in order.
    static QStringList defaultApplications(const QByteArray& list, const QString& type);

    // The file manager's front window, as far as the folder look-up needs it.
    struct Window {
        quint32 id { 0 };
        qint64 processId { 0 };
        QString objectPath; // _GTK_WINDOW_OBJECT_PATH, the key of the FileManager1 property
        QString title;      // _NET_WM_NAME, else WM_NAME
    };

    bool isFileManager(const QString& bundleIdentifier) override;
    void setChangeHandler(std::function<void()> handler) override;
    // The folder of the active window (see the overload).
    std::variant<QString, FolderLookupError> insertionFolder() override;
    // The folder this window shows, from the first source that tells it:
    //  1. the FileManager1 OpenWindowsWithLocations property (Nautilus), the window matched by
    //     its object path, its shown tab by the title, else every window on one folder;
    //  2. the file manager's own tree of the window (see setShownFolderSource);
    //  3. the window's title, as a last resort: a folder path, or a folder name that exactly one
    //     folder below the home folder has and that the file manager's process is watching
    //     (every file manager watches the folders it shows; Dolphin is also asked whether the
    //     window shows it), never a name another of its windows has too.
    // Otherwise an error, so that a file is never written into a folder the user is not looking
    // at. A refusal of the bus is notAllowed.
    std::variant<QString, FolderLookupError> insertionFolder(const Window& window);
    // The folder the front window of a process shows, as its accessibility tree tells it.
    void setShownFolderSource(std::function<std::optional<QString>(qint64 processId)> source)
    {
        m_shownFolder = std::move(source);
    }
    // The tab of a window with these tabs that its title names: the one tab whose folder has
    // that name (the home folder also goes by the word for it); none when no tab or two do.
    static std::optional<QString> tabNamedByTitle(const QStringList& tabs, const QString& title);
    // The forms of a folder's address a file manager may keep: with and without the slash at
    // the end, percent-encoded as a URL is.
    static QStringList folderUrlForms(const QString& folder);
    // Selects the file in the window that shows its folder, where the file manager does that
    // (Nautilus, Dolphin); those that open a new window for it (Thunar) are left alone.
    void select(const QString& path) override;

    // The folder names a window title may stand for: the whole title, and the title without
    // the program's name after " - " or " — " ("a - Thunar", "a — Dolphin").
    static QStringList folderNamesInTitle(const QString& title);
    // The directories (device, inode) a process watches with inotify, as /proc tells them.
    static std::optional<QList<std::pair<quint64, quint64>>> watchedFolders(qint64 processId);

private:
    std::optional<Window> activeWindow();
    std::variant<QString, FolderLookupError> folderFromTitle(const Window& window);
    std::optional<bool> dolphinShows(const Window& window, const QString& folder);
    // Whether another window of the file manager's process has a title naming one of these.
    bool anotherWindowNamed(const Window& window, const QStringList& names);

    QDBusConnection m_connection;
    X11Session* m_session { nullptr };
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    std::function<void()> m_changeHandler;
    std::function<std::optional<QString>(qint64 processId)> m_shownFolder;
};

} // namespace platform
