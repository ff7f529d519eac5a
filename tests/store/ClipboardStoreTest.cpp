#include "StoreFixture.h"

#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSignalSpy>

#include <sqlite3.h>

namespace {

int rowCount(const QString& path)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.toUtf8().constData(), &db);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT count(*) FROM items", -1, &statement, nullptr);
    const int count = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int(statement, 0) : -1;
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
}

using ClipboardStoreTest = StoreTest;

// On first launch nothing was ever handled, so what is already on the clipboard is recorded;
// the data folder and its files are private to the user.
TEST_F(ClipboardStoreTest, FirstLaunchRecordsCurrentClipboard)
{
    platform.pasteboard().copyText(QStringLiteral("시작 전에 복사"));
    setFront(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("텍스트 편집기"));
    started();
    EXPECT_EQ(texts(), QStringList { QStringLiteral("시작 전에 복사") });
    EXPECT_EQ(store->items().first().sourceApp, QStringLiteral("텍스트 편집기"));
    EXPECT_EQ(platform.defaults().integer("lastChangeCount"), platform.pasteboard().changeCount());
    EXPECT_EQ(store->baseDir(), dataDir());
    EXPECT_EQ(testsupport::fileMode(dataDir()), 0700u);
    EXPECT_EQ(testsupport::fileMode(imagesDir()), 0700u);
    EXPECT_EQ(testsupport::fileMode(databasePath()), 0600u);
    EXPECT_EQ(rowCount(databasePath()), 1);
}

TEST_F(ClipboardStoreTest, RelaunchWithoutCopyRecordsNothingAndLoadsHistory)
{
    platform.pasteboard().copyText(QStringLiteral("one"));
    started();
    platform.clock().advance(1);
    copyText(QStringLiteral("two"));
    started();
    EXPECT_EQ(texts(), (QStringList { "two", "one" }));

    // A copy made while the program was not running is caught up at start.
    store.reset();
    platform.clock().advance(1);
    platform.pasteboard().copyText(QStringLiteral("three"));
    started();
    EXPECT_EQ(texts(), (QStringList { "three", "two", "one" }));
}

// A preference holding a number that is no period falls back to the default at the start sweep.
TEST_F(ClipboardStoreTest, StartSweepUsesDefaultsForInvalidPeriods)
{
    platform.defaults().setInteger("keepTextDays", 14);
    platform.defaults().setString("keepImageDays", "7");
    const double now = platform.clock().now();
    open();
    platform.clock().set(now - 366 * 86400.0);
    copyText(QStringLiteral("older than a year"));
    platform.clock().set(now - 200 * 86400.0);
    copyText(QStringLiteral("200 days"));
    platform.clock().set(now - 31 * 86400.0);
    copy({ { platform::PasteboardType::png, encoded(picture(8, 8), "png") } });
    platform.clock().set(now - 29 * 86400.0);
    copy({ { platform::PasteboardType::png, encoded(picture(9, 9), "png") } });
    platform.clock().set(now);
    started();
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("이미지 9×9"), "200 days" }));
    EXPECT_EQ(imageFiles().size(), 1);
}

TEST_F(ClipboardStoreTest, DamagedDatabaseIsSetAsideWithItsJournal)
{
    QDir().mkpath(dataDir());
    QByteArray noise(4096, '\0');
    for (int i = 0; i < noise.size(); ++i)
        noise[i] = char((i * 131 + 7) % 256);
    ASSERT_TRUE(testsupport::writeFile(databasePath(), noise));
    // A journal SQLite itself leaves alone (it does not look hot), so only the set-aside moves it.
    ASSERT_TRUE(testsupport::writeFile(databasePath() + "-journal", QByteArray(512, '\0')));

    open();
    const QString damaged = dataDir() + QStringLiteral("/history-damaged-%1.sqlite").arg(qint64(platform.clock().now()));
    EXPECT_TRUE(platform.log().contains(QStringLiteral("history is damaged: file is not a database")))
        << platform.log().texts().join('\n').toStdString();
    QFile aside(damaged);
    ASSERT_TRUE(aside.open(QIODevice::ReadOnly));
    EXPECT_EQ(aside.readAll(), noise);
    EXPECT_TRUE(QFileInfo::exists(damaged + "-journal"));
    EXPECT_FALSE(QFileInfo::exists(databasePath() + "-journal"));
    EXPECT_TRUE(store->hasDatabase());
    EXPECT_TRUE(store->items().isEmpty());

    copyText(QStringLiteral("after repair"));
    EXPECT_EQ(rowCount(databasePath()), 1);
}

// A database another process holds locked is not damaged: it stays where it is, and the
// history lives in memory only for this run.
TEST_F(ClipboardStoreTest, LockedDatabaseKeepsHistoryInMemory)
{
    open();
    copyText(QStringLiteral("saved before"));
    store.reset();

    sqlite3* other = nullptr;
    sqlite3_open(databasePath().toUtf8().constData(), &other);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    open();
    EXPECT_TRUE(platform.log().contains(QStringLiteral("history could not be opened: database is locked")))
        << platform.log().texts().join('\n').toStdString();
    EXPECT_FALSE(store->hasDatabase());
    EXPECT_TRUE(store->items().isEmpty());
    copyText(QStringLiteral("memory only"));
    EXPECT_EQ(texts(), QStringList { "memory only" });
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    EXPECT_TRUE(QDir(dataDir()).entryList({ "history-damaged-*" }).isEmpty());
    EXPECT_EQ(rowCount(databasePath()), 1);
}

TEST_F(ClipboardStoreTest, FailedWriteIsLoggedAndEntryStaysVisible)
{
    open();
    sqlite3* other = nullptr;
    sqlite3_open(databasePath().toUtf8().constData(), &other);
    sqlite3_exec(other, "DROP TABLE items", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    copyText(QStringLiteral("not stored"));
    EXPECT_EQ(texts(), QStringList { "not stored" });
    EXPECT_TRUE(platform.log().contains(QStringLiteral("could not save item: no such table: items")))
        << platform.log().texts().join('\n').toStdString();
}

// A change the desktop announces is handled on the next turn of the main loop, without
// waiting for the timer, and only once.
TEST_F(ClipboardStoreTest, AnnouncedChangeIsCapturedAtOnce)
{
    started();
    QSignalSpy changes(store.get(), &ClipboardStore::itemsChanged);
    platform.pasteboard().copyText(QStringLiteral("빠르게"));
    platform.pasteboard().announceChange();
    platform.pasteboard().announceChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList { "빠르게" });
    EXPECT_EQ(changes.count(), 1);

    platform.pasteboard().copyText(QStringLiteral("by the timer"));
    platform.clock().advance(0.399);
    EXPECT_EQ(store->items().size(), 1);
    platform.clock().advance(0.001);
    EXPECT_EQ(texts(), (QStringList { "by the timer", "빠르게" }));
}

// A clipboard that tells of every change is not polled: nothing wakes the store until it is
// told, a timed pause ends by a timer of its own, and the application in front at a look long
// before a copy does not count as the one the copy was made in.
TEST_F(ClipboardStoreTest, ClipboardThatTellsOfChangesIsNotPolled)
{
    auto& pasteboard = platform.pasteboard();
    pasteboard.reportsEveryChange = true;
    started();
    EXPECT_EQ(platform.clock().activeTimers(), 1); // the hourly sweep alone
    pasteboard.copyText(QStringLiteral("not told"));
    platform.clock().advance(10);
    EXPECT_TRUE(store->items().isEmpty());
    pasteboard.announceChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList { "not told" });

    QSignalSpy pauses(store.get(), &ClipboardStore::isPausedChanged);
    store->pause(platform.clock().now() + 60);
    EXPECT_EQ(platform.clock().activeTimers(), 2);
    platform.clock().advance(59.9);
    EXPECT_TRUE(store->isPaused());
    platform.clock().advance(0.2);
    EXPECT_FALSE(store->isPaused());
    EXPECT_EQ(pauses.count(), 2);
    EXPECT_EQ(platform.clock().activeTimers(), 1);
    store->pause(platform::distantFuture);
    platform.clock().advance(3 * 86'400);
    EXPECT_TRUE(store->isPaused());
    store->pause(std::nullopt);
    EXPECT_EQ(platform.clock().activeTimers(), 1);

    // Copied in an excluded application, switched away before the clipboard was heard from.
    setFront(QStringLiteral("org.keepassxc.KeePassXC"));
    pasteboard.copyText(QStringLiteral("excluded"));
    pasteboard.announceChange();
    QCoreApplication::processEvents();
    setFront(QStringLiteral("org.gnome.TextEditor"));
    platform.clock().advance(0.3);
    pasteboard.copyText(QStringLiteral("just after the excluded copy"));
    pasteboard.announceChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), QStringList { "not told" });
    platform.clock().advance(5);
    pasteboard.copyText(QStringLiteral("later"));
    pasteboard.announceChange();
    QCoreApplication::processEvents();
    EXPECT_EQ(texts(), (QStringList { "later", "not told" }));

    // An owner that goes while recording is paused takes its copy along; the count it leaves is
    // taken as handled, as a poll would.
    store->pause(platform::distantFuture);
    pasteboard.loseOwner();
    QCoreApplication::processEvents();
    EXPECT_EQ(Preferences(platform.defaults()).lastChangeCount(), pasteboard.changeCount());
}

// Reading a copy may take its owner a while, or forever: nothing waits for it, a copy whose owner
// does not answer in time is given up with one log line, and whatever happens on the clipboard
// meanwhile (a newer copy, a write of the store's own) takes the place of the pending read.
TEST_F(ClipboardStoreTest, ReadsThatDoNotReturnAtOnce)
{
    started();
    auto& pasteboard = platform.pasteboard();
    pasteboard.holdReads = true;
    const QString skipped = QStringLiteral("the clipboard's owner did not answer in time; copy not recorded");

    copyText(QStringLiteral("hung"));
    EXPECT_EQ(pasteboard.heldReads(), 1);
    pasteboard.timeOutReads();
    store->poll();
    EXPECT_EQ(pasteboard.heldReads(), 0) << "a given-up copy is read again";
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(platform.log().texts().count(skipped), 1);

    // A newer copy takes the place of the one still being read.
    copyText(QStringLiteral("older"));
    copyText(QStringLiteral("newer"));
    pasteboard.holdReads = false;
    pasteboard.answerReads();
    EXPECT_EQ(texts(), QStringList { "newer" });

    // So does a write of the store's own: what was being read is no longer there.
    pasteboard.holdReads = true;
    copyText(QStringLiteral("overwritten"));
    EXPECT_TRUE(store->copyToPasteboard(store->items().first(), PasteForm::asCopied));
    pasteboard.holdReads = false;
    pasteboard.answerReads();
    EXPECT_EQ(texts(), QStringList { "newer" });
    EXPECT_EQ(pasteboard.string(platform::PasteboardType::string), QStringLiteral("newer"));
    EXPECT_EQ(platform.log().texts().count(skipped), 1);
}

// When the owner of the clipboard quits, what the history recorded last is put back; nothing
// the user did not copy last, or that was never recorded, ever comes back.
TEST_F(ClipboardStoreTest, ClipboardSurvivesItsOwner)
{
    started();
    auto& pasteboard = platform.pasteboard();

    // Put back as it was: no use of the entry, so its date (and its retention) stays.
    textAged(5 * 86400.0, QStringLiteral("kept alive"));
    const double copied = store->items().first().date;
    pasteboard.loseOwner();
    EXPECT_EQ(pasteboard.string(platform::PasteboardType::string), QStringLiteral("kept alive"));
    store->poll();
    EXPECT_EQ(texts(), QStringList { "kept alive" });
    EXPECT_EQ(store->items().first().date, copied);
    {
        const ClipboardStore reread(platform);
        EXPECT_EQ(reread.items().first().date, copied);
    }

    // The poll may see the empty clipboard before the loss is announced: the same entry returns.
    pasteboard.loseOwner([&] { store->poll(); });
    EXPECT_EQ(pasteboard.string(platform::PasteboardType::string), QStringLiteral("kept alive"));

    // Promoting an older entry counts as recording it.
    copyText(QStringLiteral("second"));
    copyText(QStringLiteral("kept alive"));
    pasteboard.loseOwner();
    EXPECT_EQ(pasteboard.string(platform::PasteboardType::string), QStringLiteral("kept alive"));

    const QList<std::function<void()>> unrecorded {
        [&] { copy({ { platform::PasteboardType::string, "secret" }, { platform::PasteboardType::concealed, "" } }); },
        [&] {
            setFront(QStringLiteral("org.keepassxc.KeePassXC"));
            copyText(QStringLiteral("excluded"));
            platform.workspace().front.reset();
            store->poll();
        },
        [&] {
            store->pause(platform.clock().now() + 60);
            copyText(QStringLiteral("while paused"));
            store->pause(std::nullopt);
        },
        [&] { copy({ { platform::PasteboardType::string, "   \n" } }); },
        // A copy announced but not yet polled when its owner quits: what went away is newer
        // than the newest entry, so that entry must not come back in its place.
        [&] {
            copyText(QStringLiteral("older"));
            pasteboard.copyText(QStringLiteral("newer, gone before its poll"));
            pasteboard.announceChange();
        },
    };
    for (qsizetype i = 0; i < unrecorded.size(); ++i) {
        for (bool pollFirst : { false, true }) {
            unrecorded[i]();
            pasteboard.loseOwner([&] { if (pollFirst) store->poll(); });
            EXPECT_TRUE(pasteboard.types().isEmpty()) << "case " << i << (pollFirst ? ", polled first" : "");
        }
    }

    // Paused: even the recorded newest entry stays away.
    copyText(QStringLiteral("recorded, then paused"));
    store->pause(platform::distantFuture);
    pasteboard.loseOwner();
    EXPECT_TRUE(pasteboard.types().isEmpty());
}

// The background pass fills the index, a removal drops its key, and an entry removed while the
// pass runs is not given a key afterwards.
TEST_F(ClipboardStoreTest, SearchKeyCache)
{
    open();
    copyText(QStringLiteral("한국어"));
    copyText(QStringLiteral("hello world"));
    store->prepareSearch();
    const QUuid removed = store->items().first().id;
    store->deleteItem(removed);
    SearchIndex& index = store->searchIndex();
    EXPECT_TRUE(testsupport::waitFor([&] { return index.builtCount() == 1; }));
    testsupport::spin(20);
    ASSERT_EQ(store->items().size(), 1);
    EXPECT_EQ(index.builtCount(), 1);
    EXPECT_EQ(index.key(0), SearchKey(QStringLiteral("한국어")));

    copyText(QStringLiteral("새 항목"));
    const ClipItem fresh = store->items().first();
    EXPECT_FALSE(index.isBuilt(0));
    EXPECT_EQ(index.key(0), SearchKey(QStringLiteral("새 항목")));
    EXPECT_TRUE(index.isBuilt(0));
    EXPECT_EQ(index.key(1), SearchKey(QStringLiteral("한국어")));
    store->deleteItem(fresh.id);
    EXPECT_EQ(index.builtCount(), 1);
}

// The store goes away while its background pass is still running: nothing may touch it then.
TEST_F(ClipboardStoreTest, PreparationOutlivingTheStore)
{
    open();
    for (int i = 0; i < 2000; ++i)
        copyText(QStringLiteral("항목 %1").arg(i));
    store->prepareSearch();
    store.reset();
    testsupport::spin(50);
    SUCCEED();
}

} // namespace
