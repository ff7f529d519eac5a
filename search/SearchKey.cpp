#include "search/SearchKey.h"

#include "search/Jamo.h"

#include <cstring>
#include <utility>

namespace {

constexpr char32_t syllableFirst = 0xAC00;
constexpr char32_t syllableLast = 0xD7A3;
constexpr char32_t replacement = 0xFFFD;

// Everything below U+0021 (control characters and the space) or with the White_Space property.
constexpr bool isWhiteSpace(char32_t c)
{
    return c < 0x21 || isUnicodeWhiteSpace(c);
}

// Writes into a buffer sized beforehand for the worst case, so that building a key never
// reallocates halfway; the single space between words is kept by looking at the last byte.
struct Writer {
    char* begin;
    char* p;

    void put(char b) { *p++ = b; }
    void put(std::string_view bytes)
    {
        for (char b : bytes)
            *p++ = b;
    }
    void space()
    {
        if (p == begin || p[-1] != ' ')
            *p++ = ' ';
    }
    void utf8(char32_t c)
    {
        if (c < 0x80) {
            *p++ = char(c);
        } else if (c < 0x800) {
            *p++ = char(0xC0 | (c >> 6));
            *p++ = char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            *p++ = char(0xE0 | (c >> 12));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        } else {
            *p++ = char(0xF0 | (c >> 18));
            *p++ = char(0x80 | ((c >> 12) & 0x3F));
            *p++ = char(0x80 | ((c >> 6) & 0x3F));
            *p++ = char(0x80 | (c & 0x3F));
        }
    }
    qsizetype size() const { return p - begin; }
};

// Writes the key of an NFC text into `f` (full) and `n` (initials), each buffer sized for the
// worst case; after every source character, `traced(start, end, fullBefore, initialsBefore)`
// learns which UTF-16 positions of the text the bytes written since came from.
template <typename Trace>
void writeKey(const char16_t* units, qsizetype length, Writer& f, Writer& n, Trace&& traced)
{
    const auto& initialKeys = Jamo::initials();
    const auto& medialKeys = Jamo::medials();
    const auto& finalKeys = Jamo::finals();

    for (qsizetype i = 0; i < length; ++i) {
        const qsizetype start = i;
        const qsizetype fullBefore = f.size();
        const qsizetype initialsBefore = n.size();
        char32_t c = units[i];
        if (c < 0x80) {
            if (c < 0x21) {
                f.space();
                n.space();
            } else {
                const char b = char(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
                f.put(b);
                n.put(b);
            }
            traced(start, i + 1, fullBefore, initialsBefore);
            continue;
        }
        if (QChar::isSurrogate(c)) {
            if (QChar::isHighSurrogate(c) && i + 1 < length && QChar::isLowSurrogate(units[i + 1]))
                c = QChar::surrogateToUcs4(char16_t(c), units[++i]);
            else
                c = replacement;
        }
        if (c >= syllableFirst && c <= syllableLast) {
            const char32_t t = c - syllableFirst;
            const char initial = initialKeys[t / 588];
            f.put(initial);
            f.put(medialKeys[(t % 588) / 28].view());
            f.put(finalKeys[t % 28].view());
            n.put(initial);
        } else if (const std::string_view keys = Jamo::codes(c); !keys.empty()) {
            f.put(keys);
            n.put(keys);
        } else if (isWhiteSpace(c)) {
            f.space();
            n.space();
        } else if (c == 0x130) {
            f.put('i');
            n.put('i');
            f.utf8(0x307);
            n.utf8(0x307);
        } else {
            c = QChar::toLower(c);
            f.utf8(c);
            n.utf8(c);
        }
        traced(start, i + 1, fullBefore, initialsBefore);
    }
}

// A bound on both arrays of a key: one byte for ASCII, three for any other unit (lower-casing can
// move a two-byte letter to three bytes, U+0130 becomes three, a lone surrogate becomes U+FFFD),
// four for a surrogate pair, and for a syllable up to five keys (an initial, two for a compound
// vowel, two for a compound final) but only one in `initials`.
std::pair<qsizetype, qsizetype> keyBounds(const char16_t* units, qsizetype length)
{
    qsizetype bound = 0;
    qsizetype syllables = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const char16_t u = units[i];
        if (u < 0x80) {
            bound += 1;
        } else if (QChar::isHighSurrogate(u) && i + 1 < length && QChar::isLowSurrogate(units[i + 1])) {
            bound += 4;
            ++i;
        } else {
            bound += 3;
            syllables += (u >= syllableFirst && u <= syllableLast);
        }
    }
    return { bound + 2 * syllables, bound };
}

} // namespace

SearchKey::SearchKey(const QString& text)
{
    // Lower-cased scalar by scalar rather than with QString::toLower, which copies the whole
    // text again; the full mapping differs from the simple one of QChar only for U+0130, whose
    // lower case is two scalars.
    const QString normal = text.normalized(QString::NormalizationForm_C);
    const char16_t* const units = reinterpret_cast<const char16_t*>(normal.utf16());
    const qsizetype length = normal.size();
    const auto [fullBound, initialsBound] = keyBounds(units, length);

    QByteArray full(fullBound, Qt::Uninitialized);
    QByteArray initials(initialsBound, Qt::Uninitialized);
    Writer f { full.data(), full.data() };
    Writer n { initials.data(), initials.data() };
    writeKey(units, length, f, n, [](qsizetype, qsizetype, qsizetype, qsizetype) {});

    keep(QByteArrayView(full.constData(), f.size()), QByteArrayView(initials.constData(), n.size()));
}

SearchKey::Traced SearchKey::traced(const QString& normalText)
{
    const char16_t* const units = reinterpret_cast<const char16_t*>(normalText.utf16());
    const qsizetype length = normalText.size();
    const auto [fullBound, initialsBound] = keyBounds(units, length);

    Traced result;
    result.full = QByteArray(fullBound, Qt::Uninitialized);
    result.initials = QByteArray(initialsBound, Qt::Uninitialized);
    result.fullOrigin.resize(fullBound);
    result.initialsOrigin.resize(initialsBound);
    Writer f { result.full.data(), result.full.data() };
    Writer n { result.initials.data(), result.initials.data() };
    writeKey(units, length, f, n, [&](qsizetype start, qsizetype end, qsizetype fullBefore, qsizetype initialsBefore) {
        for (qsizetype b = fullBefore; b < f.size(); ++b)
            result.fullOrigin[b] = { start, end };
        for (qsizetype b = initialsBefore; b < n.size(); ++b)
            result.initialsOrigin[b] = { start, end };
    });
    result.full.truncate(f.size());
    result.initials.truncate(n.size());
    result.fullOrigin.resize(f.size());
    result.initialsOrigin.resize(n.size());
    return result;
}

void SearchKey::keep(QByteArrayView full, QByteArrayView initials)
{
    // A text without Hangul syllables has the same bytes in both forms (English, code, URLs,
    // paths: most of a history); then they are kept once.
    if (initials == full) {
        m_bytes = full.toByteArray();
        m_initials = -1;
        return;
    }
    QByteArray bytes(full.size() + initials.size(), Qt::Uninitialized);
    std::memcpy(bytes.data(), full.data(), size_t(full.size()));
    std::memcpy(bytes.data() + full.size(), initials.data(), size_t(initials.size()));
    m_bytes = std::move(bytes);
    m_initials = full.size();
}

void SearchKey::compactInitials()
{
    const auto isKept = [](char b) { return Jamo::isConsonant(quint8(b)); };
    const QByteArrayView initials = this->initials();
    const char* const begin = initials.data();
    const char* const end = begin + initials.size();

    // Measured first, so the array is allocated once at its final size.
    qsizetype size = 0;
    bool inRun = false;
    bool onlySpacesDropped = true;
    for (const char* p = begin; p != end; ++p) {
        if (isKept(*p)) {
            size += (!inRun && size > 0) + 1;
            inRun = true;
        } else {
            onlySpacesDropped &= *p == ' ';
            inRun = false;
        }
    }
    if (size == initials.size() && onlySpacesDropped)
        return; // already compact: runs of consonant keys one space apart

    QByteArray compact(size, Qt::Uninitialized);
    char* out = compact.data();
    inRun = false;
    for (const char* p = begin; p != end; ++p) {
        if (isKept(*p)) {
            if (!inRun && out != compact.constData())
                *out++ = ' ';
            *out++ = *p;
            inRun = true;
        } else {
            inRun = false;
        }
    }
    // The full form is copied out first: keeping replaces the array it lies in.
    const QByteArray full = this->full().toByteArray();
    keep(full, compact);
}
