#include "DesktopFileManager.h"

#include "DesktopEntries.h"
#include "DesktopPaths.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QUrl>

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString path = QStringLiteral("/org/freedesktop/FileManager1");
const QString interface = QStringLiteral("org.freedesktop.FileManager1");
const QString directoryType = QStringLiteral("inode/directory");
// The call runs while the user waits for the paste; a file manager that does not answer soon
// is as good as one that offers no folder.
constexpr int lookupTimeoutMs = 1500;

QStringList baseFolders(const char* variable, const QString& fallback)
{
    QStringList folders;
    for (const QString& dir : qEnvironmentVariable(variable, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            folders.append(QDir::cleanPath(dir));
    if (folders.isEmpty())
        folders = fallback.split(QLatin1Char(':'));
    return folders;
}

// The mimeapps.list files in the order the associations standard gives: configuration before
// data, the user's before the system's, the current desktop's own list before the common one.
QStringList mimeAppsFiles()
{
    QStringList desktops;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(desktop.toLower());
    QStringList folders { DesktopPaths().config() };
    folders += baseFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& applications : DesktopEntries::applicationFolders())
        folders.append(applications);
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    // The older name of the system's defaults, still what some distributions ship.
    for (const QString& applications : DesktopEntries::applicationFolders())
        files.append(applications + QStringLiteral("/defaults.list"));
    return files;
}

QStringList defaultsIn(const QString& file, const QString& type)
{
    QFile list(file);
    if (!list.open(QIODevice::ReadOnly))
        return {};
    return DesktopFileManager::defaultApplications(list.read(1 << 20), type);
}

FolderLookupError failure(const QString& description)
{
    return { FolderLookupError::Kind::other, description };
}

} // namespace

DesktopFileManager::DesktopFileManager()
    : DesktopFileManager(QDBusConnection::sessionBus())
{
}

DesktopFileManager::DesktopFileManager(QDBusConnection connection)
    : m_connection(std::move(connection))
{
}

QStringList DesktopFileManager::defaultApplications(const QByteArray& list, const QString& type)
{
    bool inDefaults = false;
    for (const QByteArray& raw : list.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            inDefaults = line == "[Default Applications]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inDefaults || equals <= 0 || QString::fromUtf8(line.left(equals).trimmed()) != type)
            continue;
        QStringList ids;
        for (const QString& id : DesktopEntries::listValue(QString::fromUtf8(line.mid(equals + 1).trimmed())))
            if (const QString trimmed = id.trimmed(); !trimmed.isEmpty())
                ids.append(trimmed);
        return ids;
    }
    return {};
}

QString DesktopFileManager::identifier()
{
    for (const QString& file : mimeAppsFiles())
        for (const QString& id : defaultsIn(file, directoryType))
            if (auto entry = DesktopEntries::byId(id); entry && !entry->hidden)
                return entry->id;
    // No list names one: an installed file manager that says it opens folders.
    for (const DesktopEntry& entry : DesktopEntries::all())
        if (!entry.hidden && entry.mimeTypes.contains(directoryType)
            && entry.categories.contains(QLatin1String("FileManager")))
            return entry.id;
    return {};
}

bool DesktopFileManager::isFileManager(const QString& bundleIdentifier)
{
    if (bundleIdentifier.isEmpty())
        return false;
    const QString id = identifier();
    return !id.isEmpty() && id == bundleIdentifier;
}

std::variant<QString, FolderLookupError> DesktopFileManager::insertionFolder()
{
    if (!m_connection.isConnected())
        return failure(QStringLiteral("no session bus"));
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << QStringLiteral("OpenWindowsWithLocations");
    // No automatic start: a file manager that is not running has no window to paste into.
    get.setAutoStartService(false);
    QDBusMessage reply = m_connection.call(get, QDBus::Block, lookupTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
            return FolderLookupError { FolderLookupError::Kind::notAllowed, reply.errorMessage() };
        return failure(reply.errorName() + QStringLiteral(": ") + reply.errorMessage());
    }
    if (reply.arguments().isEmpty())
        return failure(QStringLiteral("the file manager sent no windows"));

    // a{sas}: each window's object path and the locations of its tabs, the shown one first.
    QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    QMap<QString, QStringList> windows;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        if (argument.currentType() != QDBusArgument::MapType || argument.currentSignature() != QLatin1String("a{sas}"))
            return failure(QStringLiteral("the file manager sent windows of type %1").arg(argument.currentSignature()));
        argument >> windows;
    }
    QStringList folders;
    for (const QStringList& locations : std::as_const(windows))
        if (!locations.isEmpty() && !folders.contains(locations.constFirst()))
            folders.append(locations.constFirst());
    if (folders.isEmpty())
        return failure(QStringLiteral("no file-manager window is open"));
    if (folders.size() > 1)
        return failure(QStringLiteral("%1 file-manager windows show different folders").arg(folders.size()));
    const QUrl url(folders.constFirst());
    if (!url.isLocalFile())
        return failure(QStringLiteral("the file-manager window shows no local folder: %1").arg(url.scheme()));
    const QString folder = QDir::cleanPath(url.toLocalFile());
    if (!QFileInfo(folder).isDir())
        return failure(QStringLiteral("the file-manager window's folder does not exist: %1").arg(folder));
    return folder;
}

void DesktopFileManager::select(const QString& filePath)
{
    if (!m_connection.isConnected())
        return;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded) } << QString();
    m_connection.call(call, QDBus::NoBlock);
}

} // namespace platform
