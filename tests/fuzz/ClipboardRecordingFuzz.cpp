// What any program on the desktop can put on the clipboard: a handful of (type, bytes) pairs,
// offered the way the desktop platform reads them (text in its encodings, URI lists of both
// kinds, RTF, images, the password-manager hint, the marker types), and recorded once by the
// store on the memory platform. Whatever was offered: concealed, transient or generated
// content and copies marked as coming from an excluded application record nothing; at most
// one entry is added; a file entry holds absolute paths only; a text entry is never blank;
// stored RTF is at most 2,000,000 bytes; an image entry's file decodes and hashes to its
// imageHash; and nothing is written outside the data folder.

#include "platform/desktop/freedesktop/MimeMapping.h"
#include "platform/memory/MemoryPlatform.h"
#include "store/ClipboardStore.h"
#include "store/HistoryDatabase.h"
#include "store/PngEncoder.h"
#include "store/TextRecognizer.h"

#include "FuzzInput.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QStringDecoder>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace Type = platform::PasteboardType;

namespace {


// The content as the memory pasteboard holds it, in the program's type identifiers.
struct Offer {
    QMap<QString, QByteArray> content;
    QList<QUrl> urls;
    bool marked = false; // concealed, transient, generated, or from an excluded application
    // The first offer of a type is the one read; false for a type offered before.
    bool add(const QString& type, const QByteArray& bytes)
    {
        if (content.contains(type))
            return false;
        content.insert(type, bytes);
        return true;
    }
};

// A small real image in the format of the MIME type, or bytes that only claim to be one.
QByteArray image(FuzzInput& in, const char* format)
{
    if (!in.flag())
        return in.chunk(64);
    QImage picture(1 + in.byte() % 6, 1 + in.byte() % 6, in.flag() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgba(in.byte(), in.byte(), in.byte(), in.byte()));
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, format).write(picture);
    QByteArray bytes = buffer.data();
    if (!bytes.isEmpty() && in.flag()) // one damaged byte
        bytes[in.byte() % bytes.size()] = char(in.byte());
    return bytes;
}

// The lines of a URI list: well-formed local paths, relative and remote ones, comments, noise.
QByteArray uriLines(FuzzInput& in)
{
    static const QByteArray shapes[] = { "file:///home/u/%1", "file:%1", "file://host/%1", "file:///%1/",
                                         "https://example.com/%1", "# %1", "file:///tmp/a%20b%1", "%1" };
    QByteArray out;
    for (int n = 1 + in.byte() % 3; n > 0; --n) {
        QByteArray line = shapes[in.byte() % std::size(shapes)];
        line.replace("%1", in.chunk(64));
        out += line + (in.flag() ? "\r\n" : "\n");
    }
    return out;
}

// The files of a list offered under this target, as the desktop pasteboard reads them.
QList<QUrl> urlsIn(const QString& target, const QByteArray& list)
{
    platform::ClipboardReadResult read;
    read.status = platform::ClipboardReadResult::Status::answered;
    read.targets = { target };
    read.data.insert(target, list);
    return platform::MimeMapping::contentOfRead(read, { Type::fileURL }).fileURLs;
}

QByteArray rtf(FuzzInput& in)
{
    QByteArray bytes = "{\\rtf1 " + in.chunk(64) + "}";
    // Now and then right at the limit that is kept: 1,999,998 to 2,000,002 bytes.
    if (in.flag())
        bytes = bytes.leftJustified(1'999'998 + in.byte() % 5, ' ', true);
    return bytes;
}

Offer offer(FuzzInput& in)
{
    Offer offer;
    for (int n = 1 + in.byte() % 5; n > 0 && in.size; --n) {
        switch (in.byte() % 18) {
        case 0: // text/plain;charset=utf-8, text/plain, UTF8_STRING: the bytes as they are
            offer.add(Type::string, in.chunk(64));
            break;
        case 1: // STRING, in Latin-1
            offer.add(Type::string, QString::fromLatin1(in.chunk(64)).toUtf8());
            break;
        case 2: { // text/plain;charset=utf-16, with or without its byte-order mark
            QStringDecoder decoder(QStringConverter::Utf16);
            offer.add(Type::string, QString(decoder(in.chunk(64))).toUtf8());
            break;
        }
        case 3: { // text that is only white space, of any kind
            static const QString blanks = QStringLiteral(" \t\n\r\u00A0\u3000\u2028\u200B\uFEFF");
            QString text;
            for (int k = in.byte() % 6; k > 0; --k)
                text += blanks[in.byte() % blanks.size()];
            offer.add(Type::string, text.toUtf8());
            break;
        }
        case 4: // text/rtf, application/rtf
            offer.add(Type::rtf, rtf(in));
            break;
        case 5: offer.add(Type::png, image(in, "png")); break;
        case 6: offer.add(Type::tiff, image(in, "tiff")); break;
        case 7: offer.add(Type::tiff, image(in, "bmp")); break; // any other bitmap stands for TIFF
        case 8: offer.add(Type::tiff, image(in, "gif")); break;
        case 9: { // text/uri-list
            const QByteArray list = in.flag() ? uriLines(in) : in.chunk(64);
            offer.urls += urlsIn(platform::MimeMapping::uriList, list);
            break;
        }
        case 10: { // x-special/gnome-copied-files
            const QByteArray list = (in.flag() ? "copy\n" : "cut\n") + (in.flag() ? uriLines(in) : in.chunk(64));
            offer.urls += urlsIn(platform::MimeMapping::gnomeCopiedFiles, list);
            break;
        }
        case 11: { // x-kde-passwordManagerHint: "secret" conceals, anything else is a type of its own
            const QByteArray hint = in.flag() ? QByteArray("secret") : in.chunk(64);
            if (hint.trimmed() == "secret") {
                offer.add(Type::concealed, hint);
                offer.marked = true;
            } else {
                offer.add(QStringLiteral("x-kde-passwordManagerHint"), hint);
            }
            break;
        }
        case 12: {
            static const QString markers[] = { Type::concealed, Type::transient, Type::autoGenerated,
                                               QStringLiteral("com.agilebits.onepassword"),
                                               QStringLiteral("de.petermaurer.TransientPasteboardType"),
                                               QStringLiteral("Pasteboard generator type") };
            offer.add(markers[in.byte() % std::size(markers)], in.chunk(64));
            offer.marked = true;
            break;
        }
        case 13: { // the source marker, now and then naming a password manager
            if (in.flag()) {
                offer.marked = offer.add(Type::source, "org.keepassxc.KeePassXC") || offer.marked;
            } else {
                offer.add(Type::source, in.chunk(64));
            }
            break;
        }
        default: // a type of no meaning here
            offer.add(QStringLiteral("application/x-") + QString::number(in.byte() % 4), in.chunk(64));
            break;
        }
    }
    return offer;
}

// A broken property names itself before the fuzzer takes the input.
void expect(bool holds, const char* property)
{
    if (holds)
        return;
    std::fprintf(stderr, "property broken: %s\n", property);
    std::abort();
}

bool isBlank(const QString& text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzInput in { data, size };
    const Offer offered = offer(in);

    QTemporaryDir root;
    platform::MemoryPlatform platform(root.path());
    platform.defaults().setStringList(QStringLiteral("excludedApps"), { QStringLiteral("org.keepassxc.KeePassXC") });
    QList<ClipItem> items;
    QString baseDir, imagesDir;
    {
        ClipboardStore store(platform);
        baseDir = store.baseDir();
        imagesDir = store.imagesDir();
        platform.pasteboard().copy(offered.content, offered.urls);
        store.poll();
        QCoreApplication::processEvents();
        items = store.items();
        TextRecognizer::waitForIdle(); // the image's reading uses the platform, which ends here
        QCoreApplication::processEvents();
    }

    expect(items.size() <= 1, "at most one entry is added");
    expect(!offered.marked || items.isEmpty(), "marked content records nothing");
    if (!items.isEmpty()) {
        const ClipItem& item = items.first();
        switch (item.kind) {
        case ClipItem::Kind::files:
            expect(!item.filePaths.isEmpty(), "a file entry has paths");
            for (const QString& path : item.filePaths)
                expect(path.startsWith(QLatin1Char('/')), "a file entry holds absolute paths only");
            break;
        case ClipItem::Kind::text: {
            expect(!isBlank(item.text), "a text entry is never blank");
            HistoryDatabase database(baseDir + "/history.sqlite");
            const std::optional<QByteArray> stored = database.rtf(item.id);
            expect(!stored || stored->size() <= 2'000'000, "stored RTF is at most 2,000,000 bytes");
            const bool keptRTF = offered.content.contains(Type::rtf) && offered.content.value(Type::rtf).size() <= 2'000'000;
            expect(item.hasRTF == keptRTF, "RTF up to the limit is kept, longer RTF is not");
            break;
        }
        case ClipItem::Kind::image: {
            expect(item.imageFile && item.imageHash, "an image entry names its file and hash");
            QFile file(imagesDir + QLatin1Char('/') + *item.imageFile);
            expect(file.open(QIODevice::ReadOnly), "an image entry's file is there");
            const QByteArray png = file.readAll();
            expect(!QImage::fromData(png).isNull(), "an image entry's file decodes");
            expect(PngEncoder::pixelHash(QImage::fromData(png)) == *item.imageHash,
                   "an image entry's file holds the pixels of its imageHash");
            break;
        }
        }
    }

    // Everything the store wrote lies in its data folder.
    QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        expect(path == baseDir || path.startsWith(baseDir + QLatin1Char('/')) || baseDir.startsWith(path + QLatin1Char('/')),
               "nothing is written outside the data folder");
    }
    return 0;
}
