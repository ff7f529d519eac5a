// Clipboard content no sane application offers, end to end: nothing may crash the recorder,
// stop it recording, or cost an entry it kept before.
#include "RecorderTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtEndian>

#include <gtest/gtest.h>

using namespace capture;

namespace {

quint32 crc32(const QByteArray& bytes)
{
    quint32 crc = 0xffffffffu;
    for (char c : bytes) {
        crc ^= quint8(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray chunk(const QByteArray& type, const QByteArray& body)
{
    QByteArray out(4, Qt::Uninitialized);
    qToBigEndian(quint32(body.size()), out.data());
    QByteArray crc(4, Qt::Uninitialized);
    qToBigEndian(crc32(type + body), crc.data());
    return out + type + body + crc;
}

// A small, valid file whose header claims 30,000 × 30,000 RGBA pixels (3.6 GB decoded).
QByteArray hugeHeaderPNG()
{
    QByteArray header(13, '\0');
    qToBigEndian(quint32(30000), header.data());
    qToBigEndian(quint32(30000), header.data() + 4);
    header[8] = 8; // bit depth
    header[9] = 6; // RGBA
    const QByteArray idat = QByteArray::fromHex("789c636000000000010001"); // a few zero bytes, zlib
    return QByteArray::fromHex("89504e470d0a1a0a") + chunk("IHDR", header) + chunk("IDAT", idat) + chunk("IEND", {});
}

QByteArray truncatedPNG()
{
    QImage image(256, 256, QImage::Format_RGB32);
    QRandomGenerator random(11);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate());
    const QByteArray png = testsupport::encoded(image, "PNG");
    return png.left(png.size() / 2);
}

struct Payload {
    const char* name;
    QString target; // offered under this target alone, byte for byte
    QByteArray bytes;
    // Length in characters of the text the history should keep, or -1 when the content may be
    // dropped (an image that cannot be decoded is not recorded).
    qint64 keptLength;
};

class HostileInputE2ETest : public RecorderTest {};

TEST_P(HostileInputE2ETest, NothingCrashesAndNothingKeptIsLost)
{
    const qint64 bigSize = 50 * 1024 * 1024;
    const QList<Payload> payloads {
        { "50 MB of text", QStringLiteral("text/plain"), QByteArray(bigSize, 'a'), bigSize },
        // Three bytes that are no UTF-8 between two Hangul syllables: read with replacement
        // characters, never as a crash or a lost copy.
        { "invalid UTF-8", QStringLiteral("text/plain"), QByteArray("앞\xff\xfe\xc3뒤"), -1 },
        { "30,000 x 30,000 PNG header", QStringLiteral("image/png"), hugeHeaderPNG(), -1 },
        { "truncated PNG", QStringLiteral("image/png"), truncatedPNG(), -1 },
    };

    ASSERT_TRUE(recorder->start());
    QStringList kept { QStringLiteral("먼저 남긴 항목") };
    {
        auto owner = copyText(kept.first());
        ASSERT_TRUE(waitFor([&] { return history() == kept; }, 10000));
    }

    for (const Payload& payload : payloads) {
        SCOPED_TRACE(payload.name);
        const QString path = root.path() + QStringLiteral("/payload");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(payload.bytes), payload.bytes.size());
        file.close();

        Owner owner({ QStringLiteral("--file"), payload.target + ':' + path });
        ASSERT_TRUE(owner.waitOwned());
        ASSERT_TRUE(owner.waitOutput("read " + payload.target.toUtf8(), 60000)) << "the content was never read";
        if (payload.keptLength >= 0) {
            EXPECT_TRUE(waitFor([&] { return History::textLengths(recorder->databasePath()).contains(payload.keptLength); }, 120000));
        }
        ASSERT_TRUE(recorder->isRunning()) << recorder->log().toStdString();

        // Still recording after it: the next copy arrives, and nothing kept before is gone.
        const QString next = QStringLiteral("다음 복사 ") + QString::fromUtf8(payload.name);
        auto after = copyText(next);
        EXPECT_TRUE(waitFor([&] { return history().contains(next); }, 60000));
        kept.append(next);
        const QStringList now = history();
        for (const QString& text : kept)
            EXPECT_TRUE(now.contains(text)) << text.toStdString();
    }

    // An image that could not be decoded left neither an entry nor a file behind.
    const qsizetype imageEntries = history().filter(QRegularExpression(QStringLiteral("^이미지 \\d+×\\d+$"))).size();
    EXPECT_EQ(QDir(recorder->dataDir() + QStringLiteral("/images")).entryList(QDir::Files).size(), imageEntries);
    EXPECT_TRUE(history().filter(QStringLiteral("이미지 30000")).isEmpty());
    // The bytes that are no UTF-8 became replacement characters; the text around them stayed.
    EXPECT_EQ(history().filter(QRegularExpression(QStringLiteral("^앞\uFFFD+뒤$"))).size(), 1) << history().join(", ").left(500).toStdString();

    // And the next start reads all of it back.
    recorder->kill();
    EXPECT_EQ(History::integrity(recorder->databasePath()), QStringLiteral("ok"));
    ASSERT_TRUE(recorder->start());
    const QString last = QStringLiteral("다시 시작한 뒤");
    auto owner = copyText(last);
    EXPECT_TRUE(waitFor([&] { return history().contains(last); }, 30000));
    for (const QString& text : kept)
        EXPECT_TRUE(history().contains(text)) << text.toStdString();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Programs, HostileInputE2ETest, ::testing::ValuesIn(programs()), programName);
