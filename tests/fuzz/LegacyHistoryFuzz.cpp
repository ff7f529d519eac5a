// The older JSON history: the store is built over a data folder holding "history.json", so
// decoding, the date adjustment, duplicate skipping, widening and the transaction all run. The
// file is either any bytes or records written by the file's rules from chosen values (which
// must then decode as those values). Whatever it holds: an entry the database already had is
// never lost; a readable file whose records can all be stored imports every one of them, with
// its values, and is renamed to the backup name unchanged; a file that cannot be read or
// stored is left exactly as it was, and the database keeps only what it had.

#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/DataFiles.h"
#include "store/HistoryDatabase.h"
#include "store/LegacyHistory.h"

#include "FuzzInput.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

const QUuid kept = QUuid::fromString(QStringLiteral("{0F8FAD5B-D9CB-469F-A165-70867728950E}"));
const QString keptText = QStringLiteral("이미 있던 항목");


void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::abort();
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// Records as an earlier version wrote them, and the file that holds them.
QList<LegacyHistory::Record> chosenRecords(FuzzInput& in, QByteArray& file)
{
    // A few ids repeat on purpose: the kept entry's, and each other.
    static const QUuid pool[] = { kept, QUuid::fromString(QStringLiteral("{6F9619FF-8B86-D011-B42D-00C04FC964FF}")) };
    QList<LegacyHistory::Record> records;
    QJsonArray array;
    for (int n = in.byte() % 5; n > 0 && in.size; --n) {
        LegacyHistory::Record record;
        ClipItem& item = record.item;
        QJsonObject object;
        const uint8_t idChoice = in.byte();
        if (idChoice < 16) {
            item.id = pool[idChoice % 2];
        } else {
            QByteArray id = in.bytes(16).leftJustified(16, '\0');
            id[0] = char(id[0] | 1);
            item.id = QUuid::fromRfc4122(id);
        }
        // Either case of the hexadecimal digits is the same id.
        QString idText = item.id.toString(QUuid::WithoutBraces);
        object.insert(QStringLiteral("id"), in.flag() ? idText.toUpper() : idText);
        item.kind = ClipItem::Kind(in.byte() % 3);
        object.insert(QStringLiteral("kind"), ClipItem::rawValue(item.kind));
        item.text = in.flag() ? keptText : in.text(16);
        object.insert(QStringLiteral("text"), item.text);
        if (in.flag()) {
            record.rtf = in.bytes(in.byte() % 12);
            item.hasRTF = true;
            object.insert(QStringLiteral("rtf"), QString::fromLatin1(record.rtf->toBase64()));
        } else if (in.flag()) {
            object.insert(QStringLiteral("rtf"), QJsonValue::Null);
        }
        auto optional = [&](const QString& key, OptionalString& field) {
            const uint8_t choice = in.byte() % 3;
            if (choice == 0)
                return;
            if (choice == 1) {
                object.insert(key, QJsonValue::Null);
                return;
            }
            field = in.text(16);
            object.insert(key, *field);
        };
        optional(QStringLiteral("imageFile"), item.imageFile);
        optional(QStringLiteral("imageHash"), item.imageHash);
        optional(QStringLiteral("sourceApp"), item.sourceApp);
        QJsonArray paths;
        for (int k = in.byte() % 3; k > 0; --k) {
            item.filePaths.append(in.text(16));
            paths.append(item.filePaths.last());
        }
        object.insert(QStringLiteral("filePaths"), paths);
        const qint64 seconds = in.number<quint32>() % 4'102'444'800; // up to 2100
        const int offset = in.flag() ? (int(in.byte() % 49) - 24) * 1800 : 0;
        item.date = double(seconds);
        const QDateTime date = offset ? QDateTime::fromSecsSinceEpoch(seconds, Qt::OffsetFromUTC, offset)
                                      : QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        object.insert(QStringLiteral("date"), date.toString(Qt::ISODate));
        item.pinned = in.flag();
        object.insert(QStringLiteral("pinned"), item.pinned);
        if (in.flag())
            object.insert(QStringLiteral("addedLater"), 3);
        array.append(object);
        records.append(record);
    }
    file = QJsonDocument(array).toJson(in.flag() ? QJsonDocument::Compact : QJsonDocument::Indented);
    return records;
}

bool sameRecord(const LegacyHistory::Record& a, const LegacyHistory::Record& b)
{
    const ClipItem& x = a.item;
    const ClipItem& y = b.item;
    // A name that is no plain file name is read as no file at all.
    const OptionalString file = x.imageFile && DataFiles::isPlainFileName(*x.imageFile) ? x.imageFile : OptionalString();
    return a.rtf == b.rtf && x.id == y.id && x.kind == y.kind && x.text == y.text && x.hasRTF == y.hasRTF
        && file == y.imageFile && x.imageHash == y.imageHash && x.filePaths == y.filePaths && x.date == y.date
        && x.pinned == y.pinned && x.sourceApp == y.sourceApp;
}

// The same entry, as far as the import keeps it: its date may only have moved earlier.
bool imported(const LegacyHistory::Record& record, const ClipItem& item)
{
    LegacyHistory::Record loaded { item, record.rtf };
    loaded.item.date = record.item.date;
    return sameRecord(record, loaded) && item.date <= record.item.date;
}

bool duplicatesKept(const ClipItem& item)
{
    return item.id == kept
        || (item.kind == ClipItem::Kind::text
            && item.text.normalized(QString::NormalizationForm_C) == keptText.normalized(QString::NormalizationForm_C));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in { data, size };
    QByteArray file;
    std::optional<QList<LegacyHistory::Record>> chosen;
    if (in.flag())
        chosen = chosenRecords(in, file);
    else
        file = in.rest();
    const std::optional<QList<LegacyHistory::Record>> records = LegacyHistory::decode(file).records;
    if (chosen) {
        if (!records || records->size() != chosen->size())
            std::abort();
        for (qsizetype i = 0; i < chosen->size(); ++i)
            if (!sameRecord((*chosen)[i], (*records)[i]))
                std::abort();
    }

    QTemporaryDir root;
    platform::MemoryPlatform platform(root.path());
    const QString baseDir = platform.paths().applicationSupport() + "/Tavrilo";
    const QString legacyPath = baseDir + "/history.json";
    const QString backupPath = baseDir + "/history-before-1.5.json";
    QDir().mkpath(baseDir);
    {
        ClipItem item;
        item.id = kept;
        item.text = keptText;
        item.date = platform.clock().now() - 10;
        HistoryDatabase database(baseDir + "/history.sqlite");
        database.insert(item, std::nullopt);
    }
    writeFile(legacyPath, file);

    // The records that are no duplicates of the history; they can all be stored unless two
    // share an id.
    QList<LegacyHistory::Record> importable;
    bool storable = true;
    if (records) {
        QSet<QUuid> ids;
        for (const LegacyHistory::Record& record : *records) {
            if (duplicatesKept(record.item))
                continue;
            storable = storable && !ids.contains(record.item.id);
            ids.insert(record.item.id);
            importable.append(record);
        }
    }

    QList<ClipItem> inMemory;
    {
        ClipboardStore store(platform);
        inMemory = store.items();
    }
    HistoryDatabase database(baseDir + "/history.sqlite");
    const QList<ClipItem> stored = database.load();
    const auto find = [](const QList<ClipItem>& items, const QUuid& id) -> const ClipItem* {
        for (const ClipItem& item : items)
            if (item.id == id)
                return &item;
        return nullptr;
    };
    if (!find(inMemory, kept) || !find(stored, kept))
        std::abort();

    if (!records || !storable) {
        if (readFile(legacyPath) != file || QFile::exists(backupPath) || stored.size() != 1)
            std::abort();
        if (!records && inMemory.size() != 1)
            std::abort();
        return 0;
    }

    if (QFile::exists(legacyPath) || readFile(backupPath) != file)
        std::abort();
    if (stored.size() != 1 + importable.size() || inMemory.size() != stored.size())
        std::abort();
    for (const LegacyHistory::Record& record : importable) {
        const ClipItem* memory = find(inMemory, record.item.id);
        const ClipItem* row = find(stored, record.item.id);
        if (!memory || !row || !imported(record, *memory) || !imported(record, *row))
            std::abort();
        const std::optional<QByteArray> rtf = record.rtf && !record.rtf->isEmpty() ? record.rtf : std::nullopt;
        if (database.rtf(record.item.id) != rtf)
            std::abort();
    }
    return 0;
}
