#include "search/HistorySearch.h"

#include <gtest/gtest.h>

void PrintTo(const HistorySearchResult& r, std::ostream* os)
{
    *os << "{";
    for (qsizetype i : r.indexes)
        *os << " " << i;
    *os << " }" << (r.usedOtherLayout ? " other layout" : "");
}

namespace {

// A history given as texts, searched through the declared look-up, which also counts its calls.
class HistorySearchTest : public testing::Test {
protected:
    HistorySearchResult search(const QList<QString>& texts, const QString& query)
    {
        keys.clear();
        for (const QString& text : texts)
            keys.append(SearchKey(text));
        return searchHistory(keys.size(), query, [this](qsizetype i) -> const SearchKey& {
            ++lookups;
            return keys.at(i);
        });
    }

    QList<SearchKey> keys;
    int lookups { 0 };
};

using Indexes = QList<qsizetype>;

TEST_F(HistorySearchTest, BlankQueryShowsEverythingInOrder)
{
    for (const QString& query : { u""_qs, u" \t "_qs, u"\u3000"_qs }) {
        EXPECT_EQ(search({ u"b"_qs, u"a"_qs, u"한국"_qs }, query), (HistorySearchResult { { 0, 1, 2 }, false }));
    }
    EXPECT_EQ(search({}, u""_qs), (HistorySearchResult { {}, false }));
}

TEST_F(HistorySearchTest, KeepsMatchesInListOrder)
{
    const QList<QString> history { u"한국어"_qs, u"hello"_qs, u"한국 사람"_qs, u"대한국인"_qs, u"하이"_qs };
    EXPECT_EQ(search(history, u"한국"_qs), (HistorySearchResult { { 0, 2, 3 }, false }));
    EXPECT_EQ(search(history, u"ㅎㅇ"_qs), (HistorySearchResult { { 4 }, false }));
    EXPECT_EQ(search(history, u"ㄱ ㅎ"_qs), (HistorySearchResult { { 0, 2, 3 }, false }));
}

// Nothing found, so the Latin letters are read as the Korean keys they type.
TEST_F(HistorySearchTest, RetriesInOtherLayoutWhenNothingMatches)
{
    EXPECT_EQ(search({ u"hello"_qs, u"한국어"_qs }, u"gksrnr"_qs), (HistorySearchResult { { 1 }, true }));
    EXPECT_EQ(search({ u"Hello World"_qs, u"한국어"_qs }, u"ㅗ디ㅣㅐ"_qs), (HistorySearchResult { { 0 }, true }));
}

// Guards against reading in the other layout when anything at all matched: the user typed what
// they meant, and the Korean entry must not be mixed in nor the hint shown.
TEST_F(HistorySearchTest, NeverRetriesWhenAnythingMatched)
{
    EXPECT_EQ(search({ u"한국어"_qs, u"typed gksrnr here"_qs }, u"gksrnr"_qs), (HistorySearchResult { { 1 }, false }));
    EXPECT_EQ(lookups, 2);
}

TEST_F(HistorySearchTest, EmptyWithoutFlagWhenRetryIsRejectedOrFindsNothing)
{
    const QList<QString> history { u"한국어"_qs, u"hello"_qs };
    EXPECT_EQ(search(history, u"zzzz1"_qs), (HistorySearchResult { {}, false }));
    EXPECT_EQ(search(history, u"dkssud"_qs), (HistorySearchResult { {}, false }));
    // One piece that cannot begin a syllable rejects the whole reading, even though the other
    // piece alone would have found 한국어.
    EXPECT_EQ(search({ u"한국어 hi"_qs }, u"gksrnr hello"_qs), (HistorySearchResult { {}, false }));
    EXPECT_EQ(search({}, u"gksrnr"_qs), (HistorySearchResult { {}, false }));
}

// Decomposed text in the history and a query typed in another normalisation find each other.
TEST_F(HistorySearchTest, FindsDecomposedText)
{
    EXPECT_EQ(search({ u"\u1112\u1161\u11AB\u1100\u116E\u11A8.txt"_qs, u"other"_qs }, u"한국"_qs),
              (HistorySearchResult { { 0 }, false }));
}

} // namespace
