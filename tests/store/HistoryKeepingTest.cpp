/*
 * Puts the store in front of a data folder it cannot write, a disk without space and a database
 * name taken by something else, and checks that copies are kept in memory, reach the file later
 * and cause a single message. Each test copies through the store and then compares two views:
 * texts() or items() for what the store shows, and storedTexts() for what a separate SQLite
 * connection finds in the file. The store, the platform with its clock, notifications and dialogs,
 * and the folder come from StoreTest. Messages arrive through queued work, so the queue has to run
 * dry before they are counted.
 */
#include "StoreFixture.h"

#include "store/DataFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens the file read-only, so looking at it can neither create nor change it. A missing file or
// one without a fitting items table gives an empty list, the same as a history without rows.
QStringList storedTexts(const QString& path)
{
    QStringList texts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT text FROM items ORDER BY date DESC", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                texts.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        // SQLite accepts a null statement here, so a failed prepare needs no branch of its own.
        sqlite3_finalize(statement);
    }
    // sqlite3_open_v2 usually hands out a connection even when it fails, so it is closed on both
    // paths.
    sqlite3_close(db);
    return texts;
}

// Waits for the program to end. QProcess::execute gives -2 when it cannot start and -1 when it
// crashes, so both count as failure just like a non-zero exit code.
bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

class HistoryKeepingTest : public StoreTest {
protected:
    // Runs before the base class releases its members, so a store may still have files open on the
    // mount; -l detaches the file system at once even while it is busy.
    ~HistoryKeepingTest() override
    {
        for (const QString& point : std::as_const(m_mounts))
            run(QStringLiteral("umount"), { QStringLiteral("-l"), point });
    }

    // A small file system for the data folder (root only); false when it cannot be mounted here.
    bool mountSmallDisk()
    {
        // mount needs the folder to exist already.
        const QString point = dir.path() + QStringLiteral("/data");
        QDir().mkpath(point);
        // The check for root comes first, so without those rights no mount is tried. The size of 1
        // MiB lets a test fill the disk with a few writes.
        if (::geteuid() != 0
            || !run(QStringLiteral("mount"), { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                               QStringLiteral("size=1m,mode=0700"), QStringLiteral("tmpfs"), point }))
            return false;
        // Noted after the mount has succeeded, so the destructor does not unmount a folder that
        // was never mounted.
        m_mounts.append(point);
        return true;
    }

    // Waits for queued work, so a message still on its way is included. EXPECT_TRUE is used
    // because the ASSERT macros cannot return from a function with a result.
    QList<platform::Notification> notices()
    {
        EXPECT_TRUE(testsupport::waitForQueuedWork());
        return platform.notifications().delivered;
    }
    // Goes through notices(), so the wait has happened by the time a caller looks at the
    // platform's counters next.
    int noticesNamed(const QString& identifier)
    {
        int count = 0;
        for (const platform::Notification& n : notices())
            if (n.identifier == identifier)
                ++count;
        return count;
    }

    QStringList m_mounts;
};

// A data folder that cannot be written: the history there is shown, read-only, the user is told
// once, and what is copied meanwhile reaches the file as soon as the folder can be written again.
TEST_F(HistoryKeepingTest, ReadOnlyFolderShowsTheHistoryAndWritesItLater)
{
    started();
    // The clock moves before each copy to give each entry a date of its own; both lists are
    // compared newest first, and equal dates would leave the order open.
    for (const char* text : { "one", "two", "three" }) {
        platform.clock().advance(1);
        copyText(QString::fromLatin1(text));
    }
    // Ends the first store while the folder can still be written; the second start then meets a
    // finished history in a read-only folder.
    store.reset();
    testsupport::ReadOnlyFolder readOnly(dataDir());
    if (!readOnly.ok)
        GTEST_SKIP() << "the folder cannot be made read-only here";

    started();
    EXPECT_EQ(texts(), (QStringList { "three", "two", "one" })) << platform.log().texts().join('\n').toStdString();
    platform.clock().advance(1);
    copyText(QStringLiteral("while read-only"));
    platform.clock().advance(1);
    copyText(QStringLiteral("still read-only"));
    EXPECT_EQ(texts().first(), QStringLiteral("still read-only"));
    // The file still holds the three old entries, while the line above shows that the store
    // already lists the new ones.
    EXPECT_EQ(storedTexts(databasePath()), (QStringList { "three", "two", "one" }));
    EXPECT_EQ(noticesNamed(QStringLiteral("history-read-only")), 1);
    EXPECT_EQ(platform.notifications().posts, 1);

    // Nothing tells the store about the change. The next copy makes it try again, and that one
    // write must bring the two waiting entries along.
    readOnly.undo();
    platform.clock().advance(1);
    copyText(QStringLiteral("writable again"));
    EXPECT_FALSE(store->isBehind()) << platform.log().texts().join(u'\n').toStdString();
    EXPECT_EQ(storedTexts(databasePath()),
              (QStringList { "writable again", "still read-only", "while read-only", "three", "two", "one" }));
    // Catching up is silent: the count stays at the one message from before.
    EXPECT_EQ(platform.notifications().posts, 1);
}

} // namespace

namespace {

// A full disk: the copies live in memory, the user is told once, and a later copy that finds
// space writes them all, an image's file included.
TEST_F(HistoryKeepingTest, FullDiskKeepsCopiesUntilThereIsSpace)
{
    if (!mountSmallDisk())
        GTEST_SKIP() << "a small file system cannot be mounted here";
    started();
    copyText(QStringLiteral("before"));
    const QString filler = dir.path() + QStringLiteral("/data/filler");
    {
        // The scope closes the filler before the store starts to compete for space.
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'f');
        // QFile buffers, so write() alone could succeed on a full disk; flush() brings the error
        // out. At 64 KiB a block, 1 MiB is used up after 16 blocks at the latest, which ends the
        // loop.
        while (file.write(block) == block.size() && file.flush()) { }
    }
    platform.clock().advance(1);
    // A text of 65,536 characters needs new space on the disk and cannot slip into room the
    // database file already has.
    copyText(QString(64 * 1024, u'x'));
    platform.clock().advance(1);
    copy({ { platform::PasteboardType::png, encoded(picture(300, 300), "png") } });
    ASSERT_EQ(store->items().size(), 3);
    EXPECT_TRUE(store->isBehind());
    EXPECT_EQ(noticesNamed(QStringLiteral("history-disk-full")), 1) << platform.log().texts().join('\n').toStdString();
    EXPECT_EQ(platform.notifications().posts, 1);
    EXPECT_TRUE(store->copyToPasteboard(store->items().first(), PasteForm::asCopied)); // the image is held in memory

    // As with the read-only folder, the store gets no signal that there is room; the copy below
    // sets off the retry.
    ASSERT_TRUE(QFile::remove(filler));
    platform.clock().advance(1);
    copyText(QStringLiteral("space again"));
    EXPECT_FALSE(store->isBehind()) << platform.log().texts().join('\n').toStdString();
    // The four are "before", the long text, the image and "space again".
    EXPECT_EQ(storedTexts(databasePath()).size(), 4);
    EXPECT_EQ(imageFiles().size(), 1);
    // A failed attempt to write the image must not leave its partial file behind.
    EXPECT_TRUE(imageFiles().filter(QStringLiteral(".partial")).isEmpty());
    EXPECT_EQ(platform.notifications().posts, 1);
}

// One thing that can occupy the database's name: make puts it there, and clear frees the name
// again, either by moving the thing to elsewhere or by deleting it. Both return false when they
// fail, which ends the test.
struct InTheWayCase {
    const char* name;
    std::function<bool(const QString& path)> make;
    std::function<bool(const QString& path, const QString& elsewhere)> clear;
};

// Runs all statements in sql and closes the connection, so the file is complete before a store
// opens it. The first statement that fails ends the run and gives false.
bool makeDatabase(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    const bool made = sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return made;
}

// The test for a regular file must come before open(): opening a FIFO for reading would wait for a
// writer. A folder, a FIFO and a missing file all give an empty array.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return QFileInfo(path).isFile() && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Something under the database's name that is no history of this program, or the history of a
// later version: it is left byte for byte, the user is told (by an alert where notifications are
// off), the copies live in memory, and once the name is free a new history file takes them, also
// when the program ends before the next copy.
TEST_F(HistoryKeepingTest, SomethingElseInTheDatabasesPlace)
{
    // QFile::rename does not overwrite, which is why the loop removes elsewhere before each use.
    const auto moveAway = [](const QString& path, const QString& elsewhere) { return QFile::rename(path, elsewhere); };
    const QList<InTheWayCase> cases = {
        { "another schema",
          [](const QString& path) {
              // The table has the expected name but not the columns, and the version is still
              // SQLite's default of 0, so the columns have to give it away.
              return makeDatabase(path, "CREATE TABLE items (name TEXT); INSERT INTO items VALUES ('theirs')");
          },
          moveAway },
        { "another program's table at its own version",
          [](const QString& path) {
              return makeDatabase(path,
                                  "CREATE TABLE items (name TEXT); INSERT INTO items VALUES ('theirs');"
                                  "PRAGMA user_version = 7");
          },
          moveAway },
        { "another program's tables",
          [](const QString& path) {
              // There is no items table to clash with, but adding one would still change a file
              // that belongs to someone else.
              return makeDatabase(path, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('theirs')");
          },
          moveAway },
        { "this table under another program's application id",
          [](const QString& path) {
              // The columns are those of the program's own table, so the application id is the one
              // sign that the file is not its own.
              return makeDatabase(path,
                                  "CREATE TABLE items (id TEXT PRIMARY KEY, kind TEXT NOT NULL, text TEXT NOT "
                                  "NULL, rtf BLOB, imageFile TEXT, imageHash TEXT, filePaths TEXT, date REAL NOT "
                                  "NULL, pinned INTEGER NOT NULL, sourceApp TEXT, imageText TEXT);"
                                  "PRAGMA application_id = 1234");
          },
          moveAway },
        { "a later version's history",
          [](const QString& path) {
              // A further column and version 2, one above the version this program stamps; its row
              // must not be shown or rewritten.
              return makeDatabase(path,
                                  "CREATE TABLE items (id TEXT PRIMARY KEY, kind TEXT NOT NULL, text TEXT NOT "
                                  "NULL, rtf BLOB, imageFile TEXT, imageHash TEXT, filePaths TEXT, date REAL NOT "
                                  "NULL, pinned INTEGER NOT NULL, sourceApp TEXT, imageText TEXT, tags TEXT);"
                                  "INSERT INTO items VALUES ('8D4E0C5A-5B8E-4C1D-9F3A-2B7C6D5E4F30', 'text', "
                                  "'later', NULL, NULL, NULL, NULL, 1.0, 0, NULL, NULL, 'work');"
                                  "PRAGMA user_version = 2");
          },
          moveAway },
        { "folder", [](const QString& path) { return QDir().mkpath(path + "/inside"); },
          [](const QString& path, const QString&) { return QDir(path).removeRecursively(); } },
        { "FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
          [](const QString& path, const QString&) { return QFile::remove(path); } },
    };
    for (const InTheWayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The store of the previous case is released before its folder is deleted underneath it.
        store.reset();
        QDir(dataDir()).removeRecursively();
        platform.dialogs().alerts.clear();
        // With notifications off the message has to take the other way, as an alert, which the
        // checks below count.
        platform.notifications().authorized = false;
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        ASSERT_TRUE(c.make(databasePath()));
        const QByteArray before = contents(databasePath());

        started();
        copyText(QStringLiteral("first"));
        platform.clock().advance(1);
        copyText(QStringLiteral("second"));
        EXPECT_EQ(texts(), (QStringList { "second", "first" }));
        EXPECT_EQ(contents(databasePath()), before);
        ASSERT_TRUE(testsupport::waitForQueuedWork());
        // Two copies were made, but one alert is all the user gets.
        ASSERT_EQ(platform.dialogs().alerts.size(), 1);
        EXPECT_EQ(platform.dialogs().alerts.first().message, QStringLiteral("클립보드 기록 파일을 쓸 수 없습니다"));

        const QString elsewhere = dir.path() + QStringLiteral("/theirs.sqlite");
        QFile::remove(elsewhere);
        ASSERT_TRUE(c.clear(databasePath(), elsewhere));
        // For the databases this compares the moved file with its first state. The folder and the
        // FIFO are deleted instead, so both sides are empty there.
        EXPECT_EQ(contents(elsewhere), before);
        // No copy follows the freeing of the name, so close() itself has to create the new file
        // and write both waiting entries.
        store->close();
        EXPECT_EQ(storedTexts(databasePath()), (QStringList { "second", "first" }));

        started();
        platform.clock().advance(1);
        copyText(QStringLiteral("third"));
        EXPECT_EQ(storedTexts(databasePath()), (QStringList { "third", "second", "first" }));
        // Still the alert from before: the restart on the new file adds none.
        EXPECT_EQ(platform.dialogs().alerts.size(), 1);
    }
}

// The history this program wrote, at either version it has stamped, is opened as its own.
TEST_F(HistoryKeepingTest, OwnHistoryAtEitherVersionIsOpened)
{
    for (const char* version : { "PRAGMA user_version = 0", "PRAGMA user_version = 1" }) {
        SCOPED_TRACE(version);
        store.reset();
        QDir(dataDir()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        ASSERT_TRUE(
            makeDatabase(databasePath(),
                         (QByteArray("CREATE TABLE items (id TEXT PRIMARY KEY, kind TEXT NOT NULL, text TEXT NOT "
                                     "NULL, rtf BLOB, imageFile TEXT, imageHash TEXT, filePaths TEXT, date REAL "
                                     "NOT NULL, pinned INTEGER NOT NULL, sourceApp TEXT, imageText TEXT);"
                                     "INSERT INTO items VALUES ('8D4E0C5A-5B8E-4C1D-9F3A-2B7C6D5E4F30', "
                                     "'text', 'kept', NULL, NULL, NULL, NULL, ")
                          + QByteArray::number(m_now - day) + ", 0, NULL, NULL);" + version)
                             .constData()));
        started();
        EXPECT_EQ(texts(), QStringList { "kept" });
        copyText(QStringLiteral("new"));
        EXPECT_EQ(storedTexts(databasePath()), (QStringList { "new", "kept" }));
        // Without this wait the check for no alerts could pass merely because one was still
        // queued.
        ASSERT_TRUE(testsupport::waitForQueuedWork());
        EXPECT_TRUE(platform.dialogs().alerts.isEmpty());
    }
}

} // namespace
