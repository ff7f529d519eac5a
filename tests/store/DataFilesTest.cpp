#include "StoreFixture.h"

#include "platform/SafeFiles.h"
#include "store/DataFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct OddFileCase {
    const char* name;
    std::function<bool(const QString& path)> make;
    int error;
};

// Whatever stands under a data file's name, reading it answers at once: only a regular file
// within the size cap is read. A FIFO without a writer would block the reader for good and
// /dev/zero would fill the memory.
TEST(DataFilesTest, OnlyRegularFilesWithinTheCapAreRead)
{
    QTemporaryDir dir;
    const QList<OddFileCase> cases = {
        { "FIFO", [](const QString& path) { return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0; }, EINVAL },
        { "link to /dev/zero", [](const QString& path) { return QFile::link(QStringLiteral("/dev/zero"), path); }, EINVAL },
        { "folder", [](const QString& path) { return QDir().mkpath(path); }, EINVAL },
        { "larger than the cap", [](const QString& path) { return testsupport::writeFile(path, QByteArray(101, 'x')); }, EFBIG },
        { "missing", [](const QString&) { return true; }, ENOENT },
    };
    int index = 0;
    for (const OddFileCase& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("file-%1").arg(++index));
        ASSERT_TRUE(c.make(path));
        QElapsedTimer clock;
        clock.start();
        int error = 0;
        EXPECT_EQ(platform::readRegularFile(path, 100, &error), std::nullopt);
        EXPECT_EQ(error, c.error);
        EXPECT_EQ(platform::openRegularFile(path, 100), nullptr);
        EXPECT_LT(clock.elapsed(), 2000);
    }
    const QString plain = dir.filePath(QStringLiteral("plain"));
    ASSERT_TRUE(testsupport::writeFile(plain, QByteArray(100, 'x')));
    EXPECT_EQ(platform::readRegularFile(plain, 100), QByteArray(100, 'x'));
}

// A file appears under its name only whole and private; a name that exists is never replaced;
// a folder that is a link is neither written into nor deleted from.
TEST(DataFilesTest, ImageFolderWritesWholeFilesAndRefusesALink)
{
    QTemporaryDir dir;
    const QString images = dir.filePath(QStringLiteral("images"));
    ASSERT_TRUE(QDir().mkpath(images));
    const DataFiles::ImageFolder folder(images);
    ASSERT_TRUE(folder.isUsable());
    ASSERT_TRUE(folder.write(QStringLiteral("A.png"), "first"));
    EXPECT_FALSE(folder.write(QStringLiteral("A.png"), "second"));
    EXPECT_EQ(QDir(images).entryList(QDir::Files), QStringList { "A.png" });
    EXPECT_EQ(platform::readRegularFile(images + "/A.png", 100), QByteArray("first"));
    EXPECT_EQ(testsupport::fileMode(images + "/A.png"), 0600u);

    const QString outside = dir.filePath(QStringLiteral("outside"));
    ASSERT_TRUE(QDir().mkpath(outside));
    ASSERT_TRUE(testsupport::writeFile(outside + "/B.png", "not ours"));
    const QString linked = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(outside, linked));
    const DataFiles::ImageFolder link(linked);
    EXPECT_FALSE(link.isUsable());
    EXPECT_FALSE(link.write(QStringLiteral("C.png"), "new"));
    EXPECT_FALSE(link.remove(QStringLiteral("B.png")));
    link.tidy();
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList { "B.png" });
}

using DataFolderTest = StoreTest;

// At start, what an interrupted image write left goes, and folders and files that earlier
// versions made readable by others become the user's alone.
TEST_F(DataFolderTest, StartRemovesPartialFilesAndTightensModes)
{
    ASSERT_TRUE(QDir().mkpath(imagesDir()));
    ASSERT_TRUE(testsupport::writeFile(imagesDir() + "/KEPT.png", "png"));
    ASSERT_TRUE(testsupport::writeFile(imagesDir() + "/" + DataFiles::ImageFolder::partialName("CUT.png"), "pn"));
    ASSERT_TRUE(testsupport::writeFile(dataDir() + "/history.json", "[]"));
    for (const QString& path : { dataDir(), imagesDir() })
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0755), 0);
    for (const QString& path : { imagesDir() + "/KEPT.png", dataDir() + "/history.json" })
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0644), 0);

    open();
    EXPECT_EQ(imageFiles(), QStringList { "KEPT.png" });
    EXPECT_EQ(testsupport::fileMode(dataDir()), 0700u);
    EXPECT_EQ(testsupport::fileMode(imagesDir()), 0700u);
    EXPECT_EQ(testsupport::fileMode(imagesDir() + "/KEPT.png"), 0600u);
    EXPECT_EQ(testsupport::fileMode(databasePath()), 0600u);
}

// An images folder that is a link to another folder: expiry deletes no file there and no new
// image is written there; a copied image waits in memory and the user is told, the texts copied
// meanwhile reach the database, and once it is a real folder again the image is written too.
TEST_F(DataFolderTest, ImagesFolderThatIsALinkIsRefused)
{
    open();
    copyAged(60 * day, [&] { copy({ { platform::PasteboardType::png, encoded(picture(8, 8), "png") } }); });
    ASSERT_EQ(imageFiles().size(), 1);
    const QString name = imageFiles().first();
    store.reset();

    const QString outside = dir.path() + "/outside";
    ASSERT_TRUE(QDir().rename(imagesDir(), outside));
    ASSERT_TRUE(QFile::link(outside, imagesDir()));
    started(); // the start sweep expires the 60-day-old image
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList { name });
    EXPECT_EQ(platform.log().texts().filter(QStringLiteral("images folder is not a real folder")).size(), 1)
        << platform.log().texts().join('\n').toStdString();

    copy({ { platform::PasteboardType::png, encoded(picture(9, 9), "png") } });
    EXPECT_EQ(texts(), QStringList { QStringLiteral("이미지 9×9") });
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList { name });
    platform.clock().advance(1);
    copyText(QStringLiteral("meanwhile"));
    const auto storedTexts = [&] {
        QStringList out;
        for (const ClipItem& item : HistoryDatabase(databasePath(), HistoryDatabase::Access::readOnly).load())
            out.append(item.text);
        return out;
    };
    EXPECT_EQ(storedTexts(), QStringList { QStringLiteral("meanwhile") });
    ASSERT_TRUE(testsupport::waitForQueuedWork());
    ASSERT_EQ(platform.notifications().delivered.size(), 1);
    EXPECT_EQ(platform.notifications().delivered.first().title, QStringLiteral("복사한 이미지를 저장할 수 없습니다"));

    ASSERT_TRUE(QFile::remove(imagesDir()));
    ASSERT_TRUE(QDir().mkpath(imagesDir()));
    platform.clock().advance(1);
    copy({ { platform::PasteboardType::png, encoded(picture(10, 10), "png") } });
    const QStringList all { QStringLiteral("이미지 10×10"), QStringLiteral("meanwhile"), QStringLiteral("이미지 9×9") };
    EXPECT_EQ(texts(), all);
    EXPECT_EQ(storedTexts(), all);
    EXPECT_EQ(imageFiles().size(), 2);
    EXPECT_EQ(QDir(outside).entryList(QDir::Files), QStringList { name });
    EXPECT_EQ(platform.notifications().posts, 1);
}

// A FIFO or /dev/zero where an image entry's file or the older history should be: the start,
// the paste and the text recognition go on at once.
TEST_F(DataFolderTest, FifoAndDevicesInPlaceOfDataFilesDoNotHang)
{
    open();
    copy({ { platform::PasteboardType::png, encoded(picture(8, 8), "png") } });
    TextRecognizer::waitForIdle();
    copy({ { platform::PasteboardType::png, encoded(picture(9, 9), "png") } });
    TextRecognizer::waitForIdle();
    ASSERT_EQ(store->items().size(), 2);
    store.reset();

    // Unread images are read again at start: one is now a FIFO, the other /dev/zero.
    const QList<ClipItem> entries = HistoryDatabase(databasePath()).load();
    {
        HistoryDatabase database(databasePath());
        for (ClipItem item : entries) {
            item.imageText.reset();
            database.update(item);
        }
    }
    const QString fifo = imagesDir() + "/" + *entries[0].imageFile;
    const QString zero = imagesDir() + "/" + *entries[1].imageFile;
    ASSERT_TRUE(QFile::remove(fifo) && QFile::remove(zero));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), zero));
    ASSERT_EQ(::mkfifo(QFile::encodeName(dataDir() + "/history.json").constData(), 0600), 0);

    QElapsedTimer clock;
    clock.start();
    started();
    TextRecognizer::waitForIdle();
    EXPECT_FALSE(store->copyToPasteboard(store->items()[0], PasteForm::asCopied));
    EXPECT_FALSE(store->copyToPasteboard(store->items()[1], PasteForm::asCopied));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_TRUE(platform.log().contains(QStringLiteral("history.json could not be read; left as it is")));
    EXPECT_EQ(store->items().size(), 2);
}

} // namespace
