#include "MakeItem.h"
#include "StoreFixture.h"

#include "support/TestSupport.h"

#include <QDateTime>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "store/DataFiles.h"

#include <sqlite3.h>
#include <unistd.h>

namespace {

constexpr double day = 86'400;

QString isoDate(double seconds)
{
    return QDateTime::fromSecsSinceEpoch(qint64(seconds), Qt::UTC).toString(Qt::ISODate);
}

QString newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
}

// One record of the older history with every required key; a test changes what it needs.
QJsonObject record(const QString& kind, const QString& text, double date)
{
    return QJsonObject {
        { "id", newId() },
        { "kind", kind },
        { "text", text },
        { "filePaths", QJsonArray {} },
        { "date", isoDate(date) },
        { "pinned", false },
    };
}

QJsonObject with(QJsonObject object, const QString& key, const QJsonValue& value)
{
    if (value.isUndefined())
        object.remove(key);
    else
        object.insert(key, value);
    return object;
}

class LegacyImportTest : public StoreTest {
protected:
    double now() { return platform.clock().now(); }
    QString legacyPath() const { return dataDir() + "/history.json"; }
    QString backupPath() const { return dataDir() + "/history-before-1.5.json"; }

    void writeHistory(const QByteArray& bytes) { ASSERT_TRUE(testsupport::writeFile(legacyPath(), bytes)); }
    void writeHistory(const QJsonArray& records) { writeHistory(QJsonDocument(records).toJson()); }

    // Entries already in the database before the store opens.
    void insertExisting(const QList<ClipItem>& items)
    {
        QDir().mkpath(dataDir());
        HistoryDatabase database(databasePath());
        for (const ClipItem& item : items)
            database.insert(item, std::nullopt);
    }
    QList<ClipItem> stored() { return HistoryDatabase(databasePath()).load(); }

    void setModified(const QString& path, double seconds)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::fromMSecsSinceEpoch(qint64(seconds * 1000), Qt::UTC),
                                     QFileDevice::FileModificationTime));
    }
    double modified(const QString& path) { return QFileInfo(path).lastModified().toMSecsSinceEpoch() / 1000.0; }

    // One notification that the older history did not come in, since `before` were posted.
    void expectToldOnce(int before)
    {
        ASSERT_TRUE(testsupport::waitForQueuedWork());
        EXPECT_EQ(platform.notifications().posts, before + 1);
        ASSERT_FALSE(platform.notifications().delivered.isEmpty());
        EXPECT_EQ(platform.notifications().delivered.last().title, QStringLiteral("이전 기록을 가져오지 못했습니다"));
    }

    void expectLeftAsItIs(const QByteArray& bytes)
    {
        QFile file(legacyPath());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), bytes);
        EXPECT_FALSE(QFileInfo::exists(backupPath()));
    }
};

// The file's order is the history's order whatever its dates say; every field arrives, the RTF
// beside the entry in the database; an existing entry stays before an imported one of equal date.
TEST_F(LegacyImportTest, ImportsInFileOrderWithStrictlyDecreasingDates)
{
    const double base = now() - 3 * day;
    // Exactly the date the second record will get (1 ms below the first).
    insertExisting({ makeItem(ClipItem::Kind::text, QStringLiteral("이미 있던 글"), base - 0.001) });

    QJsonObject first = record("text", QStringLiteral("첫째"), base);
    first.insert("rtf", QString::fromLatin1(QByteArray("{\\rtf1 hi}").toBase64()));
    first.insert("sourceApp", QStringLiteral("메모"));
    first.insert("pinned", true);
    QJsonObject second = record("files", QStringLiteral("a.txt\nb.txt"), base); // same date
    second.insert("filePaths", QJsonArray { "/home/u/a.txt", "/home/u/b.txt" });
    second.insert("rtf", QJsonValue::Null);
    QJsonObject third = record("image", QStringLiteral("이미지 10×10"), base + day); // later than the one above
    third.insert("imageFile", QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001.png"));
    third.insert("imageHash", QString(64, 'c'));
    third.insert("date", QStringLiteral("%1+09:00").arg(isoDate(base + day + 9 * 3600).chopped(1)));
    QJsonObject fourth = record("text", QStringLiteral("넷째"), base - day);
    fourth.insert("unknownKey", 42);
    fourth.insert("rtf", ""); // present, if empty: the entry still has its RTF form
    writeHistory(QJsonArray { first, second, third, fourth });

    open();
    ASSERT_EQ(store->items().size(), 5);
    const QList<ClipItem>& items = store->items();
    EXPECT_EQ(items[0].text, QStringLiteral("첫째"));
    EXPECT_EQ(items[1].text, QStringLiteral("이미 있던 글"));
    EXPECT_EQ(items[2].text, QStringLiteral("a.txt\nb.txt"));
    EXPECT_EQ(items[3].text, QStringLiteral("이미지 10×10"));
    EXPECT_EQ(items[4].text, QStringLiteral("넷째"));
    EXPECT_EQ(items[0].date, base);
    EXPECT_EQ(items[2].date, base - 0.001);
    EXPECT_NEAR(items[3].date, base - 0.002, 1e-6);
    EXPECT_EQ(items[4].date, base - day);

    EXPECT_EQ(items[0].id.toString(QUuid::WithoutBraces).toUpper(), first["id"].toString());
    EXPECT_TRUE(items[0].hasRTF);
    EXPECT_TRUE(items[0].pinned);
    EXPECT_EQ(items[0].sourceApp, QStringLiteral("메모"));
    EXPECT_FALSE(items[2].hasRTF);
    EXPECT_EQ(items[2].filePaths, (QStringList { "/home/u/a.txt", "/home/u/b.txt" }));
    EXPECT_EQ(items[3].kind, ClipItem::Kind::image);
    EXPECT_EQ(items[3].imageFile, QStringLiteral("0A1B2C3D-0000-4000-8000-000000000001.png"));
    EXPECT_EQ(items[3].imageHash, QString(64, 'c'));
    EXPECT_EQ(items[3].imageText, std::nullopt); // read at the next start

    const QList<ClipItem> rows = stored();
    ASSERT_EQ(rows.size(), 5);
    EXPECT_TRUE(rows[4].hasRTF);
    EXPECT_EQ(HistoryDatabase(databasePath()).rtf(items[0].id), QByteArray("{\\rtf1 hi}"));
    EXPECT_TRUE(platform.log().contains(QStringLiteral("imported 4 items from history.json")));
    EXPECT_FALSE(QFileInfo::exists(legacyPath()));
    ASSERT_TRUE(QFileInfo::exists(backupPath()));
    EXPECT_NEAR(modified(backupPath()), now(), 1.0);

    // Imported once: the next start finds no history.json.
    open();
    EXPECT_EQ(store->items().size(), 5);
    EXPECT_EQ(platform.log().texts().filter(QStringLiteral("imported")).size(), 1);
}

// Records are compared with the history that was there, by id or by content of the same kind,
// and not with each other.
TEST_F(LegacyImportTest, SkipsDuplicatesOfTheLoadedHistoryOnly)
{
    const double date = now() - day;
    ClipItem text = makeItem(ClipItem::Kind::text, QStringLiteral("Café"), date); // precomposed é
    ClipItem image = makeItem(ClipItem::Kind::image, QStringLiteral("이미지 1×1"), date);
    image.imageHash = QString(64, 'e');
    image.imageFile = QStringLiteral("E.png");
    ClipItem files = makeItem(ClipItem::Kind::files, QStringLiteral("a\nb"), date);
    files.filePaths = { "/a", "/b" };
    insertExisting({ text, image, files });

    const auto files_ = [&](QStringList paths) {
        return with(record("files", paths.join('\n'), date), "filePaths", QJsonArray::fromStringList(paths));
    };
    writeHistory(QJsonArray {
        with(record("text", QStringLiteral("other text"), date), "id", text.id.toString(QUuid::WithoutBraces)), // same id
        record("text", QStringLiteral("Cafe\u0301"), date), // canonically equal text
        record("files", QStringLiteral("Café"), date), // same text, other kind: kept
        with(record("image", QStringLiteral("이미지 2×2"), date), "imageHash", QString(64, 'e')), // same hash
        record("image", QStringLiteral("이미지 1×1"), date), // no hash: only the id could match
        files_({ "/a", "/b" }), // same list
        files_({ "/b", "/a" }), // other order: kept
        record("text", QStringLiteral("twice"), date),
        record("text", QStringLiteral("twice"), date), // same text within the file: both kept
    });

    open();
    EXPECT_TRUE(platform.log().contains(QStringLiteral("imported 5 items from history.json")));
    EXPECT_EQ(store->items().size(), 8);
    EXPECT_EQ(stored().size(), 8);
    EXPECT_EQ(texts().count(QStringLiteral("twice")), 2);
    EXPECT_EQ(texts().count(QStringLiteral("Café")), 2);
}

// One rule for file lists at import and at capture: the paths compared exactly. A name spelled
// precomposed (NFC) and decomposed (NFD) is two files on Linux, so two entries.
TEST_F(LegacyImportTest, FileListsCompareExactlyAtImportAndCapture)
{
    const QString composed = QStringLiteral("/home/u/Caf\u00e9.txt");
    const QString decomposed = QStringLiteral("/home/u/Cafe\u0301.txt");
    ClipItem existing = makeItem(ClipItem::Kind::files, QStringLiteral("Café.txt"), now() - day);
    existing.filePaths = { composed };
    insertExisting({ existing });
    writeHistory(QJsonArray { with(record("files", QStringLiteral("Café.txt"), now() - day), "filePaths",
                                   QJsonArray { decomposed }) });

    open();
    ASSERT_EQ(store->items().size(), 2) << "the decomposed name is another file";
    const auto idOf = [&](const QString& path) {
        for (const ClipItem& item : store->items())
            if (item.filePaths == QStringList { path })
                return item.id;
        return QUuid();
    };
    const QUuid imported = idOf(decomposed);
    ASSERT_FALSE(imported.isNull());

    for (const auto& [path, id] : { std::pair { decomposed, imported }, std::pair { composed, existing.id } }) {
        platform.pasteboard().copyFiles({ QUrl::fromLocalFile(path) });
        store->poll();
        EXPECT_EQ(store->items().size(), 2);
        EXPECT_EQ(store->items().first().id, id) << "a copy of the same list moves its entry to the top";
    }
}

// Nothing new still counts as done: the file is set aside and 0 is logged.
TEST_F(LegacyImportTest, AllDuplicatesStillFinish)
{
    ClipItem text = makeItem(ClipItem::Kind::text, QStringLiteral("same"), now() - day);
    insertExisting({ text });
    writeHistory(QJsonArray { record("text", QStringLiteral("same"), now()) });
    open();
    EXPECT_TRUE(platform.log().contains(QStringLiteral("imported 0 items from history.json")));
    EXPECT_TRUE(QFileInfo::exists(backupPath()));
    EXPECT_FALSE(QFileInfo::exists(legacyPath()));
    EXPECT_EQ(store->items().size(), 1);
}

struct UnreadableCase {
    const char* name;
    QByteArray bytes;
};

QByteArray json(const QJsonValue& value)
{
    return value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson();
}

QList<UnreadableCase> unreadableCases()
{
    const QJsonObject good = record("text", QStringLiteral("좋은 기록"), 1'700'000'000);
    const auto oneBad = [&](const QString& key, const QJsonValue& value) {
        return json(QJsonArray { good, with(good, key, value) });
    };
    QByteArray invalidUtf8 = json(QJsonArray { good });
    invalidUtf8.replace("좋은", "\xff\xfe");
    return {
        { "missing pinned", oneBad("pinned", QJsonValue::Undefined) },
        { "missing filePaths", oneBad("filePaths", QJsonValue::Undefined) },
        { "null text", oneBad("text", QJsonValue::Null) },
        { "pinned as a number", oneBad("pinned", 1) },
        { "path that is no string", oneBad("filePaths", QJsonArray { "/a", 7 }) },
        { "imageFile that is no string", oneBad("imageFile", 12) },
        { "fractional seconds", oneBad("date", "2024-03-01T09:30:00.250Z") },
        { "date without a zone", oneBad("date", "2024-03-01T09:30:00") },
        { "date that does not exist", oneBad("date", "2024-02-30T09:30:00Z") },
        { "date as a number", oneBad("date", 1'700'000'000) },
        { "kind in other case", oneBad("kind", "Text") },
        { "id with braces", oneBad("id", "{" + newId() + "}") },
        { "id that is no UUID", oneBad("id", "item-1") },
        { "rtf that is no Base64", oneBad("rtf", "not base64!") },
        { "rtf without padding", oneBad("rtf", "aGk") },
        { "record that is no object", json(QJsonArray { good, "text" }) },
        { "object instead of array", json(good) },
        { "truncated", json(QJsonArray { good }).chopped(3) },
        { "invalid UTF-8", invalidUtf8 },
        { "100,000 levels deep", QByteArray(100'000, '[') + QByteArray(100'000, ']') },
    };
}

// One malformed record makes the whole file unreadable: nothing is imported, the file stays
// as it is and is tried again at the next start.
TEST_F(LegacyImportTest, MalformedFilesAreLeftAsTheyAre)
{
    for (const UnreadableCase& c : unreadableCases()) {
        SCOPED_TRACE(c.name);
        platform.log().lines.clear();
        writeHistory(c.bytes);
        const int posts = platform.notifications().posts;
        open();
        EXPECT_EQ(platform.log().lines, (QList<platform::MemoryLog::Line> {
            { platform::MemoryLog::Level::error, QStringLiteral("history.json could not be read; left as it is") } }));
        EXPECT_TRUE(store->items().isEmpty());
        EXPECT_TRUE(stored().isEmpty());
        expectLeftAsItIs(c.bytes);
        expectToldOnce(posts);
    }
}

// A file over the size such a history can have is not read at all; the user learns that the
// older history did not come in.
TEST_F(LegacyImportTest, FileOverTheSizeCapIsLeftAndTold)
{
    writeHistory(json(QJsonArray { record("text", QStringLiteral("kept"), now()) }));
    ASSERT_EQ(::truncate(QFile::encodeName(legacyPath()).constData(), DataFiles::maximumLegacyHistoryBytes + 1), 0);
    open();
    EXPECT_TRUE(platform.log().contains(QStringLiteral("history.json could not be read; left as it is")));
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(QFileInfo(legacyPath()).size(), DataFiles::maximumLegacyHistoryBytes + 1);
    expectToldOnce(0);
}

struct WidenCase {
    const char* name;
    QString kind;
    double age; // days
    bool pinned;
    std::optional<qint64> textDays; // as the user left them
    std::optional<qint64> imageDays;
    std::optional<qint64> expectedTextDays;
    std::optional<qint64> expectedImageDays;
    bool survivesSweep;
};

// An unchosen period grows just enough for the oldest unpinned imported entry of its class to
// survive the sweep at start; a chosen one is never touched.
TEST_F(LegacyImportTest, WidensOnlyUnchosenPeriods)
{
    const QList<WidenCase> cases = {
        { "text within the default year", "text", 40, false, {}, {}, {}, {}, true },
        { "image past the default month", "image", 40, false, {}, {}, {}, 90, true },
        { "image past a quarter", "image", 100, false, {}, {}, {}, 365, true },
        { "files older than a year", "files", 400, false, {}, {}, 0, {}, true },
        { "pinned entries do not count", "image", 400, true, {}, {}, {}, {}, true },
        { "chosen image period", "image", 40, false, {}, 7, {}, 7, false },
        { "chosen text period", "text", 400, false, 30, {}, 30, {}, false },
        { "stored value that is no period", "image", 40, false, {}, 14, {}, 90, true },
    };
    for (const WidenCase& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(dataDir()).removeRecursively();
        for (const char* key : { "keepTextDays", "keepImageDays" })
            platform.defaults().remove(key);
        if (c.textDays)
            platform.defaults().setInteger("keepTextDays", *c.textDays);
        if (c.imageDays)
            platform.defaults().setInteger("keepImageDays", *c.imageDays);
        writeHistory(QJsonArray {
            record("text", QStringLiteral("new"), now() - day),
            with(record(c.kind, QStringLiteral("old"), now() - c.age * day), "pinned", c.pinned),
        });
        open();
        EXPECT_EQ(platform.defaults().integer("keepTextDays"), c.expectedTextDays);
        EXPECT_EQ(platform.defaults().integer("keepImageDays"), c.expectedImageDays);

        store->start();
        EXPECT_EQ(texts().contains(QStringLiteral("old")), c.survivesSweep);
    }
}

// Two records with one id make the second insert fail: the transaction is rolled back, so the
// database holds none of the file and it stays for the next start. Nothing of it shows in
// memory, and the retention periods are not widened for entries that were never kept.
TEST_F(LegacyImportTest, FailedInsertRollsEverythingBack)
{
    const QJsonObject first = record("text", QStringLiteral("one"), now() - day);
    const QByteArray bytes = json(QJsonArray { first, record("image", QStringLiteral("old image"), now() - 100 * day),
                                               record("text", QStringLiteral("two"), now() - 400 * day),
                                               with(record("text", QStringLiteral("three"), now()), "id", first["id"]) });
    writeHistory(bytes);
    open();
    EXPECT_TRUE(platform.log().lines.contains((platform::MemoryLog::Line {
        platform::MemoryLog::Level::error, QStringLiteral("history.json could not be imported: UNIQUE constraint failed: items.id") })));
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(platform.defaults().integer("keepTextDays"), std::nullopt);
    EXPECT_EQ(platform.defaults().integer("keepImageDays"), std::nullopt);
    expectLeftAsItIs(bytes);
    expectToldOnce(0);

    // A capture afterwards is still written: the connection is not left inside a transaction.
    store->start();
    copyText(QStringLiteral("after"));
    EXPECT_EQ(stored().size(), 1);
}

// The file is set aside only once every imported entry has been read back: a row the database
// did not keep (a trigger drops it here) leaves the file for the next start.
TEST_F(LegacyImportTest, EntryMissingAfterTheImportKeepsTheFile)
{
    insertExisting({});
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(databasePath().toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other,
                           "CREATE TRIGGER vanish AFTER INSERT ON items WHEN NEW.text = 'vanishes' "
                           "BEGIN DELETE FROM items WHERE id = NEW.id; END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(other);

    const QByteArray bytes = json(QJsonArray { record("text", QStringLiteral("kept"), now()),
                                               record("text", QStringLiteral("vanishes"), now() - day) });
    writeHistory(bytes);
    open();
    EXPECT_TRUE(platform.log().lines.contains((platform::MemoryLog::Line {
        platform::MemoryLog::Level::error, QStringLiteral("imported history is incomplete; history.json left as it is") })));
    EXPECT_TRUE(platform.log().texts().filter(QStringLiteral("imported 2 items")).isEmpty());
    expectLeftAsItIs(bytes);
    EXPECT_EQ(store->items().size(), 2); // in memory for this run
}

// Without a database the entries are kept for this run only and the file stays.
TEST_F(LegacyImportTest, NoDatabaseKeepsTheFile)
{
    ASSERT_TRUE(QDir().mkpath(databasePath())); // a folder where the database should be
    const QByteArray bytes = json(QJsonArray { record("text", QStringLiteral("only in memory"), now()) });
    writeHistory(bytes);
    open();
    ASSERT_FALSE(store->hasDatabase());
    EXPECT_EQ(texts(), QStringList { QStringLiteral("only in memory") });
    expectLeftAsItIs(bytes);
    EXPECT_TRUE(platform.log().texts().filter(QStringLiteral("history.json")).isEmpty());
}

// When the old file cannot be set aside, the import says so; the next start skips what already
// reached the database by id and then finishes.
TEST_F(LegacyImportTest, FailedMoveIsLoggedAndRetried)
{
    ASSERT_TRUE(testsupport::writeFile(backupPath() + "/blocker", "x")); // a folder in the way
    writeHistory(QJsonArray { record("text", QStringLiteral("kept"), now()) });
    open();
    EXPECT_EQ(platform.log().texts().filter(QStringLiteral("history.json could not be imported: ")).size(), 1);
    EXPECT_TRUE(QFileInfo::exists(legacyPath()));
    EXPECT_EQ(stored().size(), 1);

    QDir(backupPath()).removeRecursively();
    open();
    EXPECT_TRUE(platform.log().contains(QStringLiteral("imported 0 items from history.json")));
    EXPECT_EQ(store->items().size(), 1);
    EXPECT_TRUE(QFileInfo(backupPath()).isFile());
}

// The backup goes at the first start more than 7 days after it was made, by the program's clock.
TEST_F(LegacyImportTest, BackupHousekeeping)
{
    for (const auto& [ageDays, kept] : { std::pair { 8.0, false }, std::pair { 6.0, true } }) {
        SCOPED_TRACE(ageDays);
        ASSERT_TRUE(testsupport::writeFile(backupPath(), "[]"));
        setModified(backupPath(), now() - ageDays * day);
        open();
        EXPECT_EQ(QFileInfo::exists(backupPath()), kept);
        EXPECT_TRUE(platform.log().lines.isEmpty());
    }
    // A fresh import replaces the backup that was still kept.
    writeHistory(QJsonArray { record("text", QStringLiteral("new"), now()) });
    open();
    QFile backup(backupPath());
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_TRUE(backup.readAll().contains("new"));
}

// An image name that is not a plain file name imports as an entry without a file, so that it
// can never reach outside the images folder; a file two imported entries share is deleted only
// with the last of them.
TEST_F(LegacyImportTest, ImageFileNamesAreConfinedAndSharedFilesKept)
{
    QJsonArray records;
    for (const QString& name : QStringList { "../history.sqlite", "sub/x.png", ".", "..", "" })
        records.append(with(record("image", "unsafe " + name, now() - day), "imageFile", name));
    records.append(with(record("image", "shared 1", now()), "imageFile", "shared.png"));
    records.append(with(record("image", "shared 2", now()), "imageFile", "shared.png"));
    writeHistory(records);
    ASSERT_TRUE(testsupport::writeFile(imagesDir() + "/shared.png", encoded(picture(4, 4), "png")));

    open();
    ASSERT_EQ(store->items().size(), 7);
    QList<QUuid> shared;
    for (const ClipItem& item : store->items()) {
        if (item.text.startsWith("unsafe")) {
            EXPECT_EQ(item.imageFile, std::nullopt) << qPrintable(item.text);
        } else {
            shared.append(item.id);
        }
    }
    for (const ClipItem& item : stored()) {
        if (item.text.startsWith("unsafe")) {
            EXPECT_EQ(item.imageFile, std::nullopt) << qPrintable(item.text);
        }
    }

    ASSERT_EQ(shared.size(), 2);
    store->deleteItem(shared[0]);
    EXPECT_TRUE(QFileInfo::exists(imagesDir() + "/shared.png"));
    store->deleteItem(shared[1]);
    EXPECT_FALSE(QFileInfo::exists(imagesDir() + "/shared.png"));
    EXPECT_TRUE(QFileInfo::exists(databasePath()));
}

} // namespace
