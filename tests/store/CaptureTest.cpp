#include "StoreFixture.h"

#include "store/PngEncoder.h"

#include <QCryptographicHash>
#include <QFileInfo>
#include <QRegularExpression>

#include <sqlite3.h>

namespace {

namespace Type = platform::PasteboardType;

std::optional<QByteArray> storedRTF(const QString& databasePath, const QUuid& id)
{
    HistoryDatabase database(databasePath);
    return database.rtf(id);
}

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xFFFFFFFF;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// A real small PNG whose header claims a huge size: decoding it would need gigabytes.
QByteArray decompressionBomb(const QByteArray& smallPng)
{
    QByteArray png = smallPng;
    const qsizetype ihdr = png.indexOf("IHDR");
    auto put32 = [&](qsizetype at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            png[at + i] = char(value >> (24 - 8 * i));
    };
    put32(ihdr + 4, 60000);
    put32(ihdr + 8, 60000);
    put32(ihdr + 17, crc32(png.mid(ihdr, 17)));
    return png;
}

using CaptureTest = StoreTest;

// The second copy of the same text promotes the entry instead of adding one: same id and pin,
// new date and source; a canonically equal spelling counts as the same text.
TEST_F(CaptureTest, SameTextMovesToTop)
{
    open();
    setFront(QStringLiteral("org.gnome.TextEditor"), QStringLiteral("편집기"));
    copyText(QStringLiteral("caf\u00E9 한글"));
    const ClipItem first = store->items().first();
    store->togglePin(first.id);
    copyText(QStringLiteral("other"));
    platform.clock().advance(30);
    setFront(QStringLiteral("org.mozilla.firefox"), QStringLiteral("Firefox"));
    copyText(QStringLiteral("cafe\u0301 \u1112\u1161\u11AB\u1100\u1173\u11AF")); // decomposed
    ASSERT_EQ(store->items().size(), 2);
    const ClipItem top = store->items().first();
    EXPECT_EQ(top.id, first.id);
    EXPECT_TRUE(top.pinned);
    EXPECT_EQ(top.text, first.text);
    EXPECT_EQ(top.date, platform.clock().now());
    EXPECT_EQ(top.sourceApp, QStringLiteral("Firefox"));

    // Survives a restart: the database got the new date, source and order.
    open();
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items().first().id, first.id);
    EXPECT_EQ(store->items().first().sourceApp, QStringLiteral("Firefox"));
}

TEST_F(CaptureTest, WhatDoesNotDedupeOrRecord)
{
    open();
    copyText(QStringLiteral("text"));
    copyText(QStringLiteral("text "));
    copyText(QStringLiteral("Text"));
    copyText(QStringLiteral("  \n\t"));
    copyText(QString());
    EXPECT_EQ(texts(), (QStringList { "Text", "text ", "text" }));
    // Blank text falls through to the image on the same clipboard.
    copy({ { Type::string, " \n" }, { Type::png, encoded(picture(4, 3), "png") } });
    EXPECT_EQ(texts().first(), QStringLiteral("이미지 4×3"));
}

TEST_F(CaptureTest, RTFKeptReplacedAndDroppedAtTheLimit)
{
    open();
    copy({ { Type::string, "formatted" }, { Type::rtf, "{\\rtf1 one}" } });
    const QUuid id = store->items().first().id;
    EXPECT_TRUE(store->items().first().hasRTF);
    copyText(QStringLiteral("formatted")); // again without RTF: the stored form stays
    EXPECT_TRUE(store->items().first().hasRTF);
    EXPECT_EQ(storedRTF(databasePath(), id), QByteArray("{\\rtf1 one}"));
    copy({ { Type::string, "formatted" }, { Type::rtf, "{\\rtf1 two}" } });
    EXPECT_EQ(storedRTF(databasePath(), id), QByteArray("{\\rtf1 two}"));

    const QByteArray limit(2'000'000, 'r');
    copy({ { Type::string, "at the limit" }, { Type::rtf, limit } });
    EXPECT_TRUE(store->items().first().hasRTF);
    EXPECT_EQ(storedRTF(databasePath(), store->items().first().id), limit);
    copy({ { Type::string, "over the limit" }, { Type::rtf, limit + "r" } });
    EXPECT_FALSE(store->items().first().hasRTF);
    EXPECT_EQ(storedRTF(databasePath(), store->items().first().id), std::nullopt);
}

TEST_F(CaptureTest, FileLists)
{
    open();
    const QList<QUrl> two { QUrl::fromLocalFile("/home/u/보고서.pdf"), QUrl::fromLocalFile("/home/u/사진/") };
    platform.pasteboard().copyFiles(two);
    store->poll();
    ASSERT_EQ(store->items().size(), 1);
    const ClipItem files = store->items().first();
    EXPECT_EQ(files.kind, ClipItem::Kind::files);
    EXPECT_EQ(files.text, QStringLiteral("보고서.pdf\n사진"));
    EXPECT_EQ(files.filePaths, (QStringList { "/home/u/보고서.pdf", "/home/u/사진" }));

    copyText(QStringLiteral("between"));
    platform.pasteboard().copyFiles(two);
    store->poll();
    EXPECT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items().first().id, files.id);
    platform.pasteboard().copyFiles({ two[1], two[0] });
    store->poll();
    EXPECT_EQ(store->items().size(), 3);

    // Only file URLs count; otherwise the text on the same clipboard is taken.
    platform.pasteboard().copyFiles({ QUrl("https://example.com/a") });
    store->poll();
    EXPECT_EQ(store->items().size(), 3);

    // A file URL without an absolute path ("file:name", "file:") names no file anywhere: it is
    // left out, and a list of nothing else falls through to the text beside it.
    platform.pasteboard().copy({ { platform::PasteboardType::string, "이름들" } },
                               { QUrl("file:relative/a.txt"), QUrl("file:"), QUrl::fromLocalFile("/home/u/b.txt") });
    store->poll();
    ASSERT_EQ(store->items().size(), 4);
    EXPECT_EQ(store->items().first().filePaths, QStringList { "/home/u/b.txt" });
    platform.pasteboard().copy({ { platform::PasteboardType::string, "이름들" } }, { QUrl("file:relative/a.txt") });
    store->poll();
    ASSERT_EQ(store->items().size(), 5);
    EXPECT_EQ(store->items().first().kind, ClipItem::Kind::text);
}

TEST_F(CaptureTest, ImageEntryAndItsFile)
{
    open();
    setFront(QStringLiteral("org.gnome.Screenshot"), QStringLiteral("스크린샷"));
    copy({ { Type::png, encoded(picture(64, 48), "png") } });
    ASSERT_EQ(store->items().size(), 1);
    const ClipItem image = store->items().first();
    EXPECT_EQ(image.kind, ClipItem::Kind::image);
    EXPECT_EQ(image.text, QStringLiteral("이미지 64×48"));
    EXPECT_EQ(image.sourceApp, QStringLiteral("스크린샷"));
    ASSERT_TRUE(image.imageFile);
    EXPECT_TRUE(QRegularExpression("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}\\.png$")
                    .match(*image.imageFile)
                    .hasMatch());
    EXPECT_NE(image.imageFile->chopped(4), image.id.toString(QUuid::WithoutBraces).toUpper());
    QFile file(imagesDir() + "/" + *image.imageFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray png = file.readAll();
    EXPECT_EQ(image.imageHash, PngEncoder::pixelHash(QImage::fromData(png, "png")));
    EXPECT_EQ(QImage::fromData(png, "png").size(), QSize(64, 48));
    EXPECT_EQ(file.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
}

// The same picture gives the same re-encoded PNG, whichever form it came in: one entry, one file.
TEST_F(CaptureTest, SameImageMovesToTopWithoutSecondFile)
{
    open();
    const QImage same = picture(40, 30);
    copy({ { Type::png, encoded(same, "png") } });
    copyText(QStringLiteral("between"));
    copy({ { Type::tiff, encoded(same, "bmp") } }); // any bitmap Qt decodes arrives as the TIFF type
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("이미지 40×30"), "between" }));
    EXPECT_EQ(imageFiles().size(), 1);
    copy({ { Type::png, encoded(picture(40, 30, qRgb(0, 0, 0)), "png") } });
    EXPECT_EQ(store->items().size(), 3);
    EXPECT_EQ(imageFiles().size(), 2);
}

// An entry recorded while images were known by the hash of their PNG file is found again by
// the same picture: it moves up instead of a second entry, and holds the pixels' hash from then
// on, in memory and in the database.
TEST_F(CaptureTest, ImageRecordedUnderItsFilesHashIsFoundAgain)
{
    const QImage same = picture(40, 30);
    const QByteArray png = *PngEncoder::encode(same);
    ClipItem old;
    old.id = QUuid::createUuid();
    old.kind = ClipItem::Kind::image;
    old.text = QStringLiteral("이미지 40×30");
    old.imageFile = QStringLiteral("OLD.png");
    old.imageHash = QString::fromLatin1(QCryptographicHash::hash(png, QCryptographicHash::Sha256).toHex());
    old.date = m_now - day;
    QDir().mkpath(imagesDir());
    ASSERT_TRUE(testsupport::writeFile(imagesDir() + "/OLD.png", png));
    HistoryDatabase(databasePath()).insert(old, std::nullopt);

    open();
    copyText(QStringLiteral("between"));
    copy({ { Type::tiff, encoded(same, "bmp") } });
    EXPECT_EQ(texts(), (QStringList { QStringLiteral("이미지 40×30"), "between" }));
    EXPECT_EQ(store->items().first().id, old.id);
    EXPECT_EQ(imageFiles(), QStringList { "OLD.png" });
    EXPECT_EQ(store->items().first().imageHash, PngEncoder::pixelHash(same));
    open();
    ASSERT_EQ(store->items().size(), 2);
    EXPECT_EQ(store->items().first().imageHash, PngEncoder::pixelHash(same));
}

// A large image is decoded and encoded off the main thread: the poll returns before it is taken,
// a text copied meanwhile comes after it, so the history keeps the order of the copies, and the
// end of the run still takes an image being prepared.
TEST_F(CaptureTest, LargeImageIsPreparedOffTheMainThreadInOrder)
{
    open();
    const QImage large = picture(2000, 1000);
    copy({ { Type::png, encoded(large, "png") } });
    EXPECT_TRUE(store->items().isEmpty()); // on the worker; nothing was taken on the main thread
    platform.clock().advance(1);
    copyText(QStringLiteral("after"));
    EXPECT_TRUE(store->items().isEmpty()); // waits behind the image
    ASSERT_TRUE(testsupport::waitFor([&] { return store->items().size() == 2; }));
    EXPECT_EQ(texts(), (QStringList { "after", QStringLiteral("이미지 2000×1000") }));
    EXPECT_GE(store->items()[0].date, store->items()[1].date);
    ASSERT_EQ(imageFiles().size(), 1);
    EXPECT_EQ(store->items()[1].imageHash, PngEncoder::pixelHash(large));

    platform.clock().advance(1);
    copy({ { Type::tiff, encoded(picture(2000, 1000, qRgb(0, 0, 0)), "bmp") } });
    store->close();
    EXPECT_EQ(store->items().size(), 3);
    EXPECT_EQ(HistoryDatabase(databasePath(), HistoryDatabase::Access::readOnly).load().size(), 3);
    EXPECT_EQ(imageFiles().size(), 2);
}

// Broken or oversized image data records nothing and leaves the poll working.
TEST_F(CaptureTest, UndecodableImagesRecordNothing)
{
    open();
    const QByteArray bomb = decompressionBomb(encoded(picture(2, 2), "png"));
    ASSERT_EQ(QImage::fromData(bomb).isNull(), true);
    for (const QByteArray& data : { QByteArray("\x89PNG\r\n\x1a\nbroken"), QByteArray(), bomb }) {
        copy({ { Type::png, data } });
        copy({ { Type::tiff, data } });
    }
    // A strip longer than the PNG reader takes back (a million rows) would be kept as a file
    // that neither the panel nor text recognition can read; one at the limit is kept.
    copy({ { Type::tiff, encoded(picture(1, 1'000'001), "bmp") } });
    // The bomb announces a large picture and is decoded off the main thread; the text copied
    // after it is taken once that is done.
    copyText(QStringLiteral("still recording"));
    ASSERT_TRUE(testsupport::waitFor([&] { return !store->items().isEmpty(); }));
    EXPECT_EQ(texts(), QStringList { "still recording" });
    EXPECT_TRUE(imageFiles().isEmpty());
    copy({ { Type::tiff, encoded(picture(1'000'000, 1), "bmp") } });
    ASSERT_EQ(store->items().size(), 2);
    const std::optional<QString> strip = store->imagePath(store->items().first());
    ASSERT_TRUE(strip);
    EXPECT_EQ(QImage(*strip).size(), QSize(1'000'000, 1));
}

// An image that cannot be written (a file where the images folder was) is not dropped in
// silence: it waits in memory, can be pasted, and the user is told.
TEST_F(CaptureTest, FailedImageWriteKeepsTheImageInMemory)
{
    open();
    QDir(imagesDir()).removeRecursively();
    ASSERT_TRUE(QFile(imagesDir()).open(QIODevice::WriteOnly)); // a file where the folder was
    copy({ { Type::png, encoded(picture(5, 5), "png") } });
    ASSERT_EQ(texts(), QStringList { QStringLiteral("이미지 5×5") });
    EXPECT_EQ(QDir(dataDir()).entryList(QDir::Files | QDir::NoDotAndDotDot).filter(".png").size(), 0);
    ASSERT_TRUE(store->copyToPasteboard(store->items().first(), PasteForm::asCopied));
    EXPECT_EQ(QImage::fromData(platform.pasteboard().data(Type::png).value_or(QByteArray())).size(), QSize(5, 5));
    ASSERT_TRUE(testsupport::waitForQueuedWork());
    ASSERT_EQ(platform.notifications().delivered.size(), 1);
    EXPECT_EQ(platform.notifications().delivered.first().title, QStringLiteral("복사한 이미지를 저장할 수 없습니다"));
}

class IgnoredTypeTest : public StoreTest, public ::testing::WithParamInterface<const char*> { };

// Marked content is never stored, and nothing of it is read but its text, which is only hashed
// to recognise it should a clipboard keeper offer it again unmarked: not its image, not its
// source marker.
TEST_P(IgnoredTypeTest, NeverRecordedNorReadButForItsText)
{
    open();
    platform.pasteboard().copy({ { Type::string, "hunter2" },
                                 { Type::png, encoded(picture(3, 3), "png") },
                                 { Type::source, "org.keepassxc.KeePassXC" },
                                 { QString::fromUtf8(GetParam()), "" } });
    const int readsBefore = platform.pasteboard().reads;
    store->poll();
    EXPECT_EQ(platform.pasteboard().reads, readsBefore + 1);
    EXPECT_TRUE(store->items().isEmpty());
    EXPECT_TRUE(imageFiles().isEmpty());
    EXPECT_EQ(platform.defaults().integer("lastChangeCount"), platform.pasteboard().changeCount());
}

INSTANTIATE_TEST_SUITE_P(Capture, IgnoredTypeTest,
                         ::testing::Values("org.nspasteboard.ConcealedType", "org.nspasteboard.TransientType",
                                           "org.nspasteboard.AutoGeneratedType", "com.agilebits.onepassword",
                                           "de.petermaurer.TransientPasteboardType", "Pasteboard generator type"));

// When the owner of a concealed copy quits, a clipboard keeper (mutter's, XWayland's) offers
// its text again without the mark. Each row: what comes after the concealed copy, and the
// history then.
class KeeperOfferTest;
struct KeeperCase {
    const char* name;
    std::function<void(KeeperOfferTest&)> after;
    QStringList history;
};

class KeeperOfferTest : public StoreTest, public ::testing::WithParamInterface<KeeperCase> {
public:
    void copyText(const QString& text) { StoreTest::copyText(text); }
    void loseOwner()
    {
        platform.pasteboard().loseOwner();
        store->poll();
    }
    void wait(double seconds) { platform.clock().advance(seconds); }
};

TEST_P(KeeperOfferTest, ConcealedTextOfferedAgainUnmarked)
{
    started();
    copy({ { Type::string, "hunter2" }, { Type::concealed, "" } });
    GetParam().after(*this);
    EXPECT_EQ(texts(), GetParam().history);
}

INSTANTIATE_TEST_SUITE_P(
    Capture, KeeperOfferTest,
    ::testing::Values(KeeperCase { "keeperAtOnce", [](KeeperOfferTest& t) { t.copyText("hunter2"); }, {} },
                      KeeperCase { "keeperAfterTheClipboardWasEmpty",
                                   [](KeeperOfferTest& t) {
                                       t.loseOwner();
                                       t.wait(2);
                                       t.copyText("hunter2");
                                   },
                                   {} },
                      KeeperCase { "sameTextLongAfter",
                                   [](KeeperOfferTest& t) {
                                       t.loseOwner();
                                       t.wait(11);
                                       t.copyText("hunter2");
                                   },
                                   { "hunter2" } },
                      KeeperCase { "sameTextAfterAnotherCopy",
                                   [](KeeperOfferTest& t) {
                                       t.copyText("other");
                                       t.copyText("hunter2");
                                   },
                                   { "hunter2", "other" } },
                      KeeperCase { "otherText", [](KeeperOfferTest& t) { t.copyText("hunter3"); }, { "hunter3" } }),
    [](const ::testing::TestParamInfo<KeeperCase>& info) { return std::string(info.param.name); });

TEST_F(CaptureTest, ExcludedApplications)
{
    open();
    setFront(QStringLiteral("org.keepassxc.KeePassXC"));
    copyText(QStringLiteral("front excluded"));

    // Copied in the excluded application, switched away before the next poll.
    setFront(QStringLiteral("bitwarden"));
    store->poll();
    platform.pasteboard().copyText(QStringLiteral("previous front excluded"));
    setFront(QStringLiteral("org.gnome.TextEditor"));
    store->poll();

    copy({ { Type::string, "marker excluded" }, { Type::source, "org.keepassxc.KeePassXC" } });
    EXPECT_TRUE(store->items().isEmpty());

    copy({ { Type::string, "case differs" }, { Type::source, "org.keepassxc.keepassxc" } });
    EXPECT_EQ(texts(), QStringList { "case differs" });

    platform.defaults().setStringList("excludedApps", {});
    setFront(QStringLiteral("org.keepassxc.KeePassXC"));
    store->poll();
    copyText(QStringLiteral("nothing excluded"));
    EXPECT_EQ(texts().first(), QStringLiteral("nothing excluded"));

    platform.defaults().setStringList("excludedApps", { "org.keepassxc.KeePassXC" });
    copy({ { Type::string, "listed" }, { Type::source, "org.keepassxc.KeePassXC" } });
    EXPECT_EQ(texts().first(), QStringLiteral("nothing excluded"));
}

class CopyBackTest : public StoreTest {
protected:
    void SetUp() override { open(); }
    // Whatever another application left on the clipboard, to see that a refused copy keeps it.
    void othersContent()
    {
        platform.pasteboard().copy({ { Type::string, "someone else's" } });
        store->poll();
        m_count = platform.pasteboard().changeCount();
    }
    void expectUntouched()
    {
        EXPECT_EQ(platform.pasteboard().changeCount(), m_count);
        EXPECT_EQ(platform.pasteboard().string(Type::string), QStringLiteral("someone else's"));
    }
    qint64 m_count { 0 };
};

// The store's own write is not captured again; the entry moves to the top instead.
TEST_F(CopyBackTest, TextWithAndWithoutRTF)
{
    copy({ { Type::string, "rich" }, { Type::rtf, "{\\rtf1 rich}" } });
    const ClipItem rich = store->items().first();
    copyText(QStringLiteral("newer"));
    platform.clock().advance(5);

    EXPECT_TRUE(store->copyToPasteboard(rich, PasteForm::asCopied));
    EXPECT_EQ(platform.pasteboard().writes,
              (QList<std::pair<QString, QByteArray>> { { Type::rtf, "{\\rtf1 rich}" }, { Type::string, "rich" } }));
    store->poll();
    EXPECT_EQ(texts(), (QStringList { "rich", "newer" }));
    EXPECT_EQ(store->items().first().date, platform.clock().now());
    EXPECT_EQ(platform.defaults().integer("lastChangeCount"), platform.pasteboard().changeCount());

    EXPECT_TRUE(store->copyToPasteboard(rich, PasteForm::plainText));
    EXPECT_EQ(platform.pasteboard().writes, (QList<std::pair<QString, QByteArray>> { { Type::string, "rich" } }));
}

TEST_F(CopyBackTest, FilesAndRefusals)
{
    platform.pasteboard().copyFiles({ QUrl::fromLocalFile("/tmp/a b.txt") });
    store->poll();
    const ClipItem files = store->items().first();
    othersContent();
    EXPECT_TRUE(store->copyToPasteboard(files, PasteForm::plainText));
    EXPECT_EQ(platform.pasteboard().fileURLs(), QList<QUrl> { QUrl::fromLocalFile("/tmp/a b.txt") });
    store->poll();
    EXPECT_EQ(store->items().size(), 2);

    othersContent();
    ClipItem noPaths = files;
    noPaths.filePaths.clear();
    EXPECT_FALSE(store->copyToPasteboard(noPaths, PasteForm::asCopied));
    expectUntouched();
}

TEST_F(CopyBackTest, Images)
{
    copy({ { Type::png, encoded(picture(6, 6), "png") } });
    ClipItem image = store->items().first();
    othersContent();

    EXPECT_FALSE(store->copyToPasteboard(image, PasteForm::plainText)); // no recognised text
    expectUntouched();
    image.imageText = QString();
    EXPECT_FALSE(store->copyToPasteboard(image, PasteForm::plainText));
    expectUntouched();

    EXPECT_TRUE(store->copyToPasteboard(image, PasteForm::asCopied));
    QFile file(imagesDir() + "/" + *image.imageFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(platform.pasteboard().data(Type::png), file.readAll());
    store->poll();
    EXPECT_EQ(store->items().size(), 2);

    image.imageText = QStringLiteral("인식된 글");
    EXPECT_TRUE(store->copyToPasteboard(image, PasteForm::plainText));
    EXPECT_EQ(platform.pasteboard().writes, (QList<std::pair<QString, QByteArray>> { { Type::string, "인식된 글" } }));

    othersContent();
    QFile::remove(file.fileName());
    EXPECT_FALSE(store->copyToPasteboard(image, PasteForm::asCopied));
    expectUntouched();
}

// A file name from the database never leads outside the images folder.
TEST_F(CopyBackTest, UnsafeImageNamesAreNoFile)
{
    ASSERT_TRUE(QFile(dataDir() + "/outside.png").open(QIODevice::WriteOnly));
    othersContent();
    ClipItem image;
    image.id = QUuid::createUuid();
    image.kind = ClipItem::Kind::image;
    image.text = QStringLiteral("이미지 1×1");
    for (const char* name : { "../outside.png", "sub/x.png", ".", "..", "" }) {
        image.imageFile = QString::fromLatin1(name);
        EXPECT_EQ(store->imagePath(image), std::nullopt) << name;
        EXPECT_FALSE(store->copyToPasteboard(image, PasteForm::asCopied)) << name;
    }
    expectUntouched();
}

} // namespace
