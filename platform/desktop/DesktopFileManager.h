#pragma once

#include "platform/FileManager.h"

#include <QDBusConnection>

namespace platform {

// The desktop's file manager: the application that opens folders (the default handler of
// inode/directory in the mimeapps.list files), the folder its window shows through
// org.freedesktop.FileManager1 where the file manager offers one, and selecting a file there.
class DesktopFileManager final : public FileManager {
public:
    DesktopFileManager(); // the session bus
    explicit DesktopFileManager(QDBusConnection connection);

    // The desktop-file id (without ".desktop") of the file manager, e.g. org.gnome.Nautilus;
    // empty when the desktop names none.
    static QString identifier();
    // The ids that a mimeapps.list names for the type in its [Default Applications] group, in order.
    static QStringList defaultApplications(const QByteArray& list, const QString& type);

    bool isFileManager(const QString& bundleIdentifier) override;
    // Asks the file manager which folders its windows show (the OpenWindowsWithLocations
    // property, as Nautilus and others publish it). Only an unambiguous answer counts: one window,
    // or every window on the same local folder; otherwise an error, so that a file is never
    // written into a folder the user is not looking at. A refusal of the bus is notAllowed.
    std::variant<QString, FolderLookupError> insertionFolder() override;
    // ShowItems with the file's URI; the answer is not waited for.
    void select(const QString& path) override;

private:
    QDBusConnection m_connection;
};

} // namespace platform
