/*
 * Checks HistoryDatabase from two sides. Entries go in through insert, update, setRTF, deleteIds
 * and transaction and come back through load and rtf, while RawDatabase opens the same file with
 * plain SQLite, either to see how a value is really stored or to plant rows of its own. The tests
 * use one file name inside a temporary folder that is new for each test, so no rows carry over.
 * Where a table is planted, the raw connection closes before HistoryDatabase opens the file.
 * Errors are expected as HistoryDatabase::Failure carrying the SQLite result code, and the two
 * static readers of stored path lists are compared over a set of JSON inputs.
 */
#include "store/HistoryDatabase.h"

#include "MakeItem.h"

#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// Direct access to the file, as another tool would have it.
class RawDatabase {
public:
    // sqlite3_open creates a missing file, so a test can build a table here before HistoryDatabase
    // has touched the path. The temporary from toUtf8() lives until the call returns, which is as
    // long as the pointer is needed.
    explicit RawDatabase(const QString& path) { sqlite3_open(path.toUtf8().constData(), &m_db); }
    ~RawDatabase() { sqlite3_close(m_db); }
    // ASSERT_EQ returns from this function alone: a failing statement marks the test as failed,
    // yet the calling test runs on.
    void exec(const char* sql)
    {
        char* error = nullptr;
        ASSERT_EQ(sqlite3_exec(m_db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    }
    // Gives the first column of the first row as text; SQLite converts numbers on the way, so a
    // count of 3 reads as "3". The two markers keep a query without rows apart from a row that
    // holds NULL.
    QString value(const char* sql)
    {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr);
        QString out = QStringLiteral("<no row>");
        if (sqlite3_step(statement) == SQLITE_ROW) {
            // The text belongs to the statement and is gone after sqlite3_finalize, so it is
            // copied into a QString before that.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
            out = text ? QString::fromUtf8(text) : QStringLiteral("<null>");
        }
        sqlite3_finalize(statement);
        return out;
    }

private:
    sqlite3* m_db { nullptr };
};

// GoogleTest builds a new fixture for each test. Connections opened in a test body are closed
// before m_dir removes the folder, because the body's locals go first.
class HistoryDatabaseTest : public ::testing::Test {
protected:
    QString path() const { return m_dir.filePath("history.sqlite"); }
    QTemporaryDir m_dir;
};

TEST_F(HistoryDatabaseTest, RoundTripOfEveryKindNewestFirst)
{
    // A text that starts with a byte-order mark keeps it.
    ClipItem text = makeItem(ClipItem::Kind::text, QStringLiteral("\uFEFF  안녕하세요 \n hello  "), 300.5);
    // insert takes the RTF as a separate argument and load sets this flag from the row, so it is
    // set here to match what load returns.
    text.hasRTF = true;
    text.sourceApp = QStringLiteral("텍스트 편집기");
    ClipItem image = makeItem(ClipItem::Kind::image, QStringLiteral("이미지 640×480"), 200);
    image.imageFile = QStringLiteral("0F1E2D3C-0000-4000-8000-000000000001.png");
    image.imageHash = QString(64, QLatin1Char('a'));
    // The optional is set and holds an empty string, which is not the same as having no image
    // text.
    image.imageText = QString();
    image.pinned = true;
    ClipItem files = makeItem(ClipItem::Kind::files, QStringLiteral("b.txt\n문서"), 100);
    files.filePaths = { QStringLiteral("/home/u/b.txt"), QStringLiteral("/home/u/문서") };
    {
        // The scope closes this connection before the raw one looks at the file.
        HistoryDatabase database(path());
        database.insert(files, std::nullopt);
        database.insert(text, QByteArray("{\\rtf1 hi}"));
        database.insert(image, std::nullopt);
        // Inserted with dates 100, 300.5 and 200, read back as 300.5, 200, 100: the order comes
        // from the date, not from the order of insertion.
        EXPECT_EQ(database.load(), (QList<ClipItem> { text, image, files }));
        EXPECT_EQ(database.rtf(text.id), QByteArray("{\\rtf1 hi}"));
        // A row without RTF and an id that has no row give the same answer, so a caller cannot
        // tell them apart by it.
        EXPECT_EQ(database.rtf(image.id), std::nullopt);
        EXPECT_EQ(database.rtf(QUuid::createUuid()), std::nullopt);
    }
    RawDatabase raw(path());
    // Ids are canonical upper case; no value is bound as an integer, yet the pinned column's
    // affinity stores 1; an empty path list is NULL and a non-empty one compact JSON.
    EXPECT_EQ(raw.value("SELECT count(*) FROM items WHERE id = upper(id)"), "3");
    // The SQL joins the storage class and the value, so "integer1" proves both at once.
    EXPECT_EQ(raw.value("SELECT typeof(pinned) || pinned FROM items WHERE kind = 'image'"), "integer1");
    // The date is the whole number 200, yet it has to be stored as a floating-point value.
    EXPECT_EQ(raw.value("SELECT typeof(date) FROM items WHERE kind = 'image'"), "real");
    EXPECT_EQ(raw.value("SELECT typeof(filePaths) FROM items WHERE kind = 'text'"), "null");
    // Neither the slashes nor the Korean letters are escaped in the stored form; the quick reader
    // declines an escaped slash.
    EXPECT_EQ(raw.value("SELECT filePaths FROM items WHERE kind = 'files'"), QStringLiteral("[\"/home/u/b.txt\",\"/home/u/문서\"]"));
    EXPECT_EQ(raw.value("PRAGMA user_version"), "1");
}

// A zero-length RTF is stored as an empty blob, not NULL: the row says it has RTF, yet there
// are no bytes to put on the clipboard.
TEST_F(HistoryDatabaseTest, ZeroLengthRTF)
{
    ClipItem item = makeItem(ClipItem::Kind::text, QStringLiteral("x"), 1);
    HistoryDatabase database(path());
    // An optional that holds an empty array, unlike std::nullopt, which would store no RTF at all.
    database.insert(item, QByteArray());
    EXPECT_TRUE(database.load().first().hasRTF);
    EXPECT_EQ(database.rtf(item.id), std::nullopt);
    database.setRTF(QByteArray("{\\rtf1 b}"), item.id);
    EXPECT_EQ(database.rtf(item.id), QByteArray("{\\rtf1 b}"));
    RawDatabase raw(path());
    // Asked after setRTF, so it is the replacement that must be a blob and not text.
    EXPECT_EQ(raw.value("SELECT typeof(rtf) FROM items"), "blob");
}

// An id that is already stored makes insert throw instead of replacing the row, and the first
// entry stays as it was.
TEST_F(HistoryDatabaseTest, DuplicateIdFailsAndKeepsRow)
{
    ClipItem item = makeItem(ClipItem::Kind::text, QStringLiteral("first"), 1);
    HistoryDatabase database(path());
    database.insert(item, std::nullopt);
    ClipItem again = item;
    again.text = QStringLiteral("second");
    try {
        database.insert(again, std::nullopt);
        FAIL() << "duplicate id was accepted";
    } catch (const HistoryDatabase::Failure& failure) {
        // The low byte is the primary result code. An extended code such as 1555, the one for a
        // primary key, is 6 * 256 + 19, and 19 is SQLITE_CONSTRAINT.
        EXPECT_EQ(failure.code & 0xFF, SQLITE_CONSTRAINT);
        EXPECT_FALSE(failure.text().isEmpty());
    }
    EXPECT_EQ(database.load(), QList<ClipItem> { item });
}

// The four columns are date, pinned, sourceApp and imageText. Text and RTF are written by insert
// and must survive an update whose entry says otherwise, so the expected entry starts from the
// original and takes over just those four changes.
TEST_F(HistoryDatabaseTest, UpdateWritesOnlyItsFourColumns)
{
    ClipItem item = makeItem(ClipItem::Kind::text, QStringLiteral("kept"), 1);
    item.sourceApp = QStringLiteral("앱");
    HistoryDatabase database(path());
    database.insert(item, QByteArray("rtf"));
    ClipItem changed = item;
    changed.text = QStringLiteral("not written");
    changed.date = 50;
    changed.pinned = true;
    changed.sourceApp.reset();
    changed.imageText = QStringLiteral("글자");
    database.update(changed);
    ClipItem expected = item;
    // The blob from insert is still in the row, so the loaded entry reports RTF although the entry
    // given to update carried none.
    expected.hasRTF = true;
    expected.date = 50;
    expected.pinned = true;
    expected.sourceApp.reset();
    expected.imageText = QStringLiteral("글자");
    EXPECT_EQ(database.load(), QList<ClipItem> { expected });
}

// Another tool may have created the table without the constraints and written rows this
// program never would: those with an unusable id or kind are dropped, the rest load with
// defaults, and bytes that are not UTF-8 become U+FFFD instead of failing the load.
TEST_F(HistoryDatabaseTest, RowsFromAnotherTool)
{
    {
        RawDatabase raw(path());
        // The column names are the ones the program uses, but without types SQLite applies no
        // affinity and without constraints it accepts NULL anywhere, so the values below stay
        // exactly as written.
        raw.exec("CREATE TABLE items (id, kind, text, rtf, imageFile, imageHash, filePaths, date, pinned, "
                 "sourceApp, imageText)");
        // The dates fall from 9 to 1, so the rows load in the order written here. Those dated 9,
        // 3, 2 and 1 survive; the five from 8 down to 4 go for an upper-case kind, a malformed id,
        // an id in braces, a NULL id and a NULL kind.
        raw.exec("INSERT INTO items VALUES "
                 "('11111111-1111-4111-8111-111111111111', 'text', NULL, NULL, NULL, NULL, NULL, 9, 0, NULL, NULL),"
                 "('22222222-2222-4222-8222-222222222222', 'TEXT', 'upper kind', NULL, NULL, NULL, NULL, 8, 0, NULL, NULL),"
                 "('not-a-uuid', 'text', 'bad id', NULL, NULL, NULL, NULL, 7, 0, NULL, NULL),"
                 "('{33333333-3333-4333-8333-333333333333}', 'text', 'braces', NULL, NULL, NULL, NULL, 6, 0, NULL, NULL),"
                 "(NULL, 'text', 'null id', NULL, NULL, NULL, NULL, 5, 0, NULL, NULL),"
                 "('44444444-4444-4444-8444-444444444444', NULL, 'null kind', NULL, NULL, NULL, NULL, 4, 0, NULL, NULL),"
                 "('55555555-5555-4555-8555-55555555555a', 'files', CAST(X'61FF62' AS TEXT), NULL, NULL, NULL,"
                 " '[\"\\/tmp\\/a\",\"/tmp/b\"]', 3, 2, NULL, NULL),"
                 "('66666666-6666-4666-8666-666666666666', 'files', 'f', NULL, NULL, NULL, '[\"/x\", 3]', 2, 0, NULL, NULL),"
                 "('77777777-7777-4777-8777-777777777777', 'files', 'g', NULL, NULL, NULL, 'not json', 1, 0, NULL, NULL)");
    }
    HistoryDatabase database(path());
    const QList<ClipItem> items = database.load();
    QStringList texts;
    for (const ClipItem& item : items)
        texts.append(item.text);
    // NULL text loads as an empty string, and the lone byte FF between "a" and "b" becomes one
    // U+FFFD.
    EXPECT_EQ(texts, (QStringList { QString(), QStringLiteral("a\uFFFDb"), QStringLiteral("f"), QStringLiteral("g") }));
    // Stops the test here on a wrong count, since the checks below index up to place 3.
    ASSERT_EQ(items.size(), 4);
    EXPECT_EQ(items[1].id, QUuid::fromString(QStringLiteral("55555555-5555-4555-8555-55555555555A")));
    EXPECT_EQ(items[1].filePaths, (QStringList { "/tmp/a", "/tmp/b" }));
    // The stored value is 2: a number other than 0 and 1 still counts as pinned.
    EXPECT_TRUE(items[1].pinned);
    // One element that is not a string empties the whole list; "/x" is not kept on its own.
    EXPECT_TRUE(items[2].filePaths.isEmpty());
    EXPECT_TRUE(items[3].filePaths.isEmpty());
}

// The quick split of the compact form and the full JSON reader must read a list alike; before,
// a path with bytes that are not UTF-8 kept its other characters in the compact form and lost
// the whole list once the array had one space more.
struct StoredPaths {
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // or underscores.
    const char* name;
    QByteArray json;
    QStringList paths;
    bool quick; // the quick reader applies
};

class StoredPathsTest : public ::testing::TestWithParam<StoredPaths> { };

// The quick reader may decline an input by returning nothing, but what it does return must equal
// the full reader's list. The full reader is checked on every input, also on those the quick one
// takes.
TEST_P(StoredPathsTest, BothReadersAgree)
{
    const StoredPaths& c = GetParam();
    const std::optional<QStringList> quick = HistoryDatabase::filePathsQuick(c.json);
    EXPECT_EQ(quick.has_value(), c.quick);
    if (quick) {
        EXPECT_EQ(*quick, c.paths);
    }
    EXPECT_EQ(HistoryDatabase::filePathsFromJson(c.json), c.paths);
}

// A space after the bracket, an escape or an element that is not a string makes the quick reader
// decline. In TruncatedSequenceBeforeQuote the bytes E2 82 start a three-byte character that the
// quote cuts short: each byte becomes a U+FFFD, and the quote still ends the string instead of
// being swallowed, so "/b" is read as a second path.
INSTANTIATE_TEST_SUITE_P(
    Lists, StoredPathsTest,
    ::testing::Values(
        StoredPaths { "Compact", "[\"/a\",\"/b c\"]", { "/a", "/b c" }, true },
        StoredPaths { "InvalidUtf8Compact", "[\"/a\xff\"]", { QStringLiteral("/a\uFFFD") }, true },
        StoredPaths { "InvalidUtf8Spaced", "[ \"/a\xff\"]", { QStringLiteral("/a\uFFFD") }, false },
        StoredPaths { "TruncatedSequenceBeforeQuote", "[\"/\xe2\x82\",\"/b\"]", { QStringLiteral("/\uFFFD\uFFFD"), "/b" }, true },
        StoredPaths { "EscapedSlash", "[\"\\/tmp\\/a\"]", { "/tmp/a" }, false },
        StoredPaths { "NotStrings", "[\"/x\", 3]", {}, false },
        StoredPaths { "NotJson", "not json", {}, false }),
    [](const ::testing::TestParamInfo<StoredPaths>& info) { return std::string(info.param.name); });

TEST_F(HistoryDatabaseTest, InvalidUtf8PathsLoadWithReplacementCharacters)
{
    {
        RawDatabase raw(path());
        raw.exec("CREATE TABLE items (id, kind, text, rtf, imageFile, imageHash, filePaths, date, pinned, "
                 "sourceApp, imageText)");
        raw.exec("INSERT INTO items VALUES ('55555555-5555-4555-8555-55555555555a', 'files', 'f', NULL, NULL,"
                 " NULL, CAST(X'5B20222F61FF225D' AS TEXT), 3, 0, NULL, NULL)"); // [ "/a\xff"]
    }
    HistoryDatabase database(path());
    const QList<ClipItem> items = database.load();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0].filePaths, QStringList { QStringLiteral("/a\uFFFD") });
}

TEST_F(HistoryDatabaseTest, RandomBytesFileIsNotADatabaseAndStaysUntouched)
{
    // A fixed formula instead of a random generator gives the same bytes on every run. The first
    // byte is 13, so the file cannot start with the "SQLite format 3" header.
    QByteArray noise;
    for (int i = 0; i < 8192; ++i)
        noise.append(char((i * 7919 + 13) % 251));
    ASSERT_TRUE(testsupport::writeFile(path(), noise));
    try {
        // The constructor itself must throw; waiting for the first load would be too late for a
        // caller that has to choose what to do with the file.
        HistoryDatabase database(path());
        FAIL() << "random bytes opened as a database";
    } catch (const HistoryDatabase::Failure& failure) {
        EXPECT_EQ(failure.code, SQLITE_NOTADB);
    }
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), noise);
}

// SQLite creates a missing file but not a missing folder, so the constructor reports
// SQLITE_CANTOPEN.
TEST_F(HistoryDatabaseTest, OpenFailsForMissingFolder)
{
    try {
        HistoryDatabase database(m_dir.filePath("missing/history.sqlite"));
        FAIL();
    } catch (const HistoryDatabase::Failure& failure) {
        EXPECT_EQ(failure.code, SQLITE_CANTOPEN);
    }
}

TEST_F(HistoryDatabaseTest, DeleteInOneTransaction)
{
    HistoryDatabase database(path());
    ClipItem a = makeItem(ClipItem::Kind::text, "a", 2);
    ClipItem b = makeItem(ClipItem::Kind::text, "b", 1);
    database.insert(a, std::nullopt);
    database.insert(b, std::nullopt);
    database.deleteIds({}); // an empty transaction succeeds
    // The second id has no row; that is no error and must not undo the deletion of the first.
    database.deleteIds({ a.id, QUuid::createUuid() });
    EXPECT_EQ(database.load(), QList<ClipItem> { b });
}

// A failing body leaves nothing of its writes behind and its own error is the one reported;
// a BEGIN that fails (here: already inside a transaction) runs nothing.
TEST_F(HistoryDatabaseTest, TransactionRollsBack)
{
    HistoryDatabase database(path());
    ClipItem a = makeItem(ClipItem::Kind::text, "a", 2);
    ClipItem b = makeItem(ClipItem::Kind::text, "b", 1);
    database.insert(a, std::nullopt);
    try {
        // The insert of b succeeds inside the transaction, then the repeated id of a throws out of
        // the body, and the rollback has to take b away again.
        database.transaction([&] {
            database.insert(b, std::nullopt);
            database.insert(a, std::nullopt);
        });
        FAIL();
    } catch (const HistoryDatabase::Failure& failure) {
        EXPECT_EQ(failure.code & 0xFF, SQLITE_CONSTRAINT);
    }
    EXPECT_EQ(database.load(), QList<ClipItem> { a });

    bool innerRan = false;
    database.transaction([&] {
        // SQLite does not nest BEGIN, so the inner call throws before its body runs. EXPECT_THROW
        // catches that within the outer body, which therefore ends normally.
        EXPECT_THROW(database.transaction([&] { innerRan = true; }), HistoryDatabase::Failure);
    });
    EXPECT_FALSE(innerRan);
    database.insert(b, std::nullopt); // the connection is usable again
    EXPECT_EQ(database.load().size(), 2);
}

} // namespace
