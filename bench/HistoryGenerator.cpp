// sorvel_history_gen [--texts-only TEXTS_FILE] DATA_FOLDER COUNT
//
// Writes a history of COUNT entries into DATA_FOLDER/history.sqlite (and DATA_FOLDER/images),
// as a long-used program would have it: mostly text of mixed length in Korean and English, a
// tenth of it with its RTF form, screenshots with their recognised text, file lists, a few
// pins, all within the default retention periods (so the start-up sweep keeps all of it) and
// every image already read (so no text recognition starts). The performance table runs the
// program over it. The folder must not hold a history yet.
//
// With --texts-only every entry is a plain text, and the same texts go to TEXTS_FILE too,
// NUL-separated, oldest first: the peer comparison (bench/peer-table.sh) loads them into the
// other program in that order, so that both hold one history with the newest on top.
#include "store/ClipItem.h"
#include "store/HistoryDatabase.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

const QStringList koreanWords { "회의록", "서울특별시", "보고서", "주소", "전화번호", "프로젝트", "계약서", "장보기",
                                "일정", "영수증", "다음 주 화요일", "오후 3시", "디자인 검토", "안녕하세요", "감사합니다",
                                "확인 부탁드립니다", "첨부 파일", "예산", "분기 실적", "출장", "비밀번호 변경 안내" };
const QStringList englishWords { "meeting", "invoice", "report", "draft", "release", "the", "schedule", "budget",
                                 "please", "review", "https://example.com/docs/page", "TODO:", "fix", "build",
                                 "customer", "deadline", "quarterly", "summary", "notes", "update" };
const QStringList apps { "Firefox", "Visual Studio Code", "터미널", "LibreOffice Writer", "Slack", "Thunderbird" };

QString sentence(QRandomGenerator& random, int words)
{
    QStringList out;
    const bool korean = random.bounded(2) == 0;
    for (int i = 0; i < words; ++i) {
        const QStringList& pool = (korean ? random.bounded(5) != 0 : random.bounded(5) == 0) ? koreanWords : englishWords;
        out.append(pool[random.bounded(int(pool.size()))]);
    }
    return out.join(u' ');
}

// Lengths as copies come: mostly a line, sometimes a paragraph, now and then a page of code.
QString text(QRandomGenerator& random, int index)
{
    const int roll = random.bounded(100);
    const int words = roll < 70 ? 2 + random.bounded(12) : roll < 97 ? 20 + random.bounded(80) : 300 + random.bounded(1500);
    return sentence(random, words) + QStringLiteral(" #") + QString::number(index);
}

QByteArray samplePng()
{
    QImage image(640, 360, QImage::Format_RGB32);
    image.fill(QColor(0x4f, 0x8c, 0xff));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QString textsPath;
    if (argc == 5 && std::strcmp(argv[1], "--texts-only") == 0) {
        textsPath = QString::fromLocal8Bit(argv[2]);
        argc -= 2;
        argv += 2;
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: sorvel_history_gen [--texts-only TEXTS_FILE] DATA_FOLDER COUNT\n");
        return 2;
    }
    const bool textsOnly = !textsPath.isEmpty();
    QStringList texts;
    const QString folder = QString::fromLocal8Bit(argv[1]);
    const int count = QString::fromLocal8Bit(argv[2]).toInt();
    const QString images = folder + QStringLiteral("/images");
    if (count <= 0 || !QDir().mkpath(images) || QFile::exists(folder + QStringLiteral("/history.sqlite"))) {
        std::fprintf(stderr, "sorvel_history_gen: need a positive count and a folder without a history\n");
        return 2;
    }
    const QString firstImage = images + QStringLiteral("/sample.png");
    {
        QFile file(firstImage);
        if (!file.open(QIODevice::WriteOnly) || file.write(samplePng()) < 0) {
            std::fprintf(stderr, "sorvel_history_gen: cannot write %s\n", qPrintable(firstImage));
            return 1;
        }
    }

    QRandomGenerator random(20240601);
    const double now = double(QDateTime::currentMSecsSinceEpoch()) / 1000.0;
    // Texts keep a year and images a month by default; the whole history spans 300 days and
    // images appear only among the newest 25 days of it.
    const double span = 300.0 * 86400.0;
    const double imageAge = 25.0 * 86400.0;
    const double step = span / count;
    try {
        HistoryDatabase database(folder + QStringLiteral("/history.sqlite"));
        database.transaction([&] {
            for (int i = 0; i < count; ++i) {
                ClipItem item;
                item.id = QUuid::createUuid();
                item.date = now - 60.0 - i * step;
                item.sourceApp = apps[random.bounded(int(apps.size()))];
                item.pinned = i % 400 == 7;
                std::optional<QByteArray> rtf;
                const int roll = random.bounded(100);
                if (textsOnly) {
                    item.kind = ClipItem::Kind::text;
                    item.text = text(random, i);
                    texts.append(item.text);
                } else if (i * step < imageAge && roll < 30) {
                    item.kind = ClipItem::Kind::image;
                    const QString name = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".png");
                    // One picture under many names: the store reads files only to show them.
                    if (::link(QFile::encodeName(firstImage).constData(), QFile::encodeName(images + u'/' + name).constData()) != 0) {
                        std::fprintf(stderr, "sorvel_history_gen: cannot link an image\n");
                        throw HistoryDatabase::Failure { 0, QStringLiteral("link") };
                    }
                    item.imageFile = name;
                    item.imageHash = QString::fromLatin1(
                        QCryptographicHash::hash(QByteArray::number(i), QCryptographicHash::Sha256).toHex());
                    item.text = QStringLiteral("이미지 640×360");
                    item.imageText = random.bounded(3) == 0 ? QString() : sentence(random, 3 + random.bounded(20));
                } else if (roll >= 30 && roll < 33) {
                    item.kind = ClipItem::Kind::files;
                    const int files = 1 + random.bounded(3);
                    QStringList names;
                    for (int f = 0; f < files; ++f) {
                        const QString fileName = koreanWords[random.bounded(int(koreanWords.size()))] + QStringLiteral(" %1.pdf").arg(i * 3 + f);
                        item.filePaths.append(QStringLiteral("/home/user/문서/") + fileName);
                        names.append(fileName);
                    }
                    item.text = names.join(u'\n');
                } else {
                    item.kind = ClipItem::Kind::text;
                    item.text = text(random, i);
                    if (roll >= 90) {
                        item.hasRTF = true;
                        rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0\\fs24 " + item.text.toUtf8() + "}";
                    }
                }
                database.insert(item, rtf);
            }
        });
    } catch (const HistoryDatabase::Failure& failure) {
        std::fprintf(stderr, "sorvel_history_gen: %s\n", qPrintable(failure.text()));
        return 1;
    }
    QFile::remove(firstImage);
    if (textsOnly) {
        QFile file(textsPath);
        if (!file.open(QIODevice::WriteOnly)) {
            std::fprintf(stderr, "sorvel_history_gen: cannot write %s\n", qPrintable(textsPath));
            return 1;
        }
        for (auto it = texts.crbegin(); it != texts.crend(); ++it)
            file.write(it->toUtf8().append('\0'));
    }
    return 0;
}
