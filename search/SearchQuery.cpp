#include "search/SearchQuery.h"

#include "search/Jamo.h"

#include <algorithm>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace {

QList<QString> pieces(const QString& text)
{
    QList<QString> result;
    qsizetype start = -1;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        const bool split = i == text.size() || isUnicodeWhiteSpace(text.at(i).unicode());
        if (split) {
            if (start >= 0)
                result.append(text.mid(start, i - start));
            start = -1;
        } else if (start < 0) {
            start = i;
        }
    }
    return result;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A term typed in Korean, spelled back as the Latin letters printed on its keys.
QByteArray latinLetters(const QByteArray& bytes)
{
    QByteArray result = bytes;
    for (char& b : result) {
        const quint8 code = quint8(b);
        if (!Jamo::isKeyCode(code))
            continue;
        const char letter = code <= 7 ? Jamo::shifted[code - 1] : char(code);
        b = char(letter | 0x20);
    }
    return result;
}

// A piece typed in Latin letters, read as the Korean keys it types; none unless it can begin a
// syllable. Control characters become a space as they do in keys: left as they are, U+0001 to
// U+0007 would pass for the shifted key codes.
std::optional<QByteArray> koreanKeys(const QString& piece)
{
    QByteArray result = piece.toUtf8();
    for (char& b : result) {
        if (isAsciiLetter(b))
            b = char(Jamo::keyCode(b));
        else if (quint8(b) < 0x21)
            b = ' ';
    }
    if (result.size() < 2 || !Jamo::isConsonant(quint8(result[0])) || !Jamo::isVowel(quint8(result[1])))
        return std::nullopt;
    return result;
}

} // namespace

std::optional<SearchQuery> SearchQuery::parse(const QString& text)
{
    SearchQuery query;
    for (const QString& piece : pieces(text)) {
        Term term { SearchKey(piece).full().toByteArray() };
        term.initialsOnly = std::all_of(term.bytes.cbegin(), term.bytes.cend(),
                                        [](char b) { return Jamo::isConsonant(quint8(b)); });
        query.terms.append(std::move(term));
    }
    if (query.terms.isEmpty())
        return std::nullopt;
    return query;
}

std::optional<SearchQuery> SearchQuery::otherLayout(const QString& text)
{
    std::optional<SearchQuery> query = parse(text);
    if (!query)
        return std::nullopt;
    const QList<QString> typed = pieces(text);
    Q_ASSERT(typed.size() == query->terms.size());

    bool changed = false;
    for (qsizetype i = 0; i < typed.size(); ++i) {
        Term& term = query->terms[i];
        if (std::any_of(term.bytes.cbegin(), term.bytes.cend(), [](char b) { return Jamo::isKeyCode(quint8(b)); })) {
            term = Term { latinLetters(term.bytes), false };
            changed = true;
        } else if (std::none_of(typed[i].cbegin(), typed[i].cend(), [](QChar c) {
                       return c.unicode() < 0x80 && isAsciiLetter(char(c.unicode()));
                   })) {
            continue;
        } else if (std::optional<QByteArray> keys = koreanKeys(typed[i])) {
            term = Term { std::move(*keys), false };
            changed = true;
        } else {
            return std::nullopt;
        }
    }
    if (!changed)
        return std::nullopt;
    return query;
}

bool SearchQuery::matches(const SearchKey& key) const
{
    return SearchMatcher(*this).matches(key);
}

SearchMatcher::SearchMatcher(const SearchQuery& query)
{
    m_pieces.reserve(query.terms.size());
    for (const SearchQuery::Term& term : query.terms)
        m_pieces.append(Piece { term.bytes.constData(), term.bytes.size(), term.initialsOnly });
    std::stable_sort(m_pieces.begin(), m_pieces.end(),
                     [](const Piece& a, const Piece& b) { return a.size > b.size; });
}

namespace {

// The bytes between the needle's first and last, which the vector filters have already matched.
inline bool middleMatches(const char* at, const char* needle, qsizetype needleSize)
{
    for (qsizetype k = 1; k < needleSize - 1; ++k) {
        if (at[k] != needle[k])
            return false;
    }
    return true;
}

#if defined(__x86_64__) && defined(__GNUC__)
#define SORVEL_SEARCH_AVX2 1

// The needle's first and last bytes in every lane, and the distance between them.
struct Filter {
    __m256i first, last;
    qsizetype lastOffset;
};

// The places in the 32 bytes from `p` where the needle's first and last bytes both agree. (A third
// byte from the middle of the needle filtered out more places but cost more than it saved.)
__attribute__((target("avx2"))) inline quint32 candidates(const Filter& f, const char* p)
{
    const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + f.lastOffset));
    return quint32(_mm256_movemask_epi8(_mm256_and_si256(_mm256_cmpeq_epi8(a, f.first), _mm256_cmpeq_epi8(b, f.last))));
}

// Scans from `i` on in 64-byte steps; gives true on a match, else leaves `i` where the remainder
// that did not fill a whole step begins.
__attribute__((target("avx2"))) bool scanAvx2(const char* haystack, qsizetype haystackSize,
                                               const char* needle, qsizetype needleSize, qsizetype& i)
{
    Filter f;
    f.lastOffset = needleSize - 1;
    f.first = _mm256_set1_epi8(needle[0]);
    f.last = _mm256_set1_epi8(needle[f.lastOffset]);
    for (; i + f.lastOffset + 64 <= haystackSize; i += 64) {
        const char* p = haystack + i;
        quint64 mask = candidates(f, p) | (quint64(candidates(f, p + 32)) << 32);
        while (mask != 0) {
            if (middleMatches(p + __builtin_ctzll(mask), needle, needleSize))
                return true;
            mask &= mask - 1;
        }
    }
    return false;
}

const bool hasAvx2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
}();
#endif

} // namespace

// glibc's memmem runs at about a third of the speed of memchr on these keys; comparing the
// needle's first and last bytes at 16 or 64 places at once and checking only the places where
// both agree runs close to the speed of the memory it reads.
bool containsBytes(const char* haystack, qsizetype haystackSize, const char* needle, qsizetype needleSize)
{
    if (needleSize == 0)
        return true;
    if (needleSize > haystackSize)
        return false;
    if (needleSize == 1)
        return std::memchr(haystack, needle[0], size_t(haystackSize)) != nullptr;

    qsizetype i = 0;
#if defined(SORVEL_SEARCH_AVX2)
    if (hasAvx2 && scanAvx2(haystack, haystackSize, needle, needleSize, i))
        return true;
#endif
#if defined(__SSE2__)
    const __m128i first = _mm_set1_epi8(needle[0]);
    const __m128i last = _mm_set1_epi8(needle[needleSize - 1]);
    const qsizetype lastOffset = needleSize - 1;
    for (; i + lastOffset + 16 <= haystackSize; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(haystack + i + lastOffset));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_and_si128(_mm_cmpeq_epi8(a, first), _mm_cmpeq_epi8(b, last))));
        while (mask != 0) {
            if (middleMatches(haystack + i + __builtin_ctz(mask), needle, needleSize))
                return true;
            mask &= mask - 1;
        }
    }
#endif
    for (; i + needleSize <= haystackSize; ++i) {
        if (haystack[i] == needle[0] && haystack[i + needleSize - 1] == needle[needleSize - 1]
            && middleMatches(haystack + i, needle, needleSize))
            return true;
    }
    return false;
}
