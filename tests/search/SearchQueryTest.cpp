#include "search/SearchQuery.h"

#include <gtest/gtest.h>

namespace {

using Term = SearchQuery::Term;

std::optional<QList<Term>> termsOf(const std::optional<SearchQuery>& query)
{
    if (!query)
        return std::nullopt;
    return query->terms;
}

struct ParseCase {
    const char16_t* query;
    std::optional<QList<Term>> terms;
};

void PrintTo(const ParseCase& c, std::ostream* os) { *os << QString::fromUtf16(c.query).toStdString(); }

class ParseCases : public testing::TestWithParam<ParseCase> {};

// Guards the split into terms and the initials-only rule: a term with a vowel or any non-key byte
// matched against initials would find nothing, a consonant-only term matched in full would miss
// words found by their first letters.
TEST_P(ParseCases, GivesTerms)
{
    EXPECT_EQ(termsOf(SearchQuery::parse(QString::fromUtf16(GetParam().query))), GetParam().terms);
}

INSTANTIATE_TEST_SUITE_P(Queries, ParseCases, testing::Values(
    ParseCase { u"", std::nullopt },
    ParseCase { u" \t\n\u3000\u00A0 ", std::nullopt },
    ParseCase { u"gksrnr", QList<Term> { { "gksrnr", false } } },
    ParseCase { u"ㅎㄱ", QList<Term> { { "GR", true } } },
    ParseCase { u"ㄲ", QList<Term> { { "\4", true } } },
    ParseCase { u"ㄳ", QList<Term> { { "RT", true } } },
    ParseCase { u"ㅏ", QList<Term> { { "K", false } } },
    ParseCase { u"한ㄱ", QList<Term> { { "GKSR", false } } },
    ParseCase { u"ㅎ1", QList<Term> { { "G1", false } } },
    ParseCase { u"abc", QList<Term> { { "abc", false } } },
    ParseCase { u"  HELLO\u3000wor\t", QList<Term> { { "hello", false }, { "wor", false } } },
    ParseCase { u"\u1112\u1161\u11AB ㄱ", QList<Term> { { "GKS", false }, { "R", true } } }));

struct MatchCase {
    const char16_t* query;
    const char16_t* text;
    bool matches;
};

void PrintTo(const MatchCase& c, std::ostream* os)
{
    *os << QString::fromUtf16(c.query).toStdString() << " in " << QString::fromUtf16(c.text).toStdString();
}

class MatchCases : public testing::TestWithParam<MatchCase> {};

TEST_P(MatchCases, MatchesKey)
{
    const MatchCase& c = GetParam();
    const std::optional<SearchQuery> query = SearchQuery::parse(QString::fromUtf16(c.query));
    ASSERT_TRUE(query);
    SearchKey key(QString::fromUtf16(c.text));
    EXPECT_EQ(query->matches(key), c.matches);
    // The history keeps its keys compacted; they must answer every query alike.
    key.compactInitials();
    EXPECT_EQ(query->matches(key), c.matches) << "compacted initials " << key.initials().toByteArray().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Examples, MatchCases, testing::Values(
    // Half-typed words, even in the middle of a syllable.
    MatchCase { u"하", u"한국어", true },
    MatchCase { u"한", u"한국어", true },
    MatchCase { u"한구", u"한국어", true },
    MatchCase { u"한국", u"한국어", true },
    MatchCase { u"한ㄱ", u"한국", true },
    // Initial consonants are adjacent first letters, nothing looser.
    MatchCase { u"ㅎㄱ", u"한국어", true },
    MatchCase { u"ㄱㅇ", u"한국어", true },
    MatchCase { u"ㅎㅇ", u"한국어", false },
    MatchCase { u"ㅎㅇ", u"하이", true },
    MatchCase { u"ㅎㄱ", u"한a국", false },
    MatchCase { u"ㅎㄱ", u"한 국", false },
    MatchCase { u"ㄱㄴ", u"값 x 가나", true },
    MatchCase { u"ㅎ", u"see 한", true },
    MatchCase { u"see", u"see 한", true },
    // An initials-only term looks at initials alone: ㄱ inside the final ㄺ of 닭 is no initial.
    MatchCase { u"ㄱ", u"닭", false },
    MatchCase { u"ㄱ", u"ㄺ", true },
    MatchCase { u"ㄱ", u"ㄳ", true },
    MatchCase { u"ㄱ", u"값", true },
    // Doubled initials are their own keys.
    MatchCase { u"ㄲ", u"가", false },
    MatchCase { u"ㄱ", u"까", false },
    MatchCase { u"ㄲ", u"까치", true },
    // Latin text: case-insensitive, terms independent, never across a word boundary.
    MatchCase { u"HELLO", u"hello", true },
    MatchCase { u"hel wor", u"Hello World", true },
    MatchCase { u"wor hel", u"Hello World", true },
    MatchCase { u"helloworld", u"Hello World", false },
    MatchCase { u"hel xyz", u"Hello World", false },
    // Decomposed and precomposed forms meet in the middle.
    MatchCase { u"\u1112\u1161\u11AB", u"한국", true },
    MatchCase { u"한", u"\u1112\u1161\u11AB\u1100\u116E\u11A8", true },
    // Full-width letters are other characters, but their upper and lower case are one.
    MatchCase { u"ＡＢＣ", u"ａｂｃ", true },
    MatchCase { u"abc", u"ＡＢＣ", false },
    // Latin letters never meet Hangul keys in the first pass.
    MatchCase { u"gksrnr", u"한국어", false },
    MatchCase { u"rk", u"가", false }));

struct LayoutCase {
    const char16_t* query;
    std::optional<QList<Term>> reading;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << QString::fromUtf16(c.query).toStdString(); }

class LayoutCases : public testing::TestWithParam<LayoutCase> {};

// Guards the other-layout reading: which pieces are converted, in which direction, and that one
// piece that cannot begin a syllable rejects the whole reading.
TEST_P(LayoutCases, ReadsInOtherLayout)
{
    EXPECT_EQ(termsOf(SearchQuery::otherLayout(QString::fromUtf16(GetParam().query))), GetParam().reading);
}

INSTANTIATE_TEST_SUITE_P(Examples, LayoutCases, testing::Values(
    LayoutCase { u"gksrnr", QList<Term> { { "GKSRNR", false } } },
    LayoutCase { u"Rkcl", QList<Term> { { "\4KCL", false } } },
    LayoutCase { u"rkcl", QList<Term> { { "RKCL", false } } },
    LayoutCase { u"dkssud", QList<Term> { { "DKSSUD", false } } },
    LayoutCase { u"ㅗ디ㅣㅐ", QList<Term> { { "hello", false } } },
    LayoutCase { u"ㅃ", QList<Term> { { "q", false } } },
    LayoutCase { u"ㅖㅒ", QList<Term> { { "po", false } } },
    LayoutCase { u"한1", QList<Term> { { "gks1", false } } },
    LayoutCase { u"ㅎㄱ", QList<Term> { { "gr", false } } },
    LayoutCase { u"gksrnr 2024", QList<Term> { { "GKSRNR", false }, { "2024", false } } },
    LayoutCase { u"한국 gksrnr", QList<Term> { { "gksrnr", false }, { "GKSRNR", false } } },
    LayoutCase { u"abc", QList<Term> { { "ABC", false } } },
    LayoutCase { u"gks.", QList<Term> { { "GKS.", false } } },
    LayoutCase { u"hello", std::nullopt },
    LayoutCase { u"a", std::nullopt },
    LayoutCase { u"QWERTY", std::nullopt },
    LayoutCase { u"1234", std::nullopt },
    LayoutCase { u"zzzz1", std::nullopt },
    LayoutCase { u"", std::nullopt },
    LayoutCase { u"   ", std::nullopt },
    LayoutCase { u"gksrnr hello", std::nullopt },
    LayoutCase { u"한국 hello", std::nullopt },
    // A control character typed into a piece must not pass for a shifted key code (U+0001 is
    // not ㅃ), just as it never does in keys.
    LayoutCase { u"\u0001k", std::nullopt },
    LayoutCase { u"gk\u0001", QList<Term> { { "GK ", false } } }));

// The reading of a Latin query must find the Korean text it was meant to type, in both
// directions, through the same keys the history holds.
TEST(SearchQuery, OtherLayoutReadingFindsTheMeantText)
{
    const struct {
        const char16_t* query;
        const char16_t* text;
    } cases[] = {
        { u"gksrnrdj", u"한국어 사전" },
        { u"Rkcl", u"까치" },
        { u"ㅗ디ㅣㅐ ㅈㅐㄱㅣㅇ", u"Hello World" },
        { u"dkssud gktpdy", u"안녕하세요" },
    };
    for (const auto& c : cases) {
        const std::optional<SearchQuery> reading = SearchQuery::otherLayout(QString::fromUtf16(c.query));
        ASSERT_TRUE(reading) << QString::fromUtf16(c.query).toStdString();
        EXPECT_TRUE(reading->matches(SearchKey(QString::fromUtf16(c.text)))) << QString::fromUtf16(c.query).toStdString();
    }
    // Lower case is another word in Korean: rkcl is 가치, not 까치.
    EXPECT_FALSE(SearchQuery::otherLayout(u"rkcl"_qs)->matches(SearchKey(u"까치"_qs)));
}

// Guards the vectorised byte search at its block edges: matches straddling and ending exactly at
// a 16-byte boundary, needles longer than the block, repeated near-misses.
TEST(SearchQuery, ContainsBytesAtEveryOffset)
{
    for (const QByteArray& needle : { QByteArray("ab"), QByteArray("abc"), QByteArray("0123456789abcdefgh") }) {
        for (qsizetype size = needle.size(); size < 70; ++size) {
            for (qsizetype at = 0; at + needle.size() <= size; ++at) {
                QByteArray hay(size, 'a');
                hay.replace(at, needle.size(), needle);
                EXPECT_TRUE(containsBytes(hay.constData(), hay.size(), needle.constData(), needle.size()))
                    << needle.constData() << " " << size << " " << at;
                QByteArray miss = hay;
                miss[at + needle.size() - 1] = 'z';
                if (!miss.contains(needle)) {
                    EXPECT_FALSE(containsBytes(miss.constData(), miss.size(), needle.constData(), needle.size()))
                        << needle.constData() << " " << size << " " << at;
                }
            }
        }
    }
    EXPECT_TRUE(containsBytes("", 0, "", 0));
    EXPECT_FALSE(containsBytes("a", 1, "ab", 2));
    EXPECT_TRUE(containsBytes("xa", 2, "a", 1));
}

// Guards the vectorised byte search against a plain search on text made of near-misses: a
// two-letter alphabet makes the first and last bytes agree almost everywhere.
TEST(SearchQuery, ContainsBytesAgreesWithPlainSearch)
{
    quint32 state = 12345;
    const auto next = [&state] { return state = state * 1103515245u + 12345u, (state >> 16) & 0x7FFF; };
    for (int round = 0; round < 3000; ++round) {
        QByteArray hay(qsizetype(next() % 300), Qt::Uninitialized);
        for (char& c : hay)
            c = "ab"[next() % 2];
        QByteArray needle(qsizetype(2 + next() % 12), Qt::Uninitialized);
        for (char& c : needle)
            c = "ab"[next() % 2];
        EXPECT_EQ(containsBytes(hay.constData(), hay.size(), needle.constData(), needle.size()), hay.contains(needle))
            << hay.constData() << " / " << needle.constData();
    }
}

} // namespace
