#include "search/HistorySearch.h"

#include <QRandomGenerator>

#include <atomic>
#include <vector>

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

// The search as one pass over the whole list on the calling thread, kept here to hold the sliced
// pass to it.
HistorySearchResult onePassSearch(const QList<SearchKey>& keys, const QString& query)
{
    HistorySearchResult result;
    const std::optional<SearchQuery> parsed = SearchQuery::parse(query);
    if (!parsed) {
        for (qsizetype i = 0; i < keys.size(); ++i)
            result.indexes.append(i);
        return result;
    }
    const auto collect = [&](const SearchQuery& q) {
        for (qsizetype i = 0; i < keys.size(); ++i) {
            if (q.matches(keys.at(i)))
                result.indexes.append(i);
        }
    };
    collect(*parsed);
    if (!result.indexes.isEmpty())
        return result;
    const std::optional<SearchQuery> other = SearchQuery::otherLayout(query);
    if (!other)
        return result;
    collect(*other);
    result.usedOtherLayout = !result.indexes.isEmpty();
    return result;
}

// A history of generated entries: Korean and English words, some of them rare, so that a query
// finds entries thick and thin and some right at the ends of the slices.
QList<SearchKey> generatedKeys(qsizetype count)
{
    static const QStringList common { u"보고서"_qs, u"회의록"_qs,   u"서버"_qs,    u"설정"_qs,
                                      u"deploy"_qs, u"report"_qs,   u"meeting"_qs, u"서울"_qs,
                                      u"주소"_qs,   u"프로젝트"_qs, u"invoice"_qs, u"일정"_qs };
    static const QStringList rare { u"관리"_qs, u"repository"_qs, u"ㅎㅇ"_qs, u"회의"_qs, u"Ünïcode"_qs };
    QRandomGenerator random { quint32(count) };
    QList<SearchKey> keys;
    keys.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        QString text;
        for (int w = 0, n = random.bounded(1, 7); w < n; ++w) {
            if (w > 0)
                text += QLatin1Char(' ');
            text += random.bounded(200) == 0 ? rare[random.bounded(rare.size())]
                                             : common[random.bounded(common.size())];
        }
        text += QString::number(i);
        SearchKey key(text);
        key.compactInitials();
        keys.append(std::move(key));
    }
    return keys;
}

struct SlicedCase {
    const char* name;
    qsizetype count;
};

class SlicedSearchTest : public testing::TestWithParam<SlicedCase> { };

// Spread over the search threads, the pass gives exactly the rows, their order and the reading
// that found them of one pass over the list, for the benchmarks' queries and for queries that
// find one entry, none, or all.
TEST_P(SlicedSearchTest, GivesWhatOnePassGives)
{
    const QList<SearchKey> keys = generatedKeys(GetParam().count);
    const QStringList queries { u"보고서"_qs,
                                u"ㅂㄱㅅ"_qs,
                                u"서버 설정 deploy"_qs,
                                u"rhksfl"_qs,
                                u"회의"_qs,
                                u"회의록"_qs,
                                u"ㅎㅇ"_qs,
                                u"ghldml"_qs,
                                u"report"_qs,
                                u"repo"_qs,
                                u"meeting"_qs,
                                u""_qs,
                                u"  "_qs,
                                u"zzzz1"_qs,
                                u"dkssud"_qs,
                                u"0"_qs,
                                QString::number(keys.size() - 1),
                                u"ünï"_qs,
                                u"ㄱㄹ"_qs };
    for (const QString& query : queries) {
        const HistorySearchResult expected = onePassSearch(keys, query);
        const HistorySearchResult inlined = searchHistoryWith(
            keys.size(), query, [&keys](qsizetype i) -> const SearchKey& { return keys.at(i); });
        const HistorySearchResult viaFunction = searchHistory(
            keys.size(), query, [&keys](qsizetype i) -> const SearchKey& { return keys.at(i); });
        EXPECT_EQ(inlined, expected) << query.toStdString();
        EXPECT_EQ(viaFunction, expected) << query.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, SlicedSearchTest,
                         testing::Values(SlicedCase { "belowOneSlice", 5'000 }, SlicedCase { "twoSlices", 40'001 },
                                         SlicedCase { "manySlices", 300'000 }),
                         [](const testing::TestParamInfo<SlicedCase>& info) { return std::string(info.param.name); });

// Every slice of a large list is visited once, and the slices cover it end to end in order.
TEST(HistorySliceTest, SlicesCoverTheListOnce)
{
    for (const qsizetype count : { qsizetype(1), qsizetype(16'384 * 3 + 7), qsizetype(1'000'003) }) {
        const qsizetype slices = historySearchSlices(count);
        ASSERT_GE(slices, 1);
        std::vector<std::pair<qsizetype, qsizetype>> ranges(static_cast<size_t>(slices), { -1, -1 });
        std::vector<std::atomic<int>> visits(static_cast<size_t>(slices));
        forEachHistorySlice(count, slices, [&](qsizetype slice, qsizetype begin, qsizetype end) {
            ranges[size_t(slice)] = { begin, end };
            visits[size_t(slice)].fetch_add(1);
        });
        qsizetype at = 0;
        for (qsizetype s = 0; s < slices; ++s) {
            EXPECT_EQ(visits[size_t(s)].load(), 1) << count << " slice " << s;
            EXPECT_EQ(ranges[size_t(s)].first, at) << count << " slice " << s;
            at = ranges[size_t(s)].second;
        }
        EXPECT_EQ(at, count);
    }
}

} // namespace
