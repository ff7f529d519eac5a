#include "DesktopEntries.h"
#include "DesktopPaths.h"
#include "platform/SafeFiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <sys/stat.h>

#include <algorithm>
#include <limits>

namespace platform {

namespace {

// A real desktop entry is a few kilobytes; translations of many languages stay well below this.
// Anything past it is not read, so a huge or endless file cannot hold the look-up up.
constexpr qint64 maxEntryBytes = 1 << 20;
// Deeper folders are no application layout any desktop uses; the bound keeps a strange tree cheap.
constexpr int maxFolderDepth = 8;

constexpr QLatin1StringView suffix(".desktop");

QString withoutSuffix(const QString& name)
{
    return name.endsWith(suffix) ? name.chopped(suffix.size()) : name;
}

// A change of a folder (a file added, removed or renamed) shows in its modification and status
// times, to the nanosecond, so a file written right after a look-up is still seen.
struct Stamp {
    QString folder;
    qint64 modified { -1 };
    qint64 changed { -1 };
    bool operator==(const Stamp&) const = default;
};

Stamp stampOf(const QString& folder)
{
    Stamp stamp { folder };
    struct stat info { };
    if (::stat(QFile::encodeName(folder).constData(), &info) == 0 && S_ISDIR(info.st_mode)) {
        stamp.modified = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        stamp.changed = qint64(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    }
    return stamp;
}

struct FileStamp {
    qint64 modified { -1 };
    qint64 size { -1 };
    bool operator==(const FileStamp&) const = default;
};

FileStamp fileStampOf(const QString& path)
{
    struct stat info { };
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return {};
    return { qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec, qint64(info.st_size) };
}

struct Index {
    QStringList folders;
    QList<Stamp> stamps;
    QList<std::pair<QString, QString>> files; // id and path, the winning file of each id, in folder order
    QHash<QString, QString> pathById;
};

// An entry as read, with all of its translated names: the user's language is chosen on every
// look-up, so a change of language never serves a name cached in the old one.
struct ParsedEntry {
    DesktopEntry entry; // name holds the untranslated Name
    QHash<QString, QString> localizedNames;
};

struct Parsed {
    FileStamp stamp;
    std::optional<ParsedEntry> entry;
};

QMutex cacheMutex;
Index cachedIndex;
QHash<QString, Parsed> parsedFiles;

void scanFolder(const QString& root, const QString& folder, int depth, Index& index)
{
    index.stamps.append(stampOf(folder));
    if (index.stamps.last().modified < 0)
        return;
    QDir dir(folder);
    // Sorted, so that a-b.desktop and a/b.desktop (the same id) resolve the same way every time.
    const QFileInfoList children = dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& child : children) {
        if (child.isDir()) {
            // Linked folders are not followed: a link back up would make the walk endless.
            if (!child.isSymLink() && depth < maxFolderDepth)
                scanFolder(root, child.filePath(), depth + 1, index);
            continue;
        }
        if (!child.fileName().endsWith(suffix))
            continue;
        QString relative = QDir(root).relativeFilePath(child.filePath());
        QString id = withoutSuffix(relative.replace(QLatin1Char('/'), QLatin1Char('-')));
        if (index.pathById.contains(id))
            continue;
        index.pathById.insert(id, child.filePath());
        index.files.append({ id, child.filePath() });
    }
}

bool isCurrent(const Index& index, const QStringList& folders)
{
    if (index.folders != folders || index.stamps.isEmpty())
        return false;
    return std::all_of(index.stamps.begin(), index.stamps.end(),
                       [](const Stamp& stamp) { return stampOf(stamp.folder) == stamp; });
}

// Call with cacheMutex held.
const Index& currentIndex()
{
    const QStringList folders = DesktopEntries::applicationFolders();
    if (!isCurrent(cachedIndex, folders)) {
        Index index;
        index.folders = folders;
        for (const QString& folder : folders)
            scanFolder(folder, folder, 0, index);
        cachedIndex = std::move(index);
    }
    return cachedIndex;
}

std::optional<ParsedEntry> parseEntry(const QByteArray& bytes, const QString& id, const QString& path);

DesktopEntry resolved(const ParsedEntry& parsed, const QStringList& tags)
{
    DesktopEntry entry = parsed.entry;
    for (const QString& tag : tags) {
        auto it = parsed.localizedNames.constFind(tag);
        if (it != parsed.localizedNames.constEnd() && !it->isEmpty()) {
            entry.name = DesktopEntries::unescape(*it);
            break;
        }
    }
    return entry;
}

// Call with cacheMutex held.
std::optional<DesktopEntry> parsedFile(const QString& id, const QString& path, const QStringList& tags)
{
    FileStamp stamp = fileStampOf(path);
    auto it = parsedFiles.find(path);
    if (it == parsedFiles.end() || it->stamp != stamp || (it->entry && it->entry->entry.id != id)) {
        // Opened only as a regular file: a FIFO named like an entry must not stall the index.
        const std::unique_ptr<QFile> file = openRegularFile(path, std::numeric_limits<qint64>::max());
        std::optional<ParsedEntry> entry;
        if (file)
            entry = parseEntry(file->read(maxEntryBytes), id, path);
        it = parsedFiles.insert(path, { stamp, entry });
    }
    if (!it->entry)
        return std::nullopt;
    return resolved(*it->entry, tags);
}

QString idForPath(const QString& path)
{
    const QString absolute = QFileInfo(path).absoluteFilePath();
    for (const QString& folder : DesktopEntries::applicationFolders()) {
        const QString prefix = QDir::cleanPath(folder) + QLatin1Char('/');
        if (absolute.startsWith(prefix)) {
            QString relative = absolute.mid(prefix.size());
            return withoutSuffix(relative.replace(QLatin1Char('/'), QLatin1Char('-')));
        }
    }
    return withoutSuffix(QFileInfo(path).fileName());
}

// Spaces and tabs around '=' are layout; any other character belongs to the key or value.
QByteArrayView blanksTrimmed(QByteArrayView text)
{
    while (!text.isEmpty() && (text.front() == ' ' || text.front() == '\t'))
        text = text.sliced(1);
    while (!text.isEmpty() && (text.back() == ' ' || text.back() == '\t'))
        text.chop(1);
    return text;
}

bool booleanValue(const QString& value)
{
    return value.trimmed() == QLatin1String("true");
}

std::optional<ParsedEntry> parseEntry(const QByteArray& bytes, const QString& id, const QString& path)
{
    QHash<QString, QString> values;          // plain keys, the first of each wins
    QHash<QString, QString> localizedNames;  // Name[tag]
    bool inGroup = false;
    bool sawGroup = false;
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        QByteArray trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith('#'))
            continue;
        if (trimmed.startsWith('[')) {
            if (inGroup)
                break; // the main group ends at the next one; the actions after it are not ours
            inGroup = trimmed == "[Desktop Entry]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        if (!inGroup)
            continue;
        qsizetype equals = line.indexOf('=');
        if (equals <= 0)
            continue;
        // A value's own spaces at its ends are written \s.
        QString key = QString::fromUtf8(blanksTrimmed(QByteArrayView(line).first(equals)));
        QString value = QString::fromUtf8(blanksTrimmed(QByteArrayView(line).sliced(equals + 1)));
        qsizetype bracket = key.indexOf(QLatin1Char('['));
        if (bracket > 0 && key.endsWith(QLatin1Char(']'))) {
            if (key.left(bracket) == QLatin1String("Name")) {
                QString tag = key.mid(bracket + 1, key.size() - bracket - 2);
                if (!localizedNames.contains(tag))
                    localizedNames.insert(tag, value);
            }
            continue;
        }
        if (!values.contains(key))
            values.insert(key, value);
    }
    if (!sawGroup)
        return std::nullopt;

    DesktopEntry entry;
    entry.id = id;
    entry.path = path;
    entry.name = DesktopEntries::unescape(values.value(QStringLiteral("Name")));
    entry.exec = DesktopEntries::unescape(values.value(QStringLiteral("Exec")));
    entry.startupWMClass = DesktopEntries::unescape(values.value(QStringLiteral("StartupWMClass")));
    entry.icon = DesktopEntries::unescape(values.value(QStringLiteral("Icon")));
    entry.type = DesktopEntries::unescape(values.value(QStringLiteral("Type")));
    entry.categories = DesktopEntries::listValue(values.value(QStringLiteral("Categories")));
    entry.mimeTypes = DesktopEntries::listValue(values.value(QStringLiteral("MimeType")));
    entry.onlyShowIn = DesktopEntries::listValue(values.value(QStringLiteral("OnlyShowIn")));
    entry.notShowIn = DesktopEntries::listValue(values.value(QStringLiteral("NotShowIn")));
    entry.noDisplay = booleanValue(values.value(QStringLiteral("NoDisplay")));
    entry.hidden = booleanValue(values.value(QStringLiteral("Hidden")));
    return ParsedEntry { std::move(entry), std::move(localizedNames) };
}

QList<DesktopEntry> allLocked()
{
    QList<DesktopEntry> entries;
    const Index& index = currentIndex();
    const QStringList tags = DesktopEntries::localeTags();
    entries.reserve(index.files.size());
    for (const auto& [id, path] : index.files)
        if (auto entry = parsedFile(id, path, tags))
            entries.append(*entry);
    return entries;
}

bool isApplication(const DesktopEntry& entry)
{
    return !entry.hidden && (entry.type.isEmpty() || entry.type == QLatin1String("Application"));
}

} // namespace

QStringList DesktopEntries::applicationFolders()
{
    QStringList folders;
    auto add = [&](const QString& base) {
        if (QDir::isAbsolutePath(base)) {
            QString folder = QDir::cleanPath(base + QStringLiteral("/applications"));
            if (!folders.contains(folder))
                folders.append(folder);
        }
    };
    add(DesktopPaths().applicationSupport());
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        add(dir);
    return folders;
}

QStringList DesktopEntries::localeTags()
{
    QString locale;
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        locale = qEnvironmentVariable(variable);
        if (!locale.isEmpty())
            break;
    }
    if (locale.isEmpty() || locale == QLatin1String("C") || locale == QLatin1String("POSIX"))
        return {};
    QString modifier;
    qsizetype at = locale.indexOf(QLatin1Char('@'));
    if (at >= 0) {
        modifier = locale.mid(at + 1);
        locale.truncate(at);
    }
    qsizetype dot = locale.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        locale.truncate(dot);
    QString language = locale.section(QLatin1Char('_'), 0, 0);
    QString country = locale.contains(QLatin1Char('_')) ? locale.section(QLatin1Char('_'), 1) : QString();
    QStringList tags;
    if (!country.isEmpty() && !modifier.isEmpty())
        tags.append(language + QLatin1Char('_') + country + QLatin1Char('@') + modifier);
    if (!country.isEmpty())
        tags.append(language + QLatin1Char('_') + country);
    if (!modifier.isEmpty())
        tags.append(language + QLatin1Char('@') + modifier);
    if (!language.isEmpty())
        tags.append(language);
    return tags;
}

QString DesktopEntries::unescape(const QString& value)
{
    if (!value.contains(QLatin1Char('\\')))
        return value;
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        QChar c = value[i];
        if (c != QLatin1Char('\\') || i + 1 == value.size()) {
            out += c;
            continue;
        }
        QChar next = value[++i];
        switch (next.unicode()) {
        case 's': out += QLatin1Char(' '); break;
        case 'n': out += QLatin1Char('\n'); break;
        case 't': out += QLatin1Char('\t'); break;
        case 'r': out += QLatin1Char('\r'); break;
        case '\\': out += QLatin1Char('\\'); break;
        default: out += c; out += next; break; // not ours to resolve (e.g. the Exec quoting)
        }
    }
    return out;
}

QStringList DesktopEntries::listValue(const QString& value)
{
    QStringList items;
    QString current;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value[i];
        if (c == QLatin1Char('\\') && i + 1 < value.size()) {
            // An escape is one unit: in "a\\;b" the ';' after the escaped backslash separates.
            const QChar next = value[++i];
            if (next != QLatin1Char(';'))
                current += c; // the escape stays, resolved with the others below
            current += next;
        } else if (c == QLatin1Char(';')) {
            if (!current.isEmpty())
                items.append(unescape(current));
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.isEmpty())
        items.append(unescape(current));
    return items;
}

std::optional<DesktopEntry> DesktopEntries::fromBytes(const QByteArray& bytes, const QString& id,
                                                     const QStringList& localeTags)
{
    if (auto parsed = parseEntry(bytes, id, QString()))
        return resolved(*parsed, localeTags);
    return std::nullopt;
}

std::optional<DesktopEntry> DesktopEntries::byId(const QString& id)
{
    const QString plain = withoutSuffix(id);
    if (plain.isEmpty())
        return std::nullopt;
    QMutexLocker lock(&cacheMutex);
    const Index& index = currentIndex();
    auto it = index.pathById.constFind(plain);
    if (it == index.pathById.constEnd())
        return std::nullopt;
    return parsedFile(plain, *it, localeTags());
}

std::optional<DesktopEntry> DesktopEntries::atPath(const QString& path)
{
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return std::nullopt;
    const QString id = idForPath(path);
    QMutexLocker lock(&cacheMutex);
    return parsedFile(id, QFileInfo(path).absoluteFilePath(), localeTags());
}

std::optional<DesktopEntry> DesktopEntries::forWindow(const QString& wmClassInstance, const QString& wmClass)
{
    QStringList names;
    for (const QString& name : { wmClassInstance, wmClass })
        if (!name.isEmpty() && !names.contains(name))
            names.append(name);
    if (names.isEmpty())
        return std::nullopt;

    QList<DesktopEntry> entries;
    {
        QMutexLocker lock(&cacheMutex);
        entries = allLocked();
    }
    entries.removeIf([](const DesktopEntry& entry) { return !isApplication(entry); });

    // The instance comes first in every rule: browsers' web applications share the browser's
    // class and differ only in the instance, which their own entries name.
    for (const QString& name : names)
        for (const DesktopEntry& entry : entries)
            if (!entry.startupWMClass.isEmpty() && entry.startupWMClass.compare(name, Qt::CaseInsensitive) == 0)
                return entry;
    for (const QString& name : names) {
        const QString plain = withoutSuffix(name);
        for (const DesktopEntry& entry : entries)
            if (entry.id.compare(plain, Qt::CaseInsensitive) == 0)
                return entry;
    }
    for (const QString& name : names) {
        const QString plain = withoutSuffix(name);
        for (const DesktopEntry& entry : entries) {
            qsizetype dot = entry.id.lastIndexOf(QLatin1Char('.'));
            if (dot > 0 && entry.id.mid(dot + 1).compare(plain, Qt::CaseInsensitive) == 0)
                return entry;
        }
    }
    return std::nullopt;
}

QList<DesktopEntry> DesktopEntries::all()
{
    QMutexLocker lock(&cacheMutex);
    return allLocked();
}

bool DesktopEntries::shownInMenus(const DesktopEntry& entry, const QString& currentDesktop)
{
    if (!isApplication(entry) || entry.noDisplay)
        return false;
    // Desktop names compare case-insensitively: sessions spell "GNOME" and "gnome" alike.
    const QStringList desktops = currentDesktop.toLower().split(u':', Qt::SkipEmptyParts);
    const auto named = [&](const QStringList& list) {
        for (const QString& name : list)
            if (desktops.contains(name.toLower()))
                return true;
        return false;
    };
    if (!entry.onlyShowIn.isEmpty() && !named(entry.onlyShowIn))
        return false;
    return !named(entry.notShowIn);
}

} // namespace platform
