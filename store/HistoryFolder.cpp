#include "store/HistoryFolder.h"

#include "platform/Log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The folder, readable by the user alone; an existing folder is tightened to that too (earlier
// versions made them 0755). A link is neither followed nor changed.
void makePrivateFolder(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray name = QFile::encodeName(path);
    ::mkdir(name.constData(), 0700);
    const int fd = ::open(name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    struct stat info { };
    if (::fstat(fd, &info) == 0 && (info.st_mode & 0077) != 0)
        ::fchmod(fd, info.st_mode & 0700);
    ::close(fd);
}

// The database file is created private before SQLite opens it (SQLite would create it 0644,
// and gives its journal the same mode as the database).
void makePrivateFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);
        ::close(fd);
    }
}

// Sets a file aside beside the damaged database, the same name with its suffix; true when there
// was nothing to move or it moved.
bool setAside(const QString& from, const QString& to)
{
    if (!QFileInfo::exists(from) && !QFileInfo(from).isSymLink())
        return true;
    return QFile::rename(from, to);
}

} // namespace

HistoryFolder::HistoryFolder(QString baseDir, platform::Log& log, std::chrono::milliseconds busyTimeout)
    : m_baseDir(std::move(baseDir))
    , m_imagesDir(m_baseDir + QStringLiteral("/images"))
    , m_log(log)
    , m_busyTimeout(busyTimeout)
{
    makePrivateFolder(m_baseDir);
    makePrivateFolder(m_imagesDir);
    tidy();
}

QString HistoryFolder::databasePath() const
{
    return m_baseDir + QStringLiteral("/history.sqlite");
}

void HistoryFolder::tidy()
{
    // Files of the data folder itself (the database and its journal, the older history and what
    // was set aside) become the user's alone, as the database is made; links are left as they are.
    const QByteArray base = QFile::encodeName(m_baseDir);
    const int fd = ::open(base.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        for (const QString& name : QDir(m_baseDir).entryList(QDir::Files | QDir::Hidden | QDir::System)) {
            const QByteArray entry = QFile::encodeName(name);
            struct stat info { };
            if (::fstatat(fd, entry.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode)
                && (info.st_mode & 0077) != 0 && ::fchmodat(fd, entry.constData(), info.st_mode & 0700, 0) != 0)
                continue; // left as it is; the next tidy tries again
        }
        ::close(fd);
    }
    if (imagesFolderUsable())
        images().tidy();
}

bool HistoryFolder::imagesFolderUsable()
{
    const DataFiles::ImageFolder folder = images();
    bool usable = folder.isUsable();
    // Deleted while the program runs: made again, as at start.
    if (!usable && !QFileInfo::exists(m_imagesDir) && !QFileInfo(m_imagesDir).isSymLink()) {
        makePrivateFolder(m_imagesDir);
        usable = folder.isUsable();
    }
    if (!usable && !m_imagesFolderRefused)
        m_log.error(QStringLiteral("images folder is not a real folder (a link or missing); no image is "
                                   "written or deleted until it is: %1")
                        .arg(m_imagesDir));
    m_imagesFolderRefused = !usable;
    return usable;
}

std::optional<QString> HistoryFolder::imagePath(const ClipItem& item) const
{
    if (!item.imageFile || !DataFiles::isPlainFileName(*item.imageFile))
        return std::nullopt;
    return m_imagesDir + QLatin1Char('/') + *item.imageFile;
}

bool HistoryFolder::isDatabasePathFree() const
{
    const QFileInfo existing(databasePath());
    return !existing.exists() && !existing.isSymLink();
}

std::unique_ptr<HistoryDatabase> HistoryFolder::openWritable() const
{
    const QString path = databasePath();
    makePrivateFile(path);
    return std::make_unique<HistoryDatabase>(path, HistoryDatabase::Access::readWrite, m_busyTimeout);
}

HistoryFolder::Opened HistoryFolder::open(double now)
{
    Opened opened;
    const QString path = databasePath();
    // A folder or a FIFO under the database's name is not handed to SQLite (a FIFO would block
    // the start); the name is watched, and a database is made there once it is free.
    const QFileInfo existing(path);
    if ((existing.exists() || existing.isSymLink()) && !existing.isFile()) {
        m_log.error(QStringLiteral("history could not be opened: %1 is not a file").arg(path));
        opened.waitingForFreePath = true;
        opened.problem = Problem::notAHistory;
        return opened;
    }
    // Not this program's history, or a later version's: opening it for writing would already
    // stamp it, so it is looked at read-only first and left as it is. The copies live in memory
    // until the name is free, as for anything else in the way.
    if (existing.exists()) {
        const HistoryDatabase::Origin origin = HistoryDatabase::origin(path);
        if (origin == HistoryDatabase::Origin::foreign || origin == HistoryDatabase::Origin::newer) {
            const bool newer = origin == HistoryDatabase::Origin::newer;
            m_log.error(QStringLiteral("history could not be opened: %1 %2; left as it is")
                            .arg(path,
                                 newer ? QStringLiteral("is the history of a later version")
                                       : QStringLiteral("is not this program's history")));
            opened.waitingForFreePath = true;
            opened.problem = newer ? Problem::newerHistory : Problem::notAHistory;
            return opened;
        }
    }
    try {
        auto database = openWritable();
        opened.items = database->load();
        opened.database = std::move(database);
        return opened;
    } catch (const HistoryDatabase::Failure& failure) {
        const int primary = failure.code & 0xFF;
        if (primary != 11 && primary != 26) {
            m_log.error(QStringLiteral("history could not be opened: %1").arg(failure.text()));
            opened.items.clear();
            // A folder or file that cannot be written (SQLITE_READONLY, SQLITE_CANTOPEN for the
            // journal, SQLITE_PERM, SQLITE_IOERR, SQLITE_FULL for the stamp of the open) may still
            // be read; a locked file is not waited on a second time.
            if ((primary == 8 || primary == 14 || primary == 3 || primary == 10 || primary == 13)
                && openReadOnly(opened, primary == 13 ? Problem::diskFull : Problem::readOnly))
                return opened;
            // SQLITE_ERROR here is a table of another shape ("no such column"): like any other
            // database that is not this program's, it waits for its name to be free.
            opened.problem = primary == 1 ? Problem::notAHistory : Problem::notOpened;
            opened.waitingForFreePath = primary == 1;
            return opened;
        }
        m_log.error(QStringLiteral("history is damaged: %1").arg(failure.description));
    }
    opened.items.clear();

    // The damaged file goes aside with whatever journal SQLite left beside it: a fresh database
    // under the old name would otherwise inherit that journal and have it played back into it.
    const QString damaged = m_baseDir + QStringLiteral("/history-damaged-%1.sqlite").arg(qint64(now));
    if (!QFile::rename(path, damaged)) {
        opened.problem = Problem::notOpened;
        return opened;
    }
    for (const char* suffix : { "-journal", "-wal", "-shm" })
        if (!setAside(path + QLatin1String(suffix), damaged + QLatin1String(suffix))) {
            opened.problem = Problem::notOpened; // a leftover journal must not meet a fresh database
            return opened;
        }
    try {
        opened.database = openWritable();
    } catch (const HistoryDatabase::Failure&) {
        opened.problem = Problem::notOpened;
    }
    return opened;
}

bool HistoryFolder::openReadOnly(Opened& opened, Problem problem) const
{
    try {
        auto database = std::make_unique<HistoryDatabase>(databasePath(), HistoryDatabase::Access::readOnly,
                                                          m_busyTimeout);
        opened.items = database->load();
        opened.database = std::move(database);
    } catch (const HistoryDatabase::Failure&) {
        opened.items.clear();
        return false;
    }
    opened.problem = problem;
    return true;
}
