#include "store/LegacyImport.h"

#include "platform/Clock.h"
#include "platform/Log.h"
#include "platform/SafeFiles.h"
#include "store/DataFiles.h"
#include "store/HistoryDatabase.h"
#include "store/LegacyHistory.h"
#include "store/Preferences.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>

namespace {

const QString legacyFileName = QStringLiteral("history.json");
const QString backupFileName = QStringLiteral("history-before-1.5.json");
constexpr double backupLifetime = 7 * 86'400.0;

// The entries already in the history, in the forms a record is compared with: texts by
// canonical equivalence, image hashes as they are, file lists exactly (as keys of a set they
// match just when ClipItem::sameFileList says they are one copy).
struct ExistingEntries {
    explicit ExistingEntries(const QList<ClipItem>& items)
    {
        for (const ClipItem& item : items) {
            ids.insert(item.id);
            switch (item.kind) {
            case ClipItem::Kind::text:
                texts.insert(item.text.normalized(QString::NormalizationForm_C));
                break;
            case ClipItem::Kind::image:
                if (item.imageHash)
                    imageHashes.insert(*item.imageHash);
                break;
            case ClipItem::Kind::files:
                fileLists.insert(item.filePaths);
                break;
            }
        }
    }

    bool duplicates(const ClipItem& item) const
    {
        if (ids.contains(item.id))
            return true;
        switch (item.kind) {
        case ClipItem::Kind::text:
            return texts.contains(item.text.normalized(QString::NormalizationForm_C));
        case ClipItem::Kind::image:
            return item.imageHash && imageHashes.contains(*item.imageHash);
        case ClipItem::Kind::files:
            return fileLists.contains(item.filePaths);
        }
        return false;
    }

    QSet<QUuid> ids;
    QSet<QString> texts;
    QSet<QString> imageHashes;
    QSet<QStringList> fileLists;
};

// When the user never chose a period, the shortest one that still keeps the oldest of the dates
// through the sweep at start; none when the default keeps it already. A stored choice is never
// changed.
std::optional<Retention::Period> widened(std::optional<Retention::Period> stored, Retention::Period fallback,
                                         const QList<double>& dates, double now)
{
    if (stored || dates.isEmpty())
        return std::nullopt;
    const double oldest = *std::min_element(dates.begin(), dates.end());
    if (Retention::covers(fallback, oldest, now))
        return std::nullopt;
    return Retention::shortestCovering(oldest, now);
}

} // namespace

LegacyImport::LegacyImport(QString baseDir, Preferences& preferences, platform::Clock& clock, platform::Log& log)
    : m_baseDir(std::move(baseDir))
    , m_preferences(preferences)
    , m_clock(clock)
    , m_log(log)
{
}

void LegacyImport::removeBackup(const QString& baseDir)
{
    QFile::remove(baseDir + QLatin1Char('/') + backupFileName);
}

void LegacyImport::couldNotImport(const QString& description) const
{
    m_log.error(QStringLiteral("history.json could not be imported: %1").arg(description));
}

void LegacyImport::couldNotRead()
{
    m_log.error(QStringLiteral("history.json could not be read; left as it is"));
    m_failed = true;
}

QList<ClipItem> LegacyImport::run(const QList<ClipItem>& existing, HistoryDatabase* database)
{
    const QString legacyPath = m_baseDir + QLatin1Char('/') + legacyFileName;
    const QString backupPath = m_baseDir + QLatin1Char('/') + backupFileName;
    const double now = m_clock.now();

    // An unreadable date leaves the backup alone.
    const QFileInfo backup(backupPath);
    if (backup.exists()) {
        const QDateTime modified = backup.lastModified();
        if (modified.isValid() && modified.toMSecsSinceEpoch() / 1000.0 < now - backupLifetime)
            removeBackup(m_baseDir);
    }

    // Only a regular file of a size such a history can have: a FIFO in its place would hold the
    // start up for good, a device would fill the memory. A missing file is the usual case.
    int readError = 0;
    std::unique_ptr<QFile> file = platform::openRegularFile(legacyPath, DataFiles::maximumLegacyHistoryBytes,
                                                            &readError);
    if (!file) {
        if (readError != ENOENT)
            couldNotRead();
        return {};
    }

    // The file can be hundreds of megabytes: it is decoded as it is read, and each record is held
    // once (the list below takes it over), its RTF only until it is written.
    LegacyHistory::Decoded decoded = LegacyHistory::decode(*file, DataFiles::maximumLegacyHistoryBytes);
    file.reset();
    if (!decoded.records) {
        couldNotRead();
        return {};
    }

    // The file's order is the history's order, newest first, whatever its dates say: each date
    // is at least 1 ms before the one above it.
    const ExistingEntries known(existing);
    QList<LegacyHistory::Record> imported;
    double previous = platform::distantFuture;
    for (LegacyHistory::Record& record : *decoded.records) {
        record.item.date = std::min(record.item.date, previous - 0.001);
        previous = record.item.date;
        // Records of the file are compared with the loaded history only, not with each other.
        if (!known.duplicates(record.item))
            imported.append(std::move(record));
    }
    decoded.records.reset();

    // Written before anything else changes: an import the database refuses (a duplicate id rolls
    // it all back) leaves the history in memory and the retention periods as they were. Without
    // a database the entries live in memory for this run; the file stays for the next.
    if (database) {
        try {
            database->transaction([&] {
                for (const LegacyHistory::Record& record : std::as_const(imported))
                    database->insert(record.item, record.rtf);
            });
        } catch (const HistoryDatabase::Failure& failure) {
            couldNotImport(failure.text());
            m_failed = true;
            return {};
        } catch (const std::exception& error) {
            couldNotImport(QString::fromUtf8(error.what()));
            m_failed = true;
            return {};
        }
    }

    // Pinned entries are never expired and do not count.
    QList<double> textDates, imageDates;
    QList<ClipItem> items;
    items.reserve(imported.size());
    for (LegacyHistory::Record& record : imported) {
        if (!record.item.pinned)
            (record.item.kind == ClipItem::Kind::image ? imageDates : textDates).append(record.item.date);
        items.append(std::move(record.item));
    }
    imported.clear();
    if (const auto period = widened(m_preferences.storedTextPeriod(), Preferences::defaultTextPeriod, textDates, now))
        m_preferences.setTextPeriod(*period);
    if (const auto period = widened(m_preferences.storedImagePeriod(), Preferences::defaultImagePeriod, imageDates, now))
        m_preferences.setImagePeriod(*period);

    if (!database)
        return items;

    QSet<QUuid> stored;
    try {
        for (const QUuid& id : database->ids())
            stored.insert(id);
    } catch (const HistoryDatabase::Failure& failure) {
        couldNotImport(failure.text());
        return items;
    }
    for (const ClipItem& item : std::as_const(items))
        if (!stored.contains(item.id)) {
            m_log.error(QStringLiteral("imported history is incomplete; history.json left as it is"));
            return items;
        }

    removeBackup(m_baseDir);
    QFile legacy(legacyPath);
    if (!legacy.rename(backupPath)) {
        couldNotImport(legacy.errorString());
        return items;
    }
    QFile moved(backupPath);
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(qint64(now * 1000.0), Qt::UTC);
    if (!moved.open(QIODevice::ReadWrite) || !moved.setFileTime(stamp, QFileDevice::FileModificationTime)) {
        couldNotImport(moved.errorString());
        return items;
    }
    moved.close();
    m_log.info(QStringLiteral("imported %1 items from history.json").arg(items.size()));
    return items;
}
