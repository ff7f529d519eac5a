#include "search/Jamo.h"
#include "search/SearchKey.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char16_t* text;
    QByteArray full;
    QByteArray initials;
};

void PrintTo(const KeyCase& c, std::ostream* os) { *os << QString::fromUtf16(c.text).toStdString(); }

class SearchKeyCases : public testing::TestWithParam<KeyCase> {};

// Guards the spelling of syllables, letters, white space and other text as keys; a wrong table
// entry, a missed final or a space run that is not collapsed makes words unfindable.
TEST_P(SearchKeyCases, BuildsFullAndInitials)
{
    const KeyCase& c = GetParam();
    const SearchKey key(QString::fromUtf16(c.text));
    EXPECT_EQ(key.full(), c.full);
    EXPECT_EQ(key.initials(), c.initials);
}

INSTANTIATE_TEST_SUITE_P(Examples, SearchKeyCases, testing::Values(
    KeyCase { u"한국어", "GKSRNRDJ", "GRD" },
    KeyCase { u"까치", "\4KCL", "\4C" },
    KeyCase { u"뷁", "QNPFR", "Q" },
    KeyCase { u"햏", "GOG", "G" },
    KeyCase { u"ㅘ", "HK", "HK" },
    KeyCase { u"Hello  World", "hello world", "hello world" },
    KeyCase { u"\t앞", " DKV", " D" },
    KeyCase { u"이미지 1024×768\nInvoice", "DLALWL 1024\xC3\x97" "768 invoice", "DAW 1024\xC3\x97" "768 invoice" },
    // Edges of the tables: first and last syllable, shifted vowels, every shifted consonant.
    KeyCase { u"가힣", "RKGLG", "RG" },
    KeyCase { u"얘예", "D\6D\7", "DD" },
    KeyCase { u"빠짜따까싸", "\1K\2K\3K\4K\5K", "\1\2\3\4\5" }));

INSTANTIATE_TEST_SUITE_P(Edges, SearchKeyCases, testing::Values(
    KeyCase { u"", "", "" },
    KeyCase { u" \t\n \r\n", " ", " " },
    KeyCase { u"까", "\4K", "\4" },
    KeyCase { u"ㄲ", "\4", "\4" },
    KeyCase { u"ㄳ", "RT", "RT" },
    KeyCase { u"닭", "EKFR", "E" },
    KeyCase { u"A", "a", "a" },
    KeyCase { u"a", "a", "a" },
    KeyCase { u"Ａ", "\xEF\xBD\x81", "\xEF\xBD\x81" }, // full-width a, not ASCII
    // Decomposed (conjoining) letters, as in file names from some systems, compose first.
    KeyCase { u"\u1112\u1161\u11AB", "GKS", "G" },
    KeyCase { u"\u1103\u1161\u11B0", "EKFR", "E" },
    // Control characters are white space, so text never produces the shifted key codes 1 to 7.
    KeyCase { u"a\u0001\u0007b", "a b", "a b" },
    KeyCase { u"가\u3000\u00A0나\u2028다", "RK SK EK", "R S E" },
    KeyCase { u"\U0001F600", "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80" },
    // A lone surrogate becomes U+FFFD rather than invalid UTF-8 or a dropped character.
    KeyCase { u"\xD800" "a\xDC00", "\xEF\xBF\xBD" "a\xEF\xBF\xBD", "\xEF\xBF\xBD" "a\xEF\xBF\xBD" },
    // The full lower-case mapping, not the simple one: İ becomes i and a combining dot.
    KeyCase { u"İ", "i\xCC\x87", "i\xCC\x87" }));

// Guards against text colliding with key codes: after lower-casing, no ASCII text may leave an
// upper-case letter or a byte 1 to 7 in a key, or Latin text would match Korean queries.
// The compacted initials keep every run of consonant keys and nothing else, or a search by
// initial consonants would find less (or more) in the history than in a fresh key.
TEST(SearchKey, CompactedInitialsKeepOnlyConsonantRuns)
{
    const struct {
        const char16_t* text;
        QByteArray initials;
    } cases[] = {
        { u"한국어 보고서", "GRD QRT" },
        { u"이미지 1024×768\nInvoice", "DAW" },
        { u"한a국", "G R" },
        { u"  \t앞 ", "D" },
        { u"ㅏㄱ", "R" },
        { u"plain English, no Hangul", "" },
        { u"", "" },
    };
    for (const auto& c : cases) {
        SearchKey key(QString::fromUtf16(c.text));
        const QByteArray full = key.full().toByteArray();
        key.compactInitials();
        EXPECT_EQ(key.initials(), c.initials) << QString::fromUtf16(c.text).toStdString();
        EXPECT_EQ(key.full(), full);
    }
}

TEST(SearchKey, AsciiTextNeverProducesKeyCodes)
{
    QString text;
    for (char16_t c = 0; c < 0x80; ++c)
        text.append(QChar(c));
    const SearchKey key(text);
    for (char b : key.full())
        EXPECT_FALSE(Jamo::isKeyCode(quint8(b))) << int(b);
    EXPECT_EQ(key.full(), key.initials());
}

// Guards the lower-casing of everything that is not Hangul or white space against Qt's full
// lower-case mapping of the normalised text, over every code point of the first two planes.
TEST(SearchKey, OtherTextIsItsLowerCaseUtf8)
{
    for (char32_t c = 0x21; c < 0x20000; ++c) {
        if ((c >= 0xD800 && c <= 0xDFFF) || (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0x3131 && c <= 0x3163)
            || c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028
            || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000)
            continue;
        const QString text = QString::fromUcs4(&c, 1);
        const SearchKey key(text);
        const QByteArray expected = text.normalized(QString::NormalizationForm_C).toLower().toUtf8();
        ASSERT_EQ(key.full(), expected) << std::hex << quint32(c);
        ASSERT_EQ(key.initials(), expected) << std::hex << quint32(c);
    }
}

// Guards the tables against a typo: every vowel letter must type only vowel keys, every consonant
// letter, initial and final only consonant keys, and there are exactly 14 vowel keys.
TEST(Jamo, TablesSplitIntoVowelsAndConsonants)
{
    int vowels = 0;
    for (int b = 0; b < 256; ++b)
        vowels += Jamo::isVowel(quint8(b));
    EXPECT_EQ(vowels, 14);

    for (int i = 0; i < Jamo::letterCount; ++i) {
        const char32_t letter = Jamo::firstLetter + i;
        const bool vowel = letter >= 0x314F;
        const std::string_view codes = Jamo::codes(letter);
        ASSERT_EQ(codes.size(), Jamo::keys()[i].size());
        for (std::size_t k = 0; k < codes.size(); ++k) {
            EXPECT_EQ(int(codes[k]), Jamo::keyCode(Jamo::keys()[i][k]));
            EXPECT_EQ(Jamo::isVowel(quint8(codes[k])), vowel) << int(i);
            EXPECT_TRUE(Jamo::isKeyCode(quint8(codes[k])));
        }
    }
    for (char c : Jamo::initials())
        EXPECT_TRUE(Jamo::isConsonant(quint8(c)));
    for (const Jamo::KeyCodes& m : Jamo::medials())
        for (char c : m.view())
            EXPECT_TRUE(Jamo::isVowel(quint8(c)));
    EXPECT_TRUE(Jamo::finals()[0].view().empty());
    for (std::size_t i = 1; i < Jamo::finals().size(); ++i) {
        EXPECT_FALSE(Jamo::finals()[i].view().empty());
        for (char c : Jamo::finals()[i].view())
            EXPECT_TRUE(Jamo::isConsonant(quint8(c)));
    }
    EXPECT_TRUE(Jamo::codes(0x3130).empty());
    EXPECT_TRUE(Jamo::codes(0x3164).empty());
}

TEST(Jamo, KeyCodeOfAscii)
{
    EXPECT_EQ(Jamo::keyCode('r'), 'R');
    EXPECT_EQ(Jamo::keyCode('R'), 4);
    EXPECT_EQ(Jamo::keyCode('a'), 'A');
    EXPECT_EQ(Jamo::keyCode('A'), 'A');
    EXPECT_EQ(Jamo::keyCode('Q'), 1);
    EXPECT_EQ(Jamo::keyCode('P'), 7);
    EXPECT_EQ(Jamo::keyCode('p'), 'P');
    EXPECT_EQ(Jamo::keyCode('1'), -1);
    EXPECT_EQ(Jamo::keyCode('@'), -1);
    EXPECT_EQ(Jamo::keyCode('['), -1);
}

} // namespace
