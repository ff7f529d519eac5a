/*
 * Translates clipboard format names into the program's types and back, and tidies the bytes behind
 * them. For a selection read, formatsToFetch picks the names to ask for and contentOfRead turns
 * the ClipboardReadResult into content; both choose through targetFor, so the bytes looked up are
 * the ones fetched as long as the list of targets is the same. Content in a QMimeData goes through
 * typesOf, dataOf and fileURLsOf, which share the classifiers and the file-list parser with that
 * path. The shared state is tables of names and bitmap types, filled once and then read.
 */
#include "MimeMapping.h"

#include "platform/Log.h"

#include <QImageReader>
#include <QMimeData>

#include <algorithm>

namespace platform::MimeMapping {

namespace {

const QString textPlain = QStringLiteral("text/plain");
const QString textPlainUtf8 = QStringLiteral("text/plain;charset=utf-8");
const QString pngMime = QStringLiteral("image/png");
const QString tiffMime = QStringLiteral("image/tiff");

// X bookkeeping targets and Qt's in-process image format: never content of their own.
bool isBookkeeping(const QString& format)
{
    static const QStringList dropped { QStringLiteral("TARGETS"), QStringLiteral("TIMESTAMP"),
                                       QStringLiteral("MULTIPLE"), QStringLiteral("SAVE_TARGETS"),
                                       QStringLiteral("DELETE"), QStringLiteral("INSERT_SELECTION"),
                                       QStringLiteral("INSERT_PROPERTY"), QStringLiteral("application/x-qt-image") };
    return dropped.contains(format);
}

// Parameters are accepted whatever they say: text/plain;charset=UTF-8 counts, while text/plainer
// does not, because the semicolon is part of the prefix.
bool isPlainText(const QString& format)
{
    return format == textPlain || format.startsWith(QLatin1String("text/plain;"));
}

bool isRTF(const QString& format)
{
    return format == QLatin1String("text/rtf") || format == QLatin1String("application/rtf");
}

// A bitmap type other than PNG that Qt can decode: it stands for the TIFF type.
bool isOtherBitmap(const QString& format)
{
    if (format == pngMime || !format.startsWith(QLatin1String("image/")))
        return false;
    // TIFF counts even where Qt has no decoder for it, since its bytes are handed on as they are.
    if (format == tiffMime)
        return true;
    static const QList<QByteArray> decodable = QImageReader::supportedMimeTypes();
    // SVG is a drawing and not pixels, so it stays under its own name even where Qt can render it.
    return decodable.contains(format.toLatin1()) && format != QLatin1String("image/svg+xml");
}

// The bitmap types other than PNG that stand for the TIFF type.
QStringList decodableOtherBitmaps()
{
    QStringList out;
    for (const QByteArray& type : QImageReader::supportedMimeTypes())
        if (isOtherBitmap(QString::fromLatin1(type)))
            out.append(QString::fromLatin1(type));
    return out;
}

// Made once, on whichever thread asks first.
const QStringList& otherBitmaps()
{
    static const QStringList bitmaps = decodableOtherBitmaps();
    return bitmaps;
}

// A text/uri-list, or GNOME's list of copied files (the same after its first line).
QList<QUrl> parseFileList(const QString& format, const QByteArray& bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    if (format == gnomeCopiedFiles && !lines.isEmpty())
        lines.removeFirst(); // "copy" or "cut"
    QList<QUrl> out;
    for (QByteArray line : lines) {
        // Lines of a text/uri-list end in CRLF; splitting at the line feed leaves the carriage
        // return, which would otherwise become part of the address.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Strict parsing makes a malformed address an invalid URL, so a bad line costs just itself
        // and the rest of the list is still read.
        QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (!url.isValid() || !url.isLocalFile())
            continue;
        // A file on another machine is no file here (Qt would read it as the share //host/…);
        // "localhost" is this one.
        if (!url.host().isEmpty()) {
            if (url.host().compare(QLatin1String("localhost"), Qt::CaseInsensitive) != 0) {
                qCWarning(appLogCategory) << "a copied file address names another computer and is left out";
                continue;
            }
            url.setHost(QString());
        }
        // An encoded NUL would cut the path short wherever it is used as a file name.
        if (url.toLocalFile().contains(QChar(0))) {
            qCWarning(appLogCategory) << "a copied file address holds a NUL character and is left out";
            continue;
        }
        out.append(url);
    }
    return out;
}

} // namespace

// Written "secret" by most, "Secret" or "secret;" by others: its writers compare it without
// regard to case, white space around it or a separator after it.
QString textOfFileURLs(const QList<QUrl>& urls)
{
    QStringList lines;
    lines.reserve(urls.size());
    for (const QUrl& url : urls)
        lines.append(url.isLocalFile() ? url.toLocalFile() : url.toString());
    return lines.join(QLatin1Char('\n'));
}

bool isSecretHint(QByteArray hint)
{
    hint = hint.trimmed();
    // Trimming does not take NUL bytes away, so they are chopped here with the separators. "Secret
    // ;" loses its semicolon, and the second trim below removes the space that stood before it.
    while (hint.endsWith(';') || hint.endsWith(',') || hint.endsWith('\0'))
        hint.chop(1);
    return hint.trimmed().compare("secret", Qt::CaseInsensitive) == 0;
}

// Keeps the order of first appearance and names each type once: TARGETS, UTF8_STRING, text/plain,
// image/tiff gives the string type, then the TIFF type. A password hint that says something other
// than "secret" is listed under its own name, so it does not mark the content as concealed.
QStringList typesOffered(const QStringList& formats, const std::function<QByteArray()>& hint)
{
    QStringList out;
    auto add = [&out](const QString& type) {
        if (!out.contains(type))
            out.append(type);
    };
    for (const QString& format : formats) {
        if (isBookkeeping(format))
            continue;
        if (isPlainText(format) || format == QLatin1String("UTF8_STRING") || format == QLatin1String("STRING")
            || format == QLatin1String("TEXT"))
            add(PasteboardType::string);
        else if (isRTF(format))
            add(PasteboardType::rtf);
        else if (format == pngMime)
            add(PasteboardType::png);
        else if (isOtherBitmap(format))
            add(PasteboardType::tiff);
        else if (format == uriList || format == gnomeCopiedFiles)
            add(PasteboardType::fileURL);
        else if (format == passwordHint)
            add(isSecretHint(hint()) ? PasteboardType::concealed : format);
        else
            add(format);
    }
    return out;
}

// The names tried here must match what typesOffered maps to the same type; otherwise a type would
// be reported as offered and then have no target to read it from.
QString targetFor(const QString& type, const QStringList& targets)
{
    const QStringList& bitmaps = otherBitmaps();
    auto first = [&targets](std::initializer_list<QLatin1String> preferred) {
        for (QLatin1String name : preferred)
            if (targets.contains(name))
                return QString(name);
        return QString();
    };
    if (type == PasteboardType::string) {
        // The UTF-8 names come before STRING, which is Latin-1 and cannot hold, for example,
        // Korean text.
        QString target = first({ QLatin1String("UTF8_STRING"), QLatin1String("text/plain;charset=utf-8"),
                                 QLatin1String("text/plain"), QLatin1String("STRING"), QLatin1String("TEXT") });
        // The names above are compared exactly. This catches other spellings, such as
        // text/plain;charset=UTF-8 in capitals, that typesOffered already counted as text.
        if (target.isEmpty())
            for (const QString& offered : targets)
                if (isPlainText(offered))
                    return offered;
        return target;
    }
    if (type == PasteboardType::rtf)
        return first({ QLatin1String("text/rtf"), QLatin1String("application/rtf") });
    if (type == PasteboardType::png)
        return first({ QLatin1String("image/png") });
    if (type == PasteboardType::tiff) {
        if (targets.contains(tiffMime))
            return tiffMime;
        // Without a real TIFF the owner's own order decides among the other bitmaps.
        for (const QString& offered : targets)
            if (bitmaps.contains(offered))
                return offered;
        return {};
    }
    if (type == PasteboardType::fileURL)
        return first({ QLatin1String("text/uri-list"), QLatin1String("x-special/gnome-copied-files") });
    if (type == PasteboardType::concealed)
        return first({ QLatin1String("x-kde-passwordManagerHint") });
    return targets.contains(type) ? type : QString();
}

// A timeout and an abandoned read are told apart by status, with no types filled in. A clipboard
// without an owner is no failure: it gives the default content.
PasteboardContent contentOfRead(const ClipboardReadResult& result, const QStringList& wanted)
{
    PasteboardContent content;
    switch (result.status) {
    case ClipboardReadResult::Status::timedOut:
        content.status = PasteboardContent::Status::timedOut;
        return content;
    case ClipboardReadResult::Status::abandoned:
        content.status = PasteboardContent::Status::abandoned;
        return content;
    case ClipboardReadResult::Status::noOwner:
        return content;
    case ClipboardReadResult::Status::answered:
        break;
    }
    // Needs the hint's bytes in result.data, which is why formatsToFetch asks for them
    // unconditionally. If they are missing, value() gives an empty array, which is not "secret",
    // and the content is not reported as concealed.
    content.types = typesOffered(result.targets, [&] { return result.data.value(passwordHint); });
    for (const QString& type : wanted) {
        if (!content.types.contains(type))
            continue;
        const QString target = targetFor(type, result.targets);
        const auto it = result.data.constFind(target);
        // A type can be offered although its bytes did not arrive. It then stays in content.types
        // but gets no entry in content.data.
        if (target.isEmpty() || it == result.data.constEnd())
            continue;
        if (type == PasteboardType::fileURL) {
            content.fileURLs = parseFileList(target, *it);
        } else if (type == PasteboardType::string) {
            QByteArray text = *it;
            // Some owners send the C string's terminating NUL with the text; one is taken off, so
            // that "abc" plus NUL is stored as three bytes.
            if (text.endsWith('\0'))
                text.chop(1);
            // The string type is kept as UTF-8. STRING is Latin-1, so its single byte E9 (é)
            // becomes C3 A9; the other targets' bytes are stored unchanged.
            content.data.insert(type, target == QLatin1String("STRING") ? QString::fromLatin1(text).toUtf8() : text);
        } else {
            content.data.insert(type, *it);
        }
    }
    return content;
}

// dataOf takes the first of these that is present, so the order decides which form is read. A type
// without a mapping is its own MIME type.
QStringList mimeTypesFor(const QString& type)
{
    if (type == PasteboardType::string)
        return { textPlainUtf8, textPlain };
    if (type == PasteboardType::rtf)
        return { QStringLiteral("text/rtf"), QStringLiteral("application/rtf") };
    if (type == PasteboardType::png)
        return { pngMime };
    if (type == PasteboardType::tiff)
        return { tiffMime };
    if (type == PasteboardType::fileURL)
        return { uriList, gnomeCopiedFiles };
    if (type == PasteboardType::concealed)
        return { passwordHint };
    return { type };
}

// For the string type wanted from the hint, UTF8_STRING and text/plain, this gives the hint and
// UTF8_STRING: one format for each type, not each form of it. The hint is fetched even when the
// concealed type is not wanted, because typesOffered has to read it to classify the content.
QStringList formatsToFetch(const QStringList& wanted, const QStringList& offered)
{
    QStringList fetch;
    if (offered.contains(passwordHint))
        fetch.append(passwordHint);
    for (const QString& type : wanted) {
        const QString format = targetFor(type, offered);
        // Two wanted types can lead to one format, as the concealed type does to the hint fetched
        // above; it is asked for once.
        if (!format.isEmpty() && !fetch.contains(format))
            fetch.append(format);
    }
    return fetch;
}

QStringList typesOf(const QMimeData& mime)
{
    return typesOffered(mime.formats(), [&mime] { return mime.data(passwordHint); });
}

// No value means the type is not there; an empty array means it is there and holds nothing.
std::optional<QByteArray> dataOf(const QMimeData& mime, const QString& type)
{
    const QStringList formats = mime.formats();
    if (type == PasteboardType::string) {
        // Checked before text() is called, so content without a text/plain form gives no value
        // instead of whatever Qt makes of its other formats.
        if (!std::any_of(formats.begin(), formats.end(), isPlainText))
            return std::nullopt;
        return mime.text().toUtf8();
    }
    if (type == PasteboardType::tiff) {
        // A real TIFF first; any other decodable bitmap serves as the same image.
        if (formats.contains(tiffMime))
            return mime.data(tiffMime);
        for (const QString& format : formats)
            if (isOtherBitmap(format))
                return mime.data(format);
        return std::nullopt;
    }
    if (type == PasteboardType::concealed) {
        if (formats.contains(passwordHint)) {
            QByteArray hint = mime.data(passwordHint);
            // A hint with another value is no concealed type here either, in step with typesOf.
            if (isSecretHint(hint))
                return hint;
        }
        return std::nullopt;
    }
    for (const QString& format : mimeTypesFor(type))
        if (formats.contains(format))
            return mime.data(format);
    return std::nullopt;
}

// Both formats describe the same files, so one is read and they are not merged. When text/uri-list
// is present it decides, even if no local file comes out of it.
QList<QUrl> fileURLsOf(const QMimeData& mime)
{
    const QStringList formats = mime.formats();
    if (formats.contains(uriList))
        return parseFileList(uriList, mime.data(uriList));
    if (formats.contains(gnomeCopiedFiles))
        return parseFileList(gnomeCopiedFiles, mime.data(gnomeCopiedFiles));
    return {};
}

} // namespace platform::MimeMapping
