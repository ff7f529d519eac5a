#include "store/ClipboardStore.h"
#include "store/LegacyHistory.h"

#include "platform/Platform.h"
#include "store/DataFiles.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <cerrno>

// The one-time import of "history.json", the whole history of earlier versions in one JSON array.
// Decoding is strict: one malformed record makes the whole file unreadable, and the file is then
// left where it is. Nothing of the file is kept until every imported entry is in the database.

namespace {

const QString legacyFileName = QStringLiteral("history.json");
const QString backupFileName = QStringLiteral("history-before-1.5.json");
constexpr double backupLifetime = 7 * 86'400.0;

// Thrown inside the decoder only; never leaves this file.
struct Unreadable { };

std::optional<QUuid> canonicalUuid(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "\\A[0-9A-Fa-f]{8}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{4}-[0-9A-Fa-f]{12}\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    return QUuid::fromString(text);
}

// An internet date-time to whole seconds: 2024-03-01T09:30:00Z or 2024-03-01T18:30:00+09:00.
std::optional<double> internetDate(const QString& text)
{
    static const QRegularExpression form(QStringLiteral(
        "\\A(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])(\\d{2}):?(\\d{2}))\\z"));
    const QRegularExpressionMatch m = form.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const auto number = [&](int group) { return m.captured(group).toInt(); };
    const QDate date(number(1), number(2), number(3));
    const int hour = number(4), minute = number(5), second = number(6);
    if (!date.isValid() || hour > 23 || minute > 59 || second > 59)
        return std::nullopt;
    qint64 offset = 0;
    if (!m.hasCaptured(7)) {
        const int offsetHours = number(9), offsetMinutes = number(10);
        if (offsetHours > 23 || offsetMinutes > 59)
            return std::nullopt;
        offset = (offsetHours * 3600 + offsetMinutes * 60) * (m.captured(8) == QLatin1String("-") ? -1 : 1);
    }
    const qint64 days = date.toJulianDay() - QDate(1970, 1, 1).toJulianDay();
    return double(days * 86'400 + hour * 3600 + minute * 60 + second - offset);
}

// Standard Base64 with its padding, nothing else (no line breaks, no URL alphabet).
std::optional<QByteArray> strictBase64(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("\\A(?:[A-Za-z0-9+/]{4})*(?:[A-Za-z0-9+/]{2}==|[A-Za-z0-9+/]{3}=)?\\z"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    auto decoded = QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

QJsonValue required(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined())
        throw Unreadable {};
    return value;
}

QString requiredString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = required(object, key);
    if (!value.isString())
        throw Unreadable {};
    return value.toString();
}

// Absent or null is none; any other type than a string is a malformed record.
std::optional<QString> optionalString(const QJsonObject& object, const QString& key)
{
    const QJsonValue value = object.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    if (!value.isString())
        throw Unreadable {};
    return value.toString();
}

LegacyRecord decodeRecord(const QJsonValue& value)
{
    if (!value.isObject())
        throw Unreadable {};
    const QJsonObject object = value.toObject();
    LegacyRecord record;
    ClipItem& item = record.item;

    const std::optional<QUuid> id = canonicalUuid(requiredString(object, QStringLiteral("id")));
    if (!id)
        throw Unreadable {};
    item.id = *id;

    const std::optional<ClipItem::Kind> kind = ClipItem::kindFromRawValue(requiredString(object, QStringLiteral("kind")));
    if (!kind)
        throw Unreadable {};
    item.kind = *kind;

    item.text = requiredString(object, QStringLiteral("text"));

    if (const std::optional<QString> rtf = optionalString(object, QStringLiteral("rtf"))) {
        record.rtf = strictBase64(*rtf);
        if (!record.rtf)
            throw Unreadable {};
        item.hasRTF = true;
    }

    // The name is joined to the images folder later, and the deletion of an entry deletes the
    // file it names: anything but a plain file name imports as an entry without a file.
    item.imageFile = optionalString(object, QStringLiteral("imageFile"));
    if (item.imageFile && !ClipboardStore::isPlainFileName(*item.imageFile))
        item.imageFile.reset();
    item.imageHash = optionalString(object, QStringLiteral("imageHash"));

    const QJsonValue paths = required(object, QStringLiteral("filePaths"));
    if (!paths.isArray())
        throw Unreadable {};
    for (const QJsonValue& path : paths.toArray()) {
        if (!path.isString())
            throw Unreadable {};
        item.filePaths.append(path.toString());
    }

    const std::optional<double> date = internetDate(requiredString(object, QStringLiteral("date")));
    if (!date)
        throw Unreadable {};
    item.date = *date;

    const QJsonValue pinned = required(object, QStringLiteral("pinned"));
    if (!pinned.isBool())
        throw Unreadable {};
    item.pinned = pinned.toBool();

    item.sourceApp = optionalString(object, QStringLiteral("sourceApp"));
    return record;
}

// The records in file order, or none when the bytes are not such a file (invalid UTF-8 included).
std::optional<QList<LegacyRecord>> decode(const QByteArray& bytes)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<LegacyRecord> records;
    try {
        for (const QJsonValue& value : document.array())
            records.append(decodeRecord(value));
    } catch (const Unreadable&) {
        return std::nullopt;
    }
    return records;
}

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

// When the user never chose a period, makes it just long enough for the oldest of the dates to
// survive the sweep at start. A stored choice is never changed.
void widen(platform::Platform& platform, const QString& key, ClipboardStore::Period defaultPeriod,
           const QList<double>& dates)
{
    if (ClipboardStore::period(platform.defaults(), key) || dates.isEmpty())
        return;
    const double oldest = *std::min_element(dates.begin(), dates.end());
    const double now = platform.clock().now();
    if (ClipboardStore::covers(defaultPeriod, oldest, now))
        return;
    for (const ClipboardStore::Period period : ClipboardStore::allPeriods())
        if (ClipboardStore::covers(period, oldest, now)) {
            platform.defaults().setInteger(key, qint64(period));
            return;
        }
}

} // namespace

std::optional<QList<LegacyRecord>> decodeLegacyHistory(const QByteArray& bytes)
{
    return decode(bytes);
}

void ClipboardStore::importLegacyHistory()
{
    const QString legacyPath = m_baseDir + QLatin1Char('/') + legacyFileName;
    const QString backupPath = m_baseDir + QLatin1Char('/') + backupFileName;
    const double now = m_platform.clock().now();

    // An unreadable date leaves the backup alone.
    const QFileInfo backup(backupPath);
    if (backup.exists()) {
        const QDateTime modified = backup.lastModified();
        if (modified.isValid() && modified.toMSecsSinceEpoch() / 1000.0 < now - backupLifetime)
            removeLegacyBackup();
    }

    // Only a regular file of a size such a history can have: a FIFO in its place would hold the
    // start up for good, a device would fill the memory. A missing file is the usual case.
    int readError = 0;
    const std::optional<QByteArray> bytes =
        DataFiles::readRegularFile(legacyPath, DataFiles::maximumLegacyHistoryBytes, &readError);
    if (!bytes) {
        if (readError != ENOENT)
            m_platform.log().error(QStringLiteral("history.json could not be read; left as it is"));
        return;
    }

    const std::optional<QList<LegacyRecord>> records = decode(*bytes);
    if (!records) {
        m_platform.log().error(QStringLiteral("history.json could not be read; left as it is"));
        return;
    }

    // The file's order is the history's order, newest first, whatever its dates say: each date
    // is at least 1 ms before the one above it.
    const ExistingEntries existing(m_items);
    QList<LegacyRecord> imported;
    double previous = platform::distantFuture;
    for (LegacyRecord record : *records) {
        record.item.date = std::min(record.item.date, previous - 0.001);
        previous = record.item.date;
        // Records of the file are compared with the loaded history only, not with each other.
        if (!existing.duplicates(record.item))
            imported.append(std::move(record));
    }

    const auto couldNotImport = [&](const QString& description) {
        m_platform.log().error(QStringLiteral("history.json could not be imported: %1").arg(description));
    };
    // Written before anything else changes: an import the database refuses (a duplicate id rolls
    // it all back) leaves the history in memory and the retention periods as they were. Without
    // a database the entries live in memory for this run; the file stays for the next.
    if (m_database) {
        try {
            m_database->transaction([&] {
                for (const LegacyRecord& record : std::as_const(imported))
                    m_database->insert(record.item, record.rtf);
            });
        } catch (const HistoryDatabase::Failure& failure) {
            couldNotImport(failure.text());
            return;
        } catch (const std::exception& error) {
            couldNotImport(QString::fromUtf8(error.what()));
            return;
        }
    }

    QList<double> textDates, imageDates;
    for (const LegacyRecord& record : std::as_const(imported))
        if (!record.item.pinned)
            (record.item.kind == ClipItem::Kind::image ? imageDates : textDates).append(record.item.date);
    widen(m_platform, QStringLiteral("keepTextDays"), Period::year, textDates);
    widen(m_platform, QStringLiteral("keepImageDays"), Period::month, imageDates);

    if (!imported.isEmpty()) {
        for (const LegacyRecord& record : std::as_const(imported)) {
            m_items.append(record.item);
            indexText(record.item);
        }
        // Stable: on equal dates an entry that was already there stays before an imported one.
        std::stable_sort(m_items.begin(), m_items.end(),
                         [](const ClipItem& a, const ClipItem& b) { return a.date > b.date; });
        emit itemsChanged();
    }

    if (!m_database)
        return;

    QSet<QUuid> stored;
    try {
        for (const ClipItem& item : m_database->load())
            stored.insert(item.id);
    } catch (const HistoryDatabase::Failure& failure) {
        couldNotImport(failure.text());
        return;
    }
    for (const LegacyRecord& record : std::as_const(imported))
        if (!stored.contains(record.item.id)) {
            m_platform.log().error(QStringLiteral("imported history is incomplete; history.json left as it is"));
            return;
        }

    removeLegacyBackup();
    QFile legacy(legacyPath);
    if (!legacy.rename(backupPath)) {
        couldNotImport(legacy.errorString());
        return;
    }
    QFile moved(backupPath);
    const QDateTime stamp = QDateTime::fromMSecsSinceEpoch(qint64(now * 1000.0), Qt::UTC);
    if (!moved.open(QIODevice::ReadWrite) || !moved.setFileTime(stamp, QFileDevice::FileModificationTime)) {
        couldNotImport(moved.errorString());
        return;
    }
    moved.close();
    m_platform.log().info(QStringLiteral("imported %1 items from history.json").arg(imported.size()));
}

void ClipboardStore::removeLegacyBackup()
{
    QFile::remove(m_baseDir + QLatin1Char('/') + backupFileName);
}
