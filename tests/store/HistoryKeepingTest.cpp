#include "StoreFixture.h"

#include "store/DataFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using testsupport::spin;

QStringList storedTexts(const QString& path)
{
    QStringList texts;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT text FROM items ORDER BY date DESC", -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                texts.append(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return texts;
}

bool run(const QString& program, const QStringList& arguments)
{
    return QProcess::execute(program, arguments) == 0;
}

class HistoryKeepingTest : public StoreTest {
protected:
    ~HistoryKeepingTest() override
    {
        for (const QString& point : std::as_const(m_mounts))
            run(QStringLiteral("umount"), { QStringLiteral("-l"), point });
    }

    // A small file system for the data folder (root only); false when it cannot be mounted here.
    bool mountSmallDisk()
    {
        const QString point = dir.path() + QStringLiteral("/data");
        QDir().mkpath(point);
        if (::geteuid() != 0
            || !run(QStringLiteral("mount"), { QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                               QStringLiteral("size=1m,mode=0700"), QStringLiteral("tmpfs"), point }))
            return false;
        m_mounts.append(point);
        return true;
    }

    QList<platform::Notification> notices()
    {
        spin(50);
        return platform.notifications().delivered;
    }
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
    for (const char* text : { "one", "two", "three" }) {
        platform.clock().advance(1);
        copyText(QString::fromLatin1(text));
    }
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
    EXPECT_EQ(storedTexts(databasePath()), (QStringList { "three", "two", "one" }));
    EXPECT_EQ(noticesNamed(QStringLiteral("history-read-only")), 1);
    EXPECT_EQ(platform.notifications().posts, 1);

    readOnly.undo();
    platform.clock().advance(1);
    copyText(QStringLiteral("writable again"));
    EXPECT_FALSE(store->isBehind()) << platform.log().texts().join(u'\n').toStdString();
    EXPECT_EQ(storedTexts(databasePath()),
              (QStringList { "writable again", "still read-only", "while read-only", "three", "two", "one" }));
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
        QFile file(filler);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        const QByteArray block(64 * 1024, 'f');
        while (file.write(block) == block.size() && file.flush()) { }
    }
    platform.clock().advance(1);
    copyText(QString(64 * 1024, u'x'));
    platform.clock().advance(1);
    copy({ { platform::PasteboardType::png, encoded(picture(300, 300), "png") } });
    ASSERT_EQ(store->items().size(), 3);
    EXPECT_TRUE(store->isBehind());
    EXPECT_EQ(noticesNamed(QStringLiteral("history-disk-full")), 1) << platform.log().texts().join('\n').toStdString();
    EXPECT_EQ(platform.notifications().posts, 1);
    EXPECT_TRUE(store->copyToPasteboard(store->items().first(), PasteForm::asCopied)); // the image is held in memory

    ASSERT_TRUE(QFile::remove(filler));
    platform.clock().advance(1);
    copyText(QStringLiteral("space again"));
    EXPECT_FALSE(store->isBehind()) << platform.log().texts().join('\n').toStdString();
    EXPECT_EQ(storedTexts(databasePath()).size(), 4);
    EXPECT_EQ(imageFiles().size(), 1);
    EXPECT_TRUE(imageFiles().filter(QStringLiteral(".partial")).isEmpty());
    EXPECT_EQ(platform.notifications().posts, 1);
}

struct InTheWayCase {
    const char* name;
    std::function<bool(const QString& path)> make;
    std::function<bool(const QString& path)> clear;
};

// Something under the database's name that is no history of this program: it is left as it is,
// the user is told (by an alert where notifications are off), the copies live in memory, and once
// the name is free a new history file takes them.
TEST_F(HistoryKeepingTest, SomethingElseInTheDatabasesPlace)
{
    const QList<InTheWayCase> cases = {
        { "another schema",
          [](const QString& path) {
              sqlite3* db = nullptr;
              sqlite3_open(path.toUtf8().constData(), &db);
              const bool made = sqlite3_exec(db, "CREATE TABLE items (name TEXT); INSERT INTO items VALUES ('theirs')",
                                             nullptr, nullptr, nullptr) == SQLITE_OK;
              sqlite3_close(db);
              return made;
          },
          [](const QString&) { return false; } },
        { "folder", [](const QString& path) { return QDir().mkpath(path + "/inside"); },
          [](const QString& path) { return QDir(path).removeRecursively(); } },
        { "FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; },
          [](const QString& path) { return QFile::remove(path); } },
    };
    for (const InTheWayCase& c : cases) {
        SCOPED_TRACE(c.name);
        store.reset();
        QDir(dataDir()).removeRecursively();
        platform.dialogs().alerts.clear();
        platform.notifications().authorized = false;
        ASSERT_TRUE(QDir().mkpath(dataDir()));
        ASSERT_TRUE(c.make(databasePath()));

        started();
        copyText(QStringLiteral("first"));
        platform.clock().advance(1);
        copyText(QStringLiteral("second"));
        EXPECT_EQ(texts(), (QStringList { "second", "first" }));
        spin(50);
        ASSERT_EQ(platform.dialogs().alerts.size(), 1);
        EXPECT_EQ(platform.dialogs().alerts.first().message, QStringLiteral("클립보드 기록 파일을 쓸 수 없습니다"));

        if (c.clear(databasePath())) {
            platform.clock().advance(1);
            copyText(QStringLiteral("third"));
            EXPECT_EQ(storedTexts(databasePath()), (QStringList { "third", "second", "first" }));
        } else {
            EXPECT_EQ(storedTexts(databasePath()), QStringList {});
        }
        EXPECT_EQ(platform.dialogs().alerts.size(), 1);
    }
}

} // namespace
