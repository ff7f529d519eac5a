/*
 * Turns one history entry into the strings shown and searched for it, compares entries, and
 * converts an entry's kind to and from a word. The preview builds on the plain text: the source is
 * cut to a bounded head, split into lines, trimmed, joined and cut again. Lengths are counted in
 * grapheme clusters, so a cut does not split an accented letter or a joined emoji. Nothing here
 * changes an entry or keeps results between calls.
 */
#include "store/ClipItem.h"

#include "search/SearchKey.h"

#include <QTextBoundaryFinder>

namespace {

// The first limit bounds the splitting work, the second the result. Text after the first 2000
// characters is not looked at, so an entry that starts with that much white space has an empty
// preview.
constexpr qsizetype previewSourceCharacters = 2000;
constexpr qsizetype previewCharacters = 400;

bool isNewline(char32_t c)
{
    return (c >= 0x0A && c <= 0x0D) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Horizontal white space only: the space separators and the tab. Line breaks are handled
// before trimming, so they never reach this test.
bool isHorizontalSpace(char32_t c)
{
    return c == 0x09 || QChar::category(c) == QChar::Separator_Space;
}

// Returns 0 for empty text; an unpaired surrogate comes back as its own value, which matches no
// newline.
char32_t firstScalar(QStringView text)
{
    if (text.isEmpty())
        return 0;
    if (text.size() >= 2 && QChar::isHighSurrogate(text[0].unicode()) && QChar::isLowSurrogate(text[1].unicode()))
        return QChar::surrogateToUcs4(text[0], text[1]);
    return text[0].unicode();
}

// The end offset of the first `count` grapheme clusters of text. Boundaries are found on a
// growing prefix so that a text of many megabytes costs only what its start needs; a prefix
// boundary is trusted only when at least one more boundary follows it inside the prefix.
qsizetype prefixOfCharacters(const QString& text, qsizetype count)
{
    // A first guess of four UTF-16 units per character: 400 characters start with a window of 1600
    // units.
    qsizetype window = std::max<qsizetype>(count * 4, 64);
    while (true) {
        const bool whole = window >= text.size();
        const QString part = whole ? text : text.left(window);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, part);
        qsizetype found = 0;
        qsizetype last = 0;
        qsizetype position;
        while ((position = finder.toNextBoundary()) != -1) {
            if (!whole && position >= part.size())
                break; // the cluster at the end of the window may continue past it
            if (found == count)
                return last;
            ++found;
            last = position;
        }
        // The whole text holds no more than count clusters, so nothing is cut.
        if (whole)
            return text.size();
        if (found == count && last < part.size())
            return last;
        // Long clusters filled the window too early; the count starts over on a window twice as
        // large, until the window covers the text.
        window *= 2;
    }
}

// The result is a view into the caller's string and must not outlive it. A line of nothing but
// white space gives an empty view.
QStringView trimmedHorizontal(QStringView line)
{
    qsizetype begin = 0;
    qsizetype end = line.size();
    while (begin < end) {
        const bool pair = begin + 1 < end && QChar::isHighSurrogate(line[begin].unicode())
            && QChar::isLowSurrogate(line[begin + 1].unicode());
        const char32_t c = pair ? QChar::surrogateToUcs4(line[begin], line[begin + 1]) : line[begin].unicode();
        if (!isHorizontalSpace(c))
            break;
        begin += pair ? 2 : 1;
    }
    while (end > begin) {
        const bool pair = end - 2 >= begin && QChar::isLowSurrogate(line[end - 1].unicode())
            && QChar::isHighSurrogate(line[end - 2].unicode());
        const char32_t c = pair ? QChar::surrogateToUcs4(line[end - 2], line[end - 1]) : line[end - 1].unicode();
        if (!isHorizontalSpace(c))
            break;
        end -= pair ? 2 : 1;
    }
    return line.mid(begin, end - begin);
}

// Exact equality is tried first, which spares equal strings the normalization. U+00E9 and "e"
// followed by U+0301 count as equal.
bool canonicallyEqual(const QString& a, const QString& b)
{
    if (a == b)
        return true;
    return a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// An absent string differs from an empty one; two absent strings are equal.
bool canonicallyEqual(const std::optional<QString>& a, const std::optional<QString>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || canonicallyEqual(*a, *b);
}

} // namespace

std::optional<QString> ClipItem::plainText() const
{
    switch (kind) {
    case Kind::image:
        if (imageText && !imageText->isEmpty())
            return *imageText;
        return std::nullopt;
    case Kind::text:
    case Kind::files:
        return text;
    }
    return text;
}

QString ClipItem::preview() const
{
    // An image without recognised text falls back to its own text, such as the size label the
    // store gives it.
    const QString source = plainText().value_or(text);
    const QString head = source.left(prefixOfCharacters(source, previewSourceCharacters));

    static const QString separator = QStringLiteral(" \u23CE ");
    QString joined;
    qsizetype lineStart = 0;
    auto takeLine = [&](qsizetype end) {
        const QStringView line = trimmedHorizontal(QStringView(head).mid(lineStart, end - lineStart));
        if (line.isEmpty())
            return;
        if (!joined.isEmpty())
            joined += separator;
        joined += line;
    };
    // A separator is a whole character, so CR LF (one cluster) splits once.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, head);
    // For "ab\r\ncd" the cluster from 2 to 4 is the newline: "ab" is taken, the next line starts
    // at 4, and the result is "ab ⏎ cd". Blank lines add no separator.
    qsizetype start = 0;
    qsizetype end;
    while ((end = finder.toNextBoundary()) != -1) {
        if (isNewline(firstScalar(QStringView(head).mid(start, end - start)))) {
            takeLine(start);
            lineStart = end;
        }
        start = end;
    }
    // The last line has no newline after it to trigger the loop.
    takeLine(head.size());
    return joined.left(prefixOfCharacters(joined, previewCharacters));
}

// Unlike the preview, an image's key holds both its own text and its recognised text, on separate
// lines.
SearchKey ClipItem::searchKey() const
{
    if (kind == Kind::image)
        return SearchKey(text + QLatin1Char('\n') + imageText.value_or(QString()));
    return SearchKey(text);
}

// The cheap fields go first; comparing the list sizes there also keeps the path loop within range.
// Paths are compared canonically here, unlike in sameFileList().
bool ClipItem::operator==(const ClipItem& other) const
{
    if (id != other.id || kind != other.kind || hasRTF != other.hasRTF || date != other.date || pinned != other.pinned
        || filePaths.size() != other.filePaths.size())
        return false;
    if (!canonicallyEqual(text, other.text) || !canonicallyEqual(imageFile, other.imageFile)
        || !canonicallyEqual(imageHash, other.imageHash) || !canonicallyEqual(sourceApp, other.sourceApp)
        || !canonicallyEqual(imageText, other.imageText))
        return false;
    for (qsizetype i = 0; i < filePaths.size(); ++i)
        if (!canonicallyEqual(filePaths[i], other.filePaths[i]))
            return false;
    return true;
}

// Must stay in step with kindFromRawValue(), which reads these words back.
QString ClipItem::rawValue(Kind kind)
{
    switch (kind) {
    case Kind::text:
        return QStringLiteral("text");
    case Kind::image:
        return QStringLiteral("image");
    case Kind::files:
        return QStringLiteral("files");
    }
    return QString();
}

// The match is exact and case-sensitive; any other word gives none, leaving the caller to decide.
std::optional<ClipItem::Kind> ClipItem::kindFromRawValue(const QString& raw)
{
    if (raw == QLatin1String("text"))
        return Kind::text;
    if (raw == QLatin1String("image"))
        return Kind::image;
    if (raw == QLatin1String("files"))
        return Kind::files;
    return std::nullopt;
}
