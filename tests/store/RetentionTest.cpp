#include "StoreFixture.h"

#include <QFileInfo>

#include <sqlite3.h>

namespace {

namespace Type = platform::PasteboardType;
using Period = ClipboardStore::Period;

class RetentionTest : public StoreTest {
protected:
    void SetUp() override { open(); }
    void imageAged(double age, QRgb colour)
    {
        copyAged(age, [&] { copy({ { Type::png, encoded(picture(8, 8, colour), "png") } }); });
    }
    void sweep(Period text, Period image) { store->remove(store->expired(text, image)); }
    int databaseRows()
    {
        HistoryDatabase database(databasePath());
        return int(database.load().size());
    }
};

// Text and files share one period, images have their own, and the boundary itself is expired.
TEST_F(RetentionTest, PeriodsPerKindAndTheExactBoundary)
{
    textAged(8 * day, QStringLiteral("eight days"));
    copyAged(8 * day, [&] {
        platform.pasteboard().copyFiles({ QUrl::fromLocalFile("/tmp/f") });
        store->poll();
    });
    imageAged(400 * day, qRgb(1, 2, 3));
    textAged(7 * day, QStringLiteral("exactly a week"));
    textAged(7 * day - 1, QStringLiteral("a second inside"));

    const QList<ClipItem> expired = store->expired(Period::week, Period::forever);
    QStringList names;
    for (const ClipItem& item : expired)
        names.append(item.text);
    EXPECT_EQ(names, (QStringList { "exactly a week", "f", "eight days" })); // in list order
    sweep(Period::week, Period::forever);
    EXPECT_EQ(texts(), (QStringList { "a second inside", QStringLiteral("이미지 8×8") }));
    EXPECT_EQ(databaseRows(), 2);
    EXPECT_EQ(imageFiles().size(), 1);

    sweep(Period::week, Period::month);
    EXPECT_EQ(texts(), QStringList { "a second inside" });
    EXPECT_TRUE(imageFiles().isEmpty());
}

TEST_F(RetentionTest, PinnedSurvivesUntilUnpinned)
{
    textAged(730 * day, QStringLiteral("two years"));
    const QUuid id = store->items().first().id;
    store->togglePin(id);
    sweep(Period::year, Period::month);
    open().start(); // the start-up sweep too
    ASSERT_EQ(texts(), QStringList { "two years" });
    EXPECT_TRUE(store->items().first().pinned);

    store->togglePin(id);
    EXPECT_EQ(texts(), QStringList { "two years" }); // unpinning removes nothing by itself
    sweep(Period::year, Period::month);
    EXPECT_TRUE(store->items().isEmpty());
}

// A history left running for days must still expire what falls out of its periods, within the
// hour and without a restart.
TEST_F(RetentionTest, RunningStoreSweepsEveryHour)
{
    platform.defaults().setInteger(Preferences::keepTextDaysKey, qint64(Period::week));
    textAged(7 * day - 1800, QStringLiteral("half an hour left"));
    textAged(7 * day - 5400, QStringLiteral("an hour and a half left"));
    store->start();
    EXPECT_EQ(texts().size(), 2);
    platform.clock().advance(3600);
    EXPECT_EQ(texts(), QStringList { "an hour and a half left" });
    platform.clock().advance(3600);
    EXPECT_TRUE(texts().isEmpty());
}

TEST_F(RetentionTest, RecopyRestartsRetention)
{
    textAged(400 * day, QStringLiteral("old but used"));
    copyText(QStringLiteral("old but used"));
    sweep(Period::year, Period::month);
    EXPECT_EQ(texts(), QStringList { "old but used" });
}

// Pinning flips the flag in place: the position and the date stay, and each flip is written.
TEST_F(RetentionTest, TogglePinTwice)
{
    textAged(100, QStringLiteral("a"));
    textAged(50, QStringLiteral("b"));
    const ClipItem before = store->items().last();
    store->togglePin(before.id);
    EXPECT_TRUE(store->items().last().pinned);
    open();
    EXPECT_TRUE(store->items().last().pinned);
    store->togglePin(before.id);
    EXPECT_EQ(store->items().last(), before);
    open();
    EXPECT_EQ(store->items().last(), before);
    store->togglePin(QUuid::createUuid()); // unknown: nothing happens
    EXPECT_EQ(store->items().size(), 2);
}

TEST_F(RetentionTest, DeleteAndClear)
{
    textAged(30, QStringLiteral("keep pinned"));
    store->togglePin(store->items().first().id);
    imageAged(20, qRgb(9, 9, 9));
    textAged(10, QStringLiteral("plain"));

    store->deleteItem(QUuid::createUuid());
    EXPECT_EQ(store->items().size(), 3);

    const ClipItem image = store->items()[1];
    store->deleteItem(image.id);
    EXPECT_FALSE(QFileInfo::exists(imagesDir() + "/" + *image.imageFile));
    EXPECT_EQ(texts(), (QStringList { "plain", "keep pinned" }));

    store->clearUnpinned();
    EXPECT_EQ(texts(), QStringList { "keep pinned" });
    store->clearUnpinned(); // only pinned ones: nothing changes
    EXPECT_EQ(texts(), QStringList { "keep pinned" });
    EXPECT_EQ(databaseRows(), 1);
}

// Entries the older history brought in may share one image file, or name one that is no plain
// file name: a file is deleted only when nobody else names it, and never outside the folder.
TEST_F(RetentionTest, ImageFilesThatAreSharedOrUnsafe)
{
    store.reset();
    ASSERT_TRUE(QFile(imagesDir() + "/shared.png").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(dataDir() + "/outside.png").open(QIODevice::WriteOnly));
    {
        HistoryDatabase database(databasePath());
        double date = m_now;
        for (const char* name : { "shared.png", "shared.png", "../outside.png" }) {
            ClipItem item;
            item.id = QUuid::createUuid();
            item.kind = ClipItem::Kind::image;
            item.text = QStringLiteral("이미지 1×1");
            item.imageFile = QString::fromLatin1(name);
            item.imageHash = QString::fromLatin1(name);
            item.date = date--;
            database.insert(item, std::nullopt);
        }
    }
    open();
    ASSERT_EQ(store->items().size(), 3);
    store->deleteItem(store->items()[0].id);
    EXPECT_TRUE(QFileInfo::exists(imagesDir() + "/shared.png"));
    store->deleteItem(store->items()[0].id);
    EXPECT_FALSE(QFileInfo::exists(imagesDir() + "/shared.png"));
    store->deleteItem(store->items()[0].id);
    EXPECT_TRUE(QFileInfo::exists(dataDir() + "/outside.png"));
    EXPECT_EQ(databaseRows(), 0);
}

// Removal drops memory even when the database refuses, and says so in the log.
TEST_F(RetentionTest, FailedDeletionIsLogged)
{
    textAged(10, QStringLiteral("x"));
    sqlite3* other = nullptr;
    sqlite3_open(databasePath().toUtf8().constData(), &other);
    sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr);
    store->clearUnpinned();
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_TRUE(platform.log().contains(QStringLiteral("could not save deletion: database is locked")))
        << platform.log().texts().join('\n').toStdString();
    EXPECT_EQ(databaseRows(), 1);
}

} // namespace
