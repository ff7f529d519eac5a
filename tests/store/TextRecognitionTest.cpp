#include "StoreFixture.h"

#include "store/TextRecognizer.h"
#include "support/TestSupport.h"

#include <QSignalSpy>

namespace {

namespace Type = platform::PasteboardType;

class TextRecognitionTest : public StoreTest {
protected:
    // Another application copies a picture of that size; its reading is queued at once.
    ClipItem copyImage(int width, int height = 20)
    {
        copy({ { Type::png, encoded(picture(width, height), "png") } });
        return store->items().first();
    }
    std::optional<QString> imageText(const QUuid& id) const
    {
        for (const ClipItem& item : store->items())
            if (item.id == id)
                return item.imageText;
        ADD_FAILURE() << "no entry " << qPrintable(id.toString());
        return std::nullopt;
    }
    // Everything queued so far has been read and handed back.
    void settle()
    {
        TextRecognizer::waitForIdle();
        testsupport::spin(20);
    }
    void insertImage(const QString& fileName, double date)
    {
        ClipItem item;
        item.id = QUuid::createUuid();
        item.kind = ClipItem::Kind::image;
        item.text = QStringLiteral("이미지 1×1");
        item.imageFile = fileName;
        item.imageHash = QString(64, QLatin1Char('a'));
        item.date = date;
        QDir().mkpath(dataDir());
        HistoryDatabase(databasePath()).insert(item, std::nullopt);
    }
};

// The lines become one text with single line feeds, the search finds the words although the
// entry's key was cached before the reading arrived, and the text survives a restart.
TEST_F(TextRecognitionTest, LinesBecomeTheSearchableImageText)
{
    platform.memoryTextRecognition().answer(
        QStringList { QStringLiteral("안녕하세요"), QStringLiteral("Invoice 2024") });
    started();
    const ClipItem image = copyImage(30);
    const QByteArray before = store->searchIndex().key(0).full().toByteArray();
    ASSERT_TRUE(testsupport::waitFor([&] { return imageText(image.id).has_value(); }));

    EXPECT_EQ(imageText(image.id), QStringLiteral("안녕하세요\nInvoice 2024"));
    EXPECT_EQ(platform.memoryTextRecognition().sizes(), (QList<QSize> { QSize(30, 20) }));
    const QByteArray after = store->searchIndex().key(0).full().toByteArray();
    EXPECT_NE(after, before);
    EXPECT_TRUE(after.contains(SearchKey(QStringLiteral("invoice")).full()));

    open();
    EXPECT_EQ(store->items().first().imageText, QStringLiteral("안녕하세요\nInvoice 2024"));
}

// "No text" is a final answer: it is stored as the empty string, not as none, so the image is
// not read again at every start.
TEST_F(TextRecognitionTest, ImageWithoutTextIsNotReadAgain)
{
    started();
    const ClipItem image = copyImage(30);
    ASSERT_TRUE(testsupport::waitFor([&] { return imageText(image.id).has_value(); }));
    EXPECT_EQ(imageText(image.id), QString());

    started();
    settle();
    EXPECT_EQ(imageText(image.id), QString());
    EXPECT_EQ(platform.memoryTextRecognition().calls(), 1);
}

// A file that is gone or is no image counts as an image without text and never reaches the
// engine; a stored name that is not a plain file name is not even looked at.
TEST_F(TextRecognitionTest, MissingOrUndecodableFilesGiveTheEmptyString)
{
    const double now = platform.clock().now();
    insertImage(QStringLiteral("gone.png"), now - 1);
    insertImage(QStringLiteral("broken.png"), now - 2);
    insertImage(QStringLiteral("../outside.png"), now - 3);
    ASSERT_TRUE(testsupport::writeFile(imagesDir() + "/broken.png", QByteArray("\x89PNG\r\n\x1a\n not really", 20)));
    ASSERT_TRUE(testsupport::writeFile(dataDir() + "/outside.png", encoded(picture(8, 8), "png")));

    started();
    settle();
    ASSERT_EQ(store->items().size(), 3);
    EXPECT_EQ(store->items()[0].imageText, QString());
    EXPECT_EQ(store->items()[1].imageText, QString());
    EXPECT_EQ(store->items()[2].imageText, std::nullopt);
    EXPECT_EQ(platform.memoryTextRecognition().calls(), 0);
}

// An engine failure is logged and stores nothing, so the next start tries again.
TEST_F(TextRecognitionTest, FailingEngineLeavesTheEntryPending)
{
    platform.memoryTextRecognition().answer(QStringLiteral("no languages"));
    started();
    const ClipItem image = copyImage(30);
    ASSERT_TRUE(testsupport::waitFor([&] { return platform.log().contains(QStringLiteral("could not read text in image: no languages")); }));
    settle();
    EXPECT_EQ(imageText(image.id), std::nullopt);

    platform.memoryTextRecognition().answer(QStringList { QStringLiteral("다시") });
    started();
    ASSERT_TRUE(testsupport::waitFor([&] { return imageText(image.id).has_value(); }));
    EXPECT_EQ(imageText(image.id), QStringLiteral("다시"));
}

// The reading of an entry that was deleted meanwhile changes nothing and writes nothing; one
// whose store is gone is simply pending at the next start.
TEST_F(TextRecognitionTest, ReadingOutlivingItsEntryOrStore)
{
    platform.memoryTextRecognition().answer(QStringList { QStringLiteral("글") });
    started();
    const ClipItem deleted = copyImage(30);
    const ClipItem kept = copyImage(40);
    store->deleteItem(deleted.id); // before either reading can come back
    QSignalSpy changes(store.get(), &ClipboardStore::itemsChanged);
    settle();
    // The deleted entry's image reaches the engine only when the worker opened it before its
    // file went; either way its reading changes nothing.
    EXPECT_GE(platform.memoryTextRecognition().calls(), 1);
    EXPECT_LE(platform.memoryTextRecognition().calls(), 2);
    EXPECT_EQ(changes.count(), 1); // only the kept entry's text
    EXPECT_EQ(store->items().size(), 1);
    EXPECT_EQ(imageText(kept.id), QStringLiteral("글"));
    EXPECT_FALSE(platform.log().texts().join('\n').contains(QStringLiteral("could not save")));

    const ClipItem queued = copyImage(50);
    open(); // the store goes while its image is still being read
    settle();
    EXPECT_EQ(imageText(queued.id), std::nullopt);
    store->start();
    ASSERT_TRUE(testsupport::waitFor([&] { return imageText(queued.id).has_value(); }));
}

// At the end of the run the images still queued are dropped and the one being read is waited
// for, so that no reading runs on when the program's static objects go; the dropped ones are
// read at the next start.
TEST_F(TextRecognitionTest, FinishDropsTheQueueAndWaitsForTheReading)
{
    platform.memoryTextRecognition().answer(QStringList { QStringLiteral("글") });
    platform.memoryTextRecognition().hold();
    started();
    const QList<QUuid> ids { copyImage(31).id, copyImage(32).id, copyImage(33).id };
    ASSERT_TRUE(testsupport::waitFor([&] { return platform.memoryTextRecognition().calls() == 1; }));
    EXPECT_FALSE(TextRecognizer::finish(std::chrono::milliseconds(0))); // the first is still being read
    platform.memoryTextRecognition().release();
    EXPECT_TRUE(TextRecognizer::finish(std::chrono::seconds(20)));
    EXPECT_EQ(platform.memoryTextRecognition().calls(), 1);
    testsupport::spin(20); // the reading that finished comes back
    EXPECT_EQ(imageText(ids[0]), QStringLiteral("글"));
    EXPECT_EQ(imageText(ids[1]), std::nullopt);
    EXPECT_EQ(imageText(ids[2]), std::nullopt);

    open().start();
    ASSERT_TRUE(testsupport::waitFor([&] {
        return std::all_of(ids.begin(), ids.end(), [&](const QUuid& id) { return imageText(id).has_value(); });
    }));
    EXPECT_EQ(platform.memoryTextRecognition().calls(), 3);
}

// One image at a time, and the results come back in the order the images were copied.
TEST_F(TextRecognitionTest, ResultsArriveInCaptureOrder)
{
    started();
    QList<QUuid> order;
    QList<QUuid> arrived;
    for (int width : { 31, 32, 33, 34, 35 })
        order.append(copyImage(width).id);
    QObject::connect(store.get(), &ClipboardStore::itemsChanged, [&] {
        for (const ClipItem& item : store->items())
            if (item.imageText && !arrived.contains(item.id))
                arrived.append(item.id);
    });
    settle();
    EXPECT_EQ(arrived, order);
    EXPECT_EQ(platform.memoryTextRecognition().sizes(),
              (QList<QSize> { QSize(31, 20), QSize(32, 20), QSize(33, 20), QSize(34, 20), QSize(35, 20) }));
}

} // namespace
