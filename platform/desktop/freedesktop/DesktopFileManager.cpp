/*
 * Finds out which installed application opens folders on a freedesktop Linux desktop, and which
 * folder its active window shows, so that a file can be put there and then selected. The handler
 * comes from the mimeapps.list files, then the current desktop's usual file manager, then any
 * entry that declares itself one. The folder comes from the FileManager1 D-Bus service; when that
 * gives no single answer, the window's title yields candidate folders, which are checked against
 * what the process really shows. Each look-up is computed afresh; what lasts between calls is the
 * bus connection, the optional X11 session, the change handler and its file watcher. The bus calls
 * that need a reply block the caller, each with the same short timeout.
 */
#include "DesktopFileManager.h"

#include "DesktopEntries.h"
#include "DesktopPaths.h"
#include "platform/SafeFiles.h"
#include "platform/desktop/x11/X11Session.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QUrl>

#include <xcb/xcb.h>

#include <deque>
#include <limits>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace platform {

namespace {

// The same text serves in two roles: service is the bus name the calls are sent to, interface the
// one whose property is read and whose ShowItems is called.
const QString service = QStringLiteral("org.freedesktop.FileManager1");
const QString path = QStringLiteral("/org/freedesktop/FileManager1");
const QString interface = QStringLiteral("org.freedesktop.FileManager1");
// The MIME type of a folder: the key looked up in the mimeapps.list files and the type an entry
// must list to be taken as a last resort.
const QString directoryType = QStringLiteral("inode/directory");
// The call runs while the user waits for the paste; a file manager that does not answer soon
// is as good as one that offers no folder.
constexpr int lookupTimeoutMs = 1500;
// Looking for the folder a window title names: so many folders below the home folder, so deep.
constexpr int searchFolderBudget = 5000;
// The home folder has depth 0. Folders of depth 0 to 5 are listed, so a match can lie at most six
// levels below home.
constexpr int searchDepth = 6;

// The file managers the desktops ship: the desktop (XDG_CURRENT_DESKTOP) that uses each one when
// no list names a handler, the program its entries run, and whether its ShowItems selects the
// file in the window already showing the folder (the others open a new window for it).
struct KnownFileManager {
    // Colon-separated like XDG_CURRENT_DESKTOP itself; desktopFileManager() splits it and compares
    // the names without regard to case.
    const char* desktops;
    // A desktop-file id without ".desktop", as DesktopEntries::byId() takes it.
    const char* id;
    // Compared whole and case-sensitively with what programOf() returns, so it must be a bare file
    // name without a folder.
    const char* program;
    bool selectsInPlace;
};
constexpr KnownFileManager knownFileManagers[] {
    { "GNOME:Unity:Budgie:Pantheon", "org.gnome.Nautilus", "nautilus", true },
    { "KDE", "org.kde.dolphin", "dolphin", true },
    { "XFCE", "thunar", "thunar", false },
    { "MATE", "caja", "caja", false },
    { "X-Cinnamon:Cinnamon", "nemo", "nemo", false },
    { "LXQt", "pcmanfm-qt", "pcmanfm-qt", false },
};

// The program an entry runs, by its file name: "caja" for "caja --no-desktop %U". Launchers
// that run whatever they are given do not make two entries the same program.
QString programOf(const std::optional<DesktopEntry>& entry)
{
    // An empty result means "no program known". Callers must not take two empty results for the
    // same program, which is why identifiers() stops on one.
    if (!entry)
        return {};
    QStringList words = QProcess::splitCommand(entry->exec);
    // Skips an environment prefix: "env LANG=C nemo %U" loses "env" and "LANG=C", and "nemo"
    // becomes the first word.
    while (!words.isEmpty() && (words.first() == QLatin1String("env") || words.first().contains(QLatin1Char('='))))
        words.removeFirst();
    if (words.isEmpty())
        return {};
    // Drops the folder, so "/usr/bin/nemo" and "nemo" count as the same program.
    const QString program = QFileInfo(words.first()).fileName();
    static const QStringList launchers { QStringLiteral("exo-open"), QStringLiteral("xdg-open"), QStringLiteral("gio"),
                                         QStringLiteral("kde-open"), QStringLiteral("kde-open5"), QStringLiteral("sh"),
                                         QStringLiteral("bash"), QStringLiteral("flatpak"), QStringLiteral("snap") };
    return launchers.contains(program) ? QString() : program;
}

// The result points into the constant table, so it stays valid and is not to be freed; null for an
// unknown or empty program.
const KnownFileManager* knownByProgram(const QString& program)
{
    for (const KnownFileManager& known : knownFileManagers)
        if (program == QLatin1String(known.program))
            return &known;
    return nullptr;
}

// The file manager of the current desktop, when it is installed.
QString desktopFileManager()
{
    // The desktop names are tried in the order of the variable: with "ubuntu:GNOME" the first
    // matches no row and the second gives org.gnome.Nautilus. A file manager that is not
    // installed, or whose entry is hidden, does not end the search.
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        for (const KnownFileManager& known : knownFileManagers)
            if (QString::fromLatin1(known.desktops).split(QLatin1Char(':')).contains(desktop, Qt::CaseInsensitive))
                if (auto entry = DesktopEntries::byId(QLatin1String(known.id)); entry && !entry->hidden)
                    return entry->id;
    return {};
}

// The folders of a colon-separated variable, cleaned and in their order. Relative paths are
// skipped: "etc/xdg:/opt/xdg/" gives just "/opt/xdg".
QStringList baseFolders(const char* variable, const QString& fallback)
{
    QStringList folders;
    for (const QString& dir : qEnvironmentVariable(variable, fallback).split(QLatin1Char(':'), Qt::SkipEmptyParts))
        if (QDir::isAbsolutePath(dir))
            folders.append(QDir::cleanPath(dir));
    // qEnvironmentVariable() uses the fallback when the variable is unset. One that is set but
    // empty, or holds nothing but relative paths, ends up here.
    if (folders.isEmpty())
        folders = fallback.split(QLatin1Char(':'));
    return folders;
}

// The mimeapps.list files in the order the associations standard gives: configuration before
// data, the user's before the system's, the current desktop's own list before the common one.
QStringList mimeAppsFiles()
{
    // The desktop's own lists have lower-case names: "KDE" stands for kde-mimeapps.list.
    QStringList desktops;
    for (const QString& desktop : qEnvironmentVariable("XDG_CURRENT_DESKTOP").split(QLatin1Char(':'), Qt::SkipEmptyParts))
        desktops.append(desktop.toLower());
    // The order of this list is the precedence, since listedHandler() takes the first usable
    // handler it meets.
    QStringList folders { DesktopPaths().config() };
    folders += baseFolders("XDG_CONFIG_DIRS", QStringLiteral("/etc/xdg"));
    for (const QString& applications : DesktopEntries::applicationFolders())
        folders.append(applications);
    // For the desktop KDE, /etc/xdg gives /etc/xdg/kde-mimeapps.list and then
    // /etc/xdg/mimeapps.list, before the next folder's files.
    QStringList files;
    for (const QString& folder : folders) {
        for (const QString& desktop : desktops)
            files.append(folder + QLatin1Char('/') + desktop + QStringLiteral("-mimeapps.list"));
        files.append(folder + QStringLiteral("/mimeapps.list"));
    }
    // The older name of the system's defaults, still what some distributions ship.
    for (const QString& applications : DesktopEntries::applicationFolders())
        files.append(applications + QStringLiteral("/defaults.list"));
    // Files that do not exist are listed too: defaultsIn() finds nothing in them, and
    // setChangeHandler() takes from their paths the folders where they may appear later.
    return files;
}

// The ids one list file names for the type, in its order; none when the file cannot be opened. At
// most the first 1 MiB (1 << 20 bytes) is parsed, so a huge file cannot hold up the look-up.
QStringList defaultsIn(const QString& file, const QString& type)
{
    const std::unique_ptr<QFile> list = openRegularFile(file, std::numeric_limits<qint64>::max());
    if (!list)
        return {};
    return DesktopFileManager::defaultApplications(list->read(1 << 20), type);
}

// Wraps a description for every failure but a refused bus call, which gets the kind notAllowed.
FolderLookupError failure(const QString& description)
{
    return { FolderLookupError::Kind::other, description };
}

} // namespace

DesktopFileManager::DesktopFileManager()
    : DesktopFileManager(QDBusConnection::sessionBus())
{
}

// A session that is not valid is stored as null, so the other methods need to test just the
// pointer. The validity is checked here once and not again.
DesktopFileManager::DesktopFileManager(QDBusConnection connection, X11Session* session)
    : m_connection(std::move(connection))
    , m_session(session && session->isValid() ? session : nullptr)
{
}

// Destroying m_watcher needs the complete QFileSystemWatcher type, which this file includes.
DesktopFileManager::~DesktopFileManager() = default;

// Parses the contents of a list without touching any file or checking that the ids are installed.
// With "inode/directory=nemo.desktop;thunar.desktop;" under [Default Applications], the type
// inode/directory gives nemo.desktop and thunar.desktop.
QStringList DesktopFileManager::defaultApplications(const QByteArray& list, const QString& type)
{
    bool inDefaults = false;
    for (const QByteArray& raw : list.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // Any other group header ends the defaults, so the associations added or removed in
            // other groups are not taken for them. The group may also come up again later in the
            // file.
            inDefaults = line == "[Default Applications]";
            continue;
        }
        // An index of 0 is a line without a key and -1 one without "="; both are skipped, as are
        // blank lines.
        const qsizetype equals = line.indexOf('=');
        if (!inDefaults || equals <= 0 || QString::fromUtf8(line.left(equals).trimmed()) != type)
            continue;
        QStringList ids;
        for (const QString& id : DesktopEntries::listValue(QString::fromUtf8(line.mid(equals + 1).trimmed())))
            if (const QString trimmed = id.trimmed(); !trimmed.isEmpty())
                ids.append(trimmed);
        // The first line with this key decides, even when its list is empty; later lines for the
        // same type are not read.
        return ids;
    }
    return {};
}

namespace {

// The handler the mimeapps.list files name, when one of them names an installed one.
QString listedHandler()
{
    // An id that is not installed or is hidden gives way to the next in the same list, then to the
    // next file. The entry's own id is returned, so "nemo.desktop" in a list comes back as "nemo".
    for (const QString& file : mimeAppsFiles())
        for (const QString& id : defaultsIn(file, directoryType))
            if (auto entry = DesktopEntries::byId(id); entry && !entry->hidden)
                return entry->id;
    return {};
}

} // namespace

// Tries three sources, from the user's explicit choice to a mere guess, and returns an empty
// string when all fail. Nothing is cached, so a changed list shows at the next call.
QString DesktopFileManager::identifier()
{
    if (const QString handler = listedHandler(); !handler.isEmpty())
        return handler;
    if (const QString own = desktopFileManager(); !own.isEmpty())
        return own;
    // Nothing names one: an installed file manager that says it opens folders.
    for (const DesktopEntry& entry : DesktopEntries::all())
        if (!entry.hidden && entry.mimeTypes.contains(directoryType)
            && entry.categories.contains(QLatin1String("FileManager")))
            return entry.id;
    return {};
}

// The handler's id comes first, followed by the other visible entries that run its program; empty
// when there is no handler.
QStringList DesktopFileManager::identifiers()
{
    const QString primary = identifier();
    if (primary.isEmpty())
        return {};
    QStringList ids { primary };
    // The handler is often an entry of its own (MATE's caja-folder-handler) while the windows
    // belong to the program's main entry (caja): every entry running the same program counts.
    const QString program = programOf(DesktopEntries::byId(primary));
    // Without a known program, as for an entry run through "gio open", other entries cannot be
    // compared: all that start with a launcher would look alike.
    if (program.isEmpty())
        return ids;
    for (const DesktopEntry& entry : DesktopEntries::all())
        if (!entry.hidden && !ids.contains(entry.id) && programOf(entry) == program)
            ids.append(entry.id);
    return ids;
}

// The comparison is exact, so the identifier must be an entry id in its own case and without
// ".desktop". Each call with a non-empty identifier repeats the whole look-up.
bool DesktopFileManager::isFileManager(const QString& bundleIdentifier)
{
    return !bundleIdentifier.isEmpty() && identifiers().contains(bundleIdentifier);
}

void DesktopFileManager::setChangeHandler(std::function<void()> handler)
{
    m_changeHandler = std::move(handler);
    // The watcher is set up once, with the first real handler. Later calls just swap the handler;
    // an empty one silences the notices while the watcher stays.
    if (m_watcher || !m_changeHandler)
        return;
    // Lists are written in place or replaced by a new file: the files and their folders are
    // watched, and a new file is watched from its first change on.
    m_watcher = std::make_unique<QFileSystemWatcher>();
    // Adds what is not watched yet, so it can run again after each change. It has to: Qt drops a
    // file from the watcher once it is removed or renamed, as happens when a list is replaced.
    const auto watch = [this] {
        QStringList paths;
        for (const QString& file : mimeAppsFiles()) {
            const QString folder = QFileInfo(file).absolutePath();
            // Several lists share a folder, so it is added once. A folder that does not exist is
            // left out, as it cannot be watched.
            if (!paths.contains(folder) && QFileInfo(folder).isDir() && !m_watcher->directories().contains(folder))
                paths.append(folder);
            if (QFileInfo::exists(file) && !m_watcher->files().contains(file))
                paths.append(file);
        }
        // Qt prints a warning when addPaths() gets an empty list.
        if (!paths.isEmpty())
            m_watcher->addPaths(paths);
    };
    watch();
    // Watches again before telling the handler, so that a new file is covered by then. A folder
    // reports changes to its other files as well, so the handler can run while the lists are
    // unchanged.
    const auto changed = [this, watch] {
        watch();
        if (m_changeHandler)
            m_changeHandler();
    };
    // There is no receiver object: the connections last as long as the watcher, which belongs to
    // this object, and so does the captured this.
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, changed);
    QObject::connect(m_watcher.get(), &QFileSystemWatcher::fileChanged, changed);
}

// Reads the window from the properties that the window manager and the application set. None
// without an X11 session or an active window; a missing property leaves its field empty, or 0 for
// the process.
std::optional<DesktopFileManager::Window> DesktopFileManager::activeWindow()
{
    if (!m_session)
        return std::nullopt;
    const std::optional<quint32> active = m_session->windowProperty(m_session->root(), m_session->atom("_NET_ACTIVE_WINDOW"));
    // The property can be there and hold 0, which means that no window is active.
    if (!active || !*active)
        return std::nullopt;
    Window window;
    window.id = *active;
    // 0 stands for an unknown process; the look-ups through the process skip it.
    window.processId = m_session->cardinalProperty(window.id, m_session->atom("_NET_WM_PID")).value_or(0);
    const quint32 utf8 = m_session->atom("UTF8_STRING");
    if (auto path = m_session->rawProperty(window.id, m_session->atom("_GTK_WINDOW_OBJECT_PATH"), utf8))
        window.objectPath = QString::fromUtf8(*path);
    // _NET_WM_NAME is UTF-8 by definition. The older WM_NAME is read when that is missing, and
    // decoded in the locale's encoding.
    if (auto title = m_session->rawProperty(window.id, m_session->atom("_NET_WM_NAME"), utf8))
        window.title = QString::fromUtf8(*title);
    else if (auto name = m_session->rawProperty(window.id, XCB_ATOM_WM_NAME))
        window.title = QString::fromLocal8Bit(*name);
    return window;
}

// Without an active window an empty one is passed: it has no object path or title, so the bus
// alone decides, and it must name exactly one folder.
std::variant<QString, FolderLookupError> DesktopFileManager::insertionFolder()
{
    return insertionFolder(activeWindow().value_or(Window {}));
}

// Asks the bus first and falls back on orFromTitle() where the answer is missing or ambiguous.
// Failures returned without it are final: access was refused, or the window was found but its tab
// or folder cannot be used.
std::variant<QString, FolderLookupError> DesktopFileManager::insertionFolder(const Window& window)
{
    // The file manager's own tree of the window, then its title.
    const auto orFromTitle = [&](const FolderLookupError& error) -> std::variant<QString, FolderLookupError> {
        // A folder from this callback is returned as it is, ahead of any guess from the title.
        if (m_shownFolder && window.processId > 0)
            if (const std::optional<QString> shown = m_shownFolder(window.processId))
                return *shown;
        if (window.title.isEmpty())
            return error;
        auto fromTitle = folderFromTitle(window);
        // Both reasons are kept, joined by "; ", so the description tells why the bus did not help
        // and why the title did not either.
        if (auto* failed = std::get_if<FolderLookupError>(&fromTitle))
            return failure(error.description + QStringLiteral("; ") + failed->description);
        return fromTitle;
    };
    if (!m_connection.isConnected())
        return orFromTitle(failure(QStringLiteral("no session bus")));
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << QStringLiteral("OpenWindowsWithLocations");
    // No automatic start: a file manager that is not running has no window to paste into.
    get.setAutoStartService(false);
    QDBusMessage reply = m_connection.call(get, QDBus::Block, lookupTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        // Refused access is told apart at once, without trying the title, so that the caller can
        // see that permission is the problem.
        if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
            return FolderLookupError { FolderLookupError::Kind::notAllowed, reply.errorMessage() };
        return orFromTitle(failure(reply.errorName() + QStringLiteral(": ") + reply.errorMessage()));
    }
    if (reply.arguments().isEmpty())
        return orFromTitle(failure(QStringLiteral("the file manager sent no windows")));

    // a{sas}: each window's object path and the locations of its tabs, the shown one first.
    QVariant value = reply.arguments().constFirst().value<QDBusVariant>().variant();
    // Stays empty when the reply holds something other than a D-Bus container, which then counts
    // as no open window.
    QMap<QString, QStringList> windows;
    if (value.canConvert<QDBusArgument>()) {
        const QDBusArgument argument = value.value<QDBusArgument>();
        // The type is checked before reading, since the extraction below expects exactly this
        // signature.
        if (argument.currentType() != QDBusArgument::MapType || argument.currentSignature() != QLatin1String("a{sas}"))
            return orFromTitle(failure(QStringLiteral("the file manager sent windows of type %1").arg(argument.currentSignature())));
        argument >> windows;
    }
    // Holds the distinct candidate locations. One alone is an answer: two windows both showing
    // folder A leave one, while A and B leave two and send the look-up to the title.
    QStringList folders;
    if (auto front = windows.constFind(window.objectPath);
        !window.objectPath.isEmpty() && front != windows.cend() && !front->isEmpty()) {
        // The tabs come in their order, whichever is shown: the title tells which one it is.
        const std::optional<QString> tab = front->size() == 1 ? front->constFirst()
                                                              : tabNamedByTitle(*front, window.title);
        // The title has already failed to pick a tab, so it is not tried again. A window with a
        // single tab never gets here.
        if (!tab)
            return failure(QStringLiteral("the window \"%1\" has %2 tabs and its title names none of them alone")
                               .arg(window.title)
                               .arg(front->size()));
        folders.append(*tab);
    } else {
        for (const QStringList& locations : std::as_const(windows))
            if (!locations.isEmpty() && !folders.contains(locations.constFirst()))
                folders.append(locations.constFirst());
    }
    if (folders.isEmpty())
        return orFromTitle(failure(QStringLiteral("no file-manager window is open")));
    if (folders.size() > 1)
        return orFromTitle(failure(QStringLiteral("%1 file-manager windows show different folders").arg(folders.size())));
    const QUrl url(folders.constFirst());
    // Places such as the trash have a URL that is not a file URL, and nothing can be pasted there
    // by path; the scheme goes into the description.
    if (!url.isLocalFile())
        return failure(QStringLiteral("the file-manager window shows no local folder: %1").arg(url.scheme()));
    const QString folder = QDir::cleanPath(url.toLocalFile());
    if (!QFileInfo(folder).isDir())
        return failure(QStringLiteral("the file-manager window's folder does not exist: %1").arg(folder));
    return folder;
}

// The names a title may stand for, the whole title first, since the title may be nothing but the
// folder's name. "Music - Thunar" gives "Music - Thunar" and "Music"; a blank title gives none.
QStringList DesktopFileManager::folderNamesInTitle(const QString& title)
{
    QStringList names;
    const QString whole = title.trimmed();
    if (whole.isEmpty())
        return names;
    names.append(whole);
    // Matches the last part alone, because it may not contain a dash itself: "a - b - Thunar" is
    // cut to "a - b", which keeps a folder name with a dash whole.
    static const QRegularExpression suffix(QStringLiteral("\\s+[-–—]\\s+[^-–—/]+$"));
    const QRegularExpressionMatch match = suffix.match(whole);
    if (match.hasMatch() && match.capturedStart() > 0)
        names.append(whole.left(match.capturedStart()));
    return names;
}

// The folders a process watches through inotify, as pairs of device and inode, read from /proc.
// None means that its descriptors cannot be listed; an empty list means that no watch was found.
std::optional<QList<std::pair<quint64, quint64>>> DesktopFileManager::watchedFolders(qint64 processId)
{
    if (processId <= 0)
        return std::nullopt;
    const QString fds = QStringLiteral("/proc/%1/fd").arg(processId);
    // The descriptor of an inotify instance leads to no ordinary file or folder, so the listing
    // needs QDir::System.
    const QStringList entries = QDir(fds).entryList(QDir::System | QDir::NoDotAndDotDot);
    if (entries.isEmpty())
        return std::nullopt;
    QList<std::pair<quint64, quint64>> watched;
    static const QRegularExpression watch(QStringLiteral("^inotify wd:\\S+ ino:([0-9a-f]+) sdev:([0-9a-f]+)"),
                                          QRegularExpression::MultilineOption);
    for (const QString& fd : entries) {
        // readlink() writes no terminating zero. The zeroed buffer and the length of one less than
        // its size supply it; a longer target is cut and does not match.
        char target[64] = {};
        const QByteArray link = (fds + QLatin1Char('/') + fd).toLocal8Bit();
        const ssize_t length = ::readlink(link.constData(), target, sizeof target - 1);
        if (length <= 0 || qstrcmp(target, "anon_inode:inotify") != 0)
            continue;
        QFile info(QStringLiteral("/proc/%1/fdinfo/%2").arg(processId).arg(fd));
        if (!info.open(QIODevice::ReadOnly))
            continue;
        const QString text = QString::fromLatin1(info.read(1 << 20));
        for (auto it = watch.globalMatch(text); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            // The fields are hexadecimal. "ino:2a sdev:800002" gives inode 42 and device 0x800002,
            // that is major 8 and minor 2, so the key is 8 << 32 | 2.
            const quint64 device = m.captured(2).toULongLong(nullptr, 16);
            // The kernel's own device number: 12 bits of major above 20 bits of minor.
            const quint64 key = (quint64(device >> 20) << 32) | (device & 0xfffff);
            // Device first, then inode: folderFromTitle() builds its pairs in the same order.
            watched.append({ key, m.captured(1).toULongLong(nullptr, 16) });
        }
    }
    return watched;
}

// Asks a running Dolphin whether this window has the folder open. None means that it could not be
// asked, which differs from false: on none the caller turns to the watched folders, while false
// rules the folder out.
std::optional<bool> DesktopFileManager::dolphinShows(const Window& window, const QString& folder)
{
    if (window.processId <= 0 || !m_connection.isConnected() || !m_connection.interface())
        return std::nullopt;
    // Dolphin's bus name ends in its process id, so this reaches the very process that owns the
    // window.
    const QString dolphin = QStringLiteral("org.kde.dolphin-%1").arg(window.processId);
    if (!m_connection.interface()->isServiceRegistered(dolphin))
        return std::nullopt;
    // The names of the window objects are not known beforehand, so they are read from the
    // introspection data.
    QDBusMessage introspect = QDBusMessage::createMethodCall(dolphin, QStringLiteral("/dolphin"),
                                                             QStringLiteral("org.freedesktop.DBus.Introspectable"),
                                                             QStringLiteral("Introspect"));
    const QDBusMessage nodes = m_connection.call(introspect, QDBus::Block, lookupTimeoutMs);
    if (nodes.type() != QDBusMessage::ReplyMessage || nodes.arguments().isEmpty())
        return std::nullopt;
    static const QRegularExpression node(QStringLiteral("<node name=\"([A-Za-z0-9_]+)\""));
    for (auto it = node.globalMatch(nodes.arguments().constFirst().toString()); it.hasNext();) {
        const QString object = QStringLiteral("/dolphin/") + it.next().captured(1);
        const QDBusMessage id = m_connection.call(
            QDBusMessage::createMethodCall(dolphin, object, QStringLiteral("org.kde.KMainWindow"), QStringLiteral("winId")),
            QDBus::Block, lookupTimeoutMs);
        // An object without winId answers with an error and is passed over, like the windows with
        // another id.
        if (id.type() != QDBusMessage::ReplyMessage || id.arguments().isEmpty()
            || id.arguments().constFirst().toLongLong() != qint64(window.id))
            continue;
        // Dolphin compares addresses as it keeps them: a folder reached through the location
        // bar, Up or Back is kept with a slash at the end.
        for (const QString& form : folderUrlForms(folder)) {
            QDBusMessage ask = QDBusMessage::createMethodCall(
                dolphin, object, QStringLiteral("org.kde.dolphin.MainWindow"), QStringLiteral("isUrlOpen"));
            ask << form;
            const QDBusMessage open = m_connection.call(ask, QDBus::Block, lookupTimeoutMs);
            // A failed question is no "no": returning none leaves the folder to the check by
            // watches.
            if (open.type() != QDBusMessage::ReplyMessage || open.arguments().isEmpty())
                return std::nullopt;
            if (open.arguments().constFirst().toBool())
                return true;
        }
        // The right window answered for all forms of the address, so this is a definite no.
        return false;
    }
    return std::nullopt;
}

// Works in three steps: collect the folders the title can mean, keep those the file manager shows,
// and accept the result only if exactly one is left. A wrong guess would put the file in the wrong
// folder, so doubt is a failure.
std::variant<QString, FolderLookupError> DesktopFileManager::folderFromTitle(const Window& window)
{
    const QStringList names = folderNamesInTitle(window.title);
    QStringList candidates;
    // The paths are cleaned before they are compared, so that a folder found in two ways counts
    // once and does not look ambiguous.
    const auto add = [&](const QString& folder) {
        const QString clean = QDir::cleanPath(folder);
        if (!candidates.contains(clean))
            candidates.append(clean);
    };
    const QString home = QDir::homePath();
    QStringList plainNames;
    for (const QString& name : names) {
        // A title with a path needs no search: "~/Music" loses its "~" and is joined to the home
        // folder. A name with a slash that leads to no folder is dropped, as no single folder can
        // be called that.
        if (QDir::isAbsolutePath(name) && QFileInfo(name).isDir())
            add(name);
        else if (name.startsWith(QLatin1String("~/")) && QFileInfo(home + name.mid(1)).isDir())
            add(home + name.mid(1));
        else if (!name.contains(QLatin1Char('/')))
            plainNames.append(name);
    }
    if (!plainNames.isEmpty()) {
        // The home folder goes by its own name (Thunar) or by the word for it (Dolphin, Nemo).
        static const QStringList homeNames { QStringLiteral("Home"), QStringLiteral("홈") };
        if (plainNames.contains(QFileInfo(home).fileName())
            || std::any_of(homeNames.cbegin(), homeNames.cend(), [&](const QString& name) { return plainNames.contains(name); }))
            add(home);
        // Breadth first, nearest folders first, without following links (no loops) or going
        // into hidden folders unless the name is one.
        std::deque<std::pair<QString, int>> queue { { home, 0 } };
        // Counts the folders listed, not the matches. The search goes on after a match, since a
        // second folder of the same name matters.
        int visited = 0;
        while (!queue.empty() && visited < searchFolderBudget) {
            // Copies the pair: a reference would dangle after pop_front().
            const auto [folder, depth] = queue.front();
            queue.pop_front();
            ++visited;
            QDir::Filters filters = QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks;
            const bool hiddenName = std::any_of(plainNames.cbegin(), plainNames.cend(),
                                                [](const QString& name) { return name.startsWith(QLatin1Char('.')); });
            // Hidden folders are listed directly below home and nowhere deeper, so ".config" finds
            // ~/.config.
            if (hiddenName && depth == 0)
                filters |= QDir::Hidden;
            for (const QString& child : QDir(folder).entryList(filters)) {
                const QString childPath = folder + QLatin1Char('/') + child;
                if (plainNames.contains(child))
                    add(childPath);
                // A hidden folder can be a match but is not searched itself, which keeps caches
                // and settings from using up the budget.
                if (depth + 1 < searchDepth && !child.startsWith(QLatin1Char('.')))
                    queue.push_back({ childPath, depth + 1 });
            }
        }
    }
    if (candidates.isEmpty())
        return failure(QStringLiteral("no folder is named like the window \"%1\"").arg(window.title));

    // Only a folder the file manager shows: the window is asked where it can be, else the
    // folders the process watches.
    const std::optional<QList<std::pair<quint64, quint64>>> watched = watchedFolders(window.processId);
    QStringList shown;
    bool byWatch = false;
    for (const QString& candidate : std::as_const(candidates)) {
        // Tests whether there is an answer, not what it is: a definite false also skips the check
        // by watches.
        if (const std::optional<bool> dolphin = dolphinShows(window, candidate)) {
            if (*dolphin)
                shown.append(candidate);
            continue;
        }
        // Set even if the candidate then proves unwatched: one candidate judged this way is enough
        // to require the check for other windows below.
        byWatch = true;
        struct stat info {};
        if (!watched || ::stat(QFile::encodeName(candidate).constData(), &info) != 0)
            continue;
        // The C library packs st_dev differently from the kernel's number in fdinfo, so major and
        // minor are taken apart and joined as in watchedFolders().
        const quint64 device = (quint64(major(info.st_dev)) << 32) | minor(info.st_dev);
        if (watched->contains(std::pair<quint64, quint64> { device, quint64(info.st_ino) }))
            shown.append(candidate);
    }
    if (shown.isEmpty())
        return failure(QStringLiteral("the file manager shows none of the folders named like the window \"%1\"").arg(window.title));
    if (shown.size() > 1)
        return failure(QStringLiteral("%1 shown folders are named like the window \"%2\"").arg(shown.size()).arg(window.title));
    // The process watches the folders of all its windows: one of them named alike may be the
    // folder found.
    if (byWatch && anotherWindowNamed(window, names))
        return failure(QStringLiteral("another window is named like the window \"%1\"").arg(window.title));
    return shown.constFirst();
}

// Whether another window of the same process shares one of these names. In that case a watched
// folder may belong to that window, and the watches cannot tell which. Without an X11 session the
// answer is false.
bool DesktopFileManager::anotherWindowNamed(const Window& window, const QStringList& names)
{
    if (!m_session)
        return false;
    const quint32 utf8 = m_session->atom("UTF8_STRING");
    for (const quint32 other : m_session->windowListProperty(m_session->root(), m_session->atom("_NET_CLIENT_LIST"))) {
        // A window without a process id compares as different and is skipped.
        if (other == window.id
            || m_session->cardinalProperty(other, m_session->atom("_NET_WM_PID")) != quint32(window.processId))
            continue;
        const auto title = m_session->rawProperty(other, m_session->atom("_NET_WM_NAME"), utf8);
        if (!title)
            continue;
        for (const QString& name : folderNamesInTitle(QString::fromUtf8(*title)))
            if (names.contains(name))
                return true;
    }
    return false;
}

// The one tab whose folder the title names. None when no tab fits or when two different locations
// do, as with /a/Music and /b/Music under the title "Music".
std::optional<QString> DesktopFileManager::tabNamedByTitle(const QStringList& tabs, const QString& title)
{
    static const QStringList homeNames { QStringLiteral("Home"), QStringLiteral("홈") };
    const QStringList names = folderNamesInTitle(title);
    std::optional<QString> named;
    for (const QString& tab : tabs) {
        const QUrl url(tab);
        // A location that is not local is compared by the path in its URL, so its last component
        // can still match.
        const QString path = QDir::cleanPath(url.isLocalFile() ? url.toLocalFile() : url.path());
        const bool home = path == QDir::cleanPath(QDir::homePath())
            && std::any_of(homeNames.cbegin(), homeNames.cend(),
                           [&](const QString& word) { return names.contains(word); });
        // The root folder has no last component, so it is compared as a whole path.
        if (!names.contains(QFileInfo(path).fileName()) && !home
            && !(path == QLatin1String("/") && names.contains(path)))
            continue;
        // The same location open in two tabs is no conflict, as either gives the same folder.
        if (named && *named != tab)
            return std::nullopt;
        named = tab;
    }
    return named;
}

// The spellings under which Dolphin may hold a folder's address. "/home/u/Music" gives two, with
// and without the slash at the end; "/home/u/My Music" gives four, as the space can also stand
// unencoded.
QStringList DesktopFileManager::folderUrlForms(const QString& folder)
{
    const QString clean = QDir::cleanPath(folder);
    const QString plain = QUrl::fromLocalFile(clean).toString(QUrl::FullyEncoded);
    // The root's URL already ends in a slash, so a second form would be wrong.
    if (clean == QLatin1String("/"))
        return { plain };
    QStringList forms { plain, plain + QLatin1Char('/') };
    // Dolphin keeps some addresses as typed, with only what a URL must encode encoded.
    const QString readable = QUrl::fromLocalFile(clean).toString(QUrl::PrettyDecoded);
    if (readable != plain)
        forms += { readable, readable + QLatin1Char('/') };
    return forms;
}

// Asks the file manager to select a file, as a courtesy after the paste: nothing is reported back.
// A file manager that is not in the table is asked as well.
void DesktopFileManager::select(const QString& filePath)
{
    if (!m_connection.isConnected())
        return;
    // A file manager that would open a second window for the selection is not asked: the user's
    // window already shows the new file.
    if (const KnownFileManager* known = knownByProgram(programOf(DesktopEntries::byId(identifier())));
        known && !known->selectsInPlace)
        return;
    // ShowItems takes a list of URIs and a startup id; the id is left empty.
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("ShowItems"));
    call << QStringList { QUrl::fromLocalFile(filePath).toString(QUrl::FullyEncoded) } << QString();
    // Does not wait for an answer, so a slow or missing file manager does not hold up the caller.
    m_connection.call(call, QDBus::NoBlock);
}

} // namespace platform
