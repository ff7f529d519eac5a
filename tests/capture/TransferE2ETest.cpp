// Large and careless transfers on a real X server: copies sent in pieces by xclip, which answers
// every target (TIMESTAMP included) with its content, readers that ask and walk away, and an
// owner that offers a huge list of targets. The recorder must record each copy and leave every
// owner serving the others, itself included.
#include "RecorderTest.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <memory>

using namespace capture;

namespace {

QString clipReaderPath()
{
    return QStringLiteral(SORVEL_CLIP_READER);
}
QString selectionClientPath()
{
    return QStringLiteral(SORVEL_SELECTION_CLIENT);
}

// Random pixels: a PNG of them is about as large as the pixels themselves.
QByteArray randomPNG(int side, quint32 seed)
{
    QImage image(side, side, QImage::Format_RGB888);
    QRandomGenerator random(seed);
    for (int y = 0; y < side; ++y)
        random.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), image.width() * 3 / 4);
    return testsupport::encoded(image, "PNG");
}

// Lines of ASCII words (as many characters as bytes), different for every seed.
QByteArray text(qsizetype size, quint32 seed)
{
    QByteArray out;
    out.reserve(size);
    QRandomGenerator random(seed);
    while (out.size() < size)
        out += "line " + QByteArray::number(random.generate()) + " of a large copy\n";
    return out.left(size);
}

// xclip holding the clipboard with the bytes of path under target, in the foreground.
std::unique_ptr<Owner> xclipCopy(const QString& path, const QString& target)
{
    auto owner = std::make_unique<Owner>(QStringList { QStringLiteral("-verbose"), QStringLiteral("-selection"),
                                                       QStringLiteral("clipboard"), QStringLiteral("-t"), target,
                                                       QStringLiteral("-i"), path },
                                         QStringLiteral("xclip"));
    if (!owner->waitOutput("Waiting for selection requests"))
        return nullptr;
    return owner;
}

// What a Qt application pastes as target now.
std::optional<QByteArray> qtPaste(const QString& target, const QString& folder)
{
    const QString path = folder + QStringLiteral("/pasted");
    QFile::remove(path);
    QProcess reader;
    reader.start(clipReaderPath(), { target, path });
    if (!reader.waitForFinished(30000)) {
        reader.kill();
        reader.waitForFinished();
        return std::nullopt;
    }
    QFile file(path);
    if (reader.exitCode() != 0 || !file.open(QIODevice::ReadOnly))
        return std::nullopt;
    return file.readAll();
}

// The recorder has asked the clipboard's owner for TIMESTAMP, the last thing it asks of one:
// its owner record names that owner with a fingerprint.
bool ownerLookedAt()
{
    const std::optional<OwnerRecord> record = ownerRecord();
    return record && record->window == clipboardOwnerWindow() && !record->fingerprint.isEmpty();
}

struct Copy {
    const char* name;
    QString target;   // xclip's
    QString qtFormat; // what a Qt application pastes it as
    bool image;
    int size; // bytes of text, or the side of a square image
};

const QString utf8 = QStringLiteral("UTF8_STRING");
const QString plain = QStringLiteral("text/plain");
const QString png = QStringLiteral("image/png");

class TransferE2ETest : public RecorderTest { };

// xclip sends anything over about a megabyte in pieces, and answers TIMESTAMP, which the
// recorder asks to tell one ownership from another, with the whole content too. Each copy is
// recorded, and once the recorder has asked all it asks, xclip and a Qt application still paste
// every byte.
TEST_P(TransferE2ETest, LargeCopyFromXclipIsRecordedAndStillPastes)
{
    const QList<Copy> copies {
        { "1 MB text", utf8, plain, false, 1 << 20 },   { "1 MB image", png, png, true, 600 },
        { "5 MB text", utf8, plain, false, 5 << 20 },   { "5 MB image", png, png, true, 1300 },
        { "50 MB text", utf8, plain, false, 50 << 20 }, { "50 MB image", png, png, true, 4100 },
    };
    ASSERT_TRUE(recorder->start());
    quint32 seed = 1;
    for (const Copy& copy : copies) {
        SCOPED_TRACE(copy.name);
        const QByteArray bytes = copy.image ? randomPNG(copy.size, seed++) : text(copy.size, seed++);
        const QString path = root.path() + QStringLiteral("/copy");
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes), bytes.size());
        file.close();

        auto owner = xclipCopy(path, copy.target);
        ASSERT_TRUE(owner) << "xclip did not take the clipboard";
        const QString entry = QStringLiteral("이미지 %1×%1").arg(copy.size);
        EXPECT_TRUE(waitFor(
            [&] {
                return copy.image ? history().contains(entry)
                                  : History::textLengths(recorder->databasePath()).contains(copy.size);
            },
            120000))
            << "not recorded\n"
            << recorder->log().right(2000).toStdString();
        EXPECT_TRUE(waitFor(ownerLookedAt, 60000)) << "the recorder never looked at the owner";

        EXPECT_EQ(clipboardBytes(copy.target), bytes) << "xclip -o did not get every byte";
        EXPECT_EQ(qtPaste(copy.qtFormat, root.path()), bytes) << "a Qt application did not get every byte";
        ASSERT_TRUE(recorder->isRunning());
    }
}

// A client that asks the recorder's own clipboard for a target and walks away, without reading
// the answer or with the transfer begun, keeps nobody else from pasting it; and a copy after
// that is recorded.
TEST_P(TransferE2ETest, ReaderThatWalksAwayLeavesTheClipboardServingOthers)
{
    ASSERT_TRUE(recorder->start());
    const int side = 2600; // about 20 MB: Qt too sends it in pieces
    const QString path = root.path() + QStringLiteral("/copy");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(randomPNG(side, 7));
    }
    const QString entry = QStringLiteral("이미지 %1×%1").arg(side);
    {
        auto owner = xclipCopy(path, png);
        ASSERT_TRUE(owner);
        ASSERT_TRUE(waitFor([&] { return history().contains(entry); }, 60000))
            << recorder->log().right(2000).toStdString();
    }
    // xclip is gone: the recorder puts the entry back on the clipboard and serves it itself.
    ASSERT_TRUE(waitFor([&] { return clipboardOwnerWindow() != 0; }, 30000)) << "the clipboard was not put back";
    const std::optional<QByteArray> served = clipboardBytes(png);
    ASSERT_TRUE(served && !served->isEmpty());
    QImage image;
    ASSERT_TRUE(image.loadFromData(*served, "PNG"));
    EXPECT_EQ(image.size(), QSize(side, side));

    struct WalkAway {
        const char* name;
        QStringList arguments;
        QByteArray answer;
    };
    const QList<WalkAway> readers {
        { "TIMESTAMP, then gone", { QStringLiteral("--ask"), QStringLiteral("TIMESTAMP") }, "answered" },
        { "the image, then gone", { QStringLiteral("--ask"), png }, "answered INCR" },
        { "the image, left unread", { QStringLiteral("--ask"), png, QStringLiteral("--stay") }, "answered INCR" },
    };
    std::vector<std::unique_ptr<Owner>> staying;
    for (const WalkAway& reader : readers) {
        SCOPED_TRACE(reader.name);
        staying.push_back(std::make_unique<Owner>(reader.arguments, selectionClientPath()));
        ASSERT_TRUE(staying.back()->waitOutput(reader.answer)) << staying.back()->output().toStdString();
        EXPECT_EQ(clipboardBytes(png), served) << "xclip -o did not get every byte";
        EXPECT_EQ(qtPaste(png, root.path()), served) << "a Qt application did not get every byte";
    }
    const QString next = QStringLiteral("걸어 나간 뒤의 복사");
    auto owner = copyText(next);
    EXPECT_TRUE(waitFor([&] { return history().contains(next); }, 30000));
}

// An owner that offers 100,000 targets, most of them over and over, costs the recorder little:
// its copy is recorded, and a copy made while the recorder reads such an owner is not lost.
TEST_P(TransferE2ETest, OwnerOfferingAHundredThousandTargetsLosesNoCopy)
{
    ASSERT_TRUE(recorder->start());
    const QString many = QStringLiteral("형식이 아주 많은 복사");
    const QStringList offer { QStringLiteral("--offer-targets"), QStringLiteral("100000"), QStringLiteral("--text") };
    {
        Owner owner(offer + QStringList { many }, selectionClientPath());
        ASSERT_TRUE(owner.waitOwned());
        EXPECT_TRUE(waitFor([&] { return history().contains(many); }, 30000)) << history().join(", ").toStdString();
    }
    Owner again(offer + QStringList { many + QStringLiteral(" 다시") }, selectionClientPath());
    ASSERT_TRUE(again.waitOwned());
    ASSERT_TRUE(again.waitOutput("read TARGETS"));
    const QString next = QStringLiteral("그다음의 복사");
    auto after = copyText(next);
    EXPECT_TRUE(waitFor([&] { return history().contains(next); }, 30000)) << history().join(", ").toStdString();
}

// The clipboard changes hands while the owner is still sending its answer (here the owner takes
// it again for another window of its own): the recorder takes the answer to its end, so the
// owner, which serves one transfer at a time, is free to answer the read of its next copy.
TEST_P(TransferE2ETest, AnswerUnderWayWhenTheClipboardChangesHandsIsTakenToItsEnd)
{
    ASSERT_TRUE(recorder->start());
    const int size = 24 << 20; // in 64 KiB pieces: long enough for the change to be seen meanwhile
    Owner owner({ QStringLiteral("--incr-then-move"), QString::number(size) }, selectionClientPath());
    ASSERT_TRUE(owner.waitOwned());
    ASSERT_TRUE(owner.waitOutput("moved")) << owner.output().toStdString();
    EXPECT_TRUE(owner.waitOutput("sent " + QByteArray::number(size))) << "the first transfer was left half done";
    EXPECT_TRUE(waitFor([&] { return History::textLengths(recorder->databasePath()).contains(size); }, 30000))
        << "the next copy was not recorded\n"
        << recorder->log().right(2000).toStdString();
}

} // namespace

INSTANTIATE_TEST_SUITE_P(Programs, TransferE2ETest, ::testing::ValuesIn(programs()), programName);
