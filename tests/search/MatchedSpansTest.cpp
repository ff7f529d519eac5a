/*
 * Runs queries against short texts and compares the spans that matchedSpans returns with a
 * hand-written picture of the text. Each case goes from UTF-8 literals to a parsed query, then to
 * spans, then to a bracketed string. A wrong offset therefore shows up as a misplaced bracket.
 */
#include "search/MatchedSpans.h"

#include <gtest/gtest.h>

namespace {

struct SpanCase {
    const char* name;
    const char* text;
    const char* query;
    bool otherLayout;  // the query read in the other keyboard layout
    const char* shown; // the text with every span in brackets
};

class MatchedSpansTest : public ::testing::TestWithParam<SpanCase> { };

// Copies the gap before each span, then the span in brackets, then the tail, so spans must be
// ascending and disjoint. For "abc abc" with spans 1-2 and 5-6 it joins "a", "[b]", "c a", "[b]"
// and "c". No spans give the text unchanged.
QString bracketed(const QString& text, const QList<TextSpan>& spans)
{
    QString out;
    qsizetype at = 0;
    for (const TextSpan& span : spans) {
        out += text.mid(at, span.start - at) + u'[' + text.mid(span.start, span.end - span.start) + u']';
        at = span.end;
    }
    return out + text.mid(at);
}

} // namespace

// The characters shown as the match are those the search matched, for every kind of term.
TEST_P(MatchedSpansTest, MatchMapsBackToTheText)
{
    const SpanCase& c = GetParam();
    const QString text = QString::fromUtf8(c.text);
    const std::optional<SearchQuery> query = c.otherLayout ? SearchQuery::otherLayout(QString::fromUtf8(c.query))
                                                           : SearchQuery::parse(QString::fromUtf8(c.query));
    // Both readings can yield no query, so stop here before the dereference below.
    ASSERT_TRUE(query);
    EXPECT_EQ(bracketed(text, matchedSpans(text, *query)), QString::fromUtf8(c.shown));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Search, MatchedSpansTest, ::testing::Values(
    SpanCase { "literal", "Hello World", "wor", false, "Hello [Wor]ld" },
    SpanCase { "everyOccurrence", "abc abc", "b", false, "a[b]c a[b]c" },
    SpanCase { "twoTermsJoined", "Hello World", "hello o", false, "[Hello] W[o]rld" },
    SpanCase { "initials", "오늘 한국어 수업", "ㅎㄱ", false, "오늘 [한국]어 수업" },
    SpanCase { "halfTypedSyllable", "대한민국", "한ㅁ", false, "대[한민]국" },
    SpanCase { "halfTypedVowel", "한국어", "하", false, "[한]국어" },
    SpanCase { "otherLayoutHangul", "회의 한국 일정", "gksrnr", true, "회의 [한국] 일정" },
    SpanCase { "otherLayoutLatin", "say hello", "ㅗ디ㅣㅐ", true, "say [hello]" },
    SpanCase { "astralAndCase", "😀 ÄBC", "äb", false, "😀 [ÄB]C" },
    SpanCase { "spacesCollapsed", "a  \t b", "b", false, "a  \t [b]" },
    SpanCase { "noMatch", "한국어", "ㅎㅇ", false, "한국어" }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on
