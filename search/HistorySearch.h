#pragma once

#include "search/SearchKey.h"
#include "search/SearchQuery.h"

#include <QList>
#include <QString>

#include <functional>
#include <vector>

// The history search over any list of entries, given the entries' keys by index: the entries
// whose key matches the typed query, in list order, and when nothing at all matches, one more
// pass with the query read in the other keyboard layout. Knows nothing of the store; the key
// look-up may fill the caller's cache, so the caller decides the thread (the store's is the
// main thread).
//
// A large list is searched in slices at once, on the search threads and the calling thread; the
// call returns when every slice is done, with the matches in list order as one pass would give
// them. The look-up is then called from several threads at once, each time for a different index.
struct HistorySearchResult {
    QList<qsizetype> indexes;
    bool usedOtherLayout { false }; // the other-layout reading produced these results

    bool operator==(const HistorySearchResult&) const = default;
};

HistorySearchResult searchHistory(qsizetype count, const QString& query,
                                  const std::function<const SearchKey&(qsizetype)>& keyAt);

// How many slices a list of `count` entries is searched in: one below a size where the threads'
// start-up costs more than they save.
qsizetype historySearchSlices(qsizetype count);

// Runs work(slice, begin, end) for every slice of [0, count) split into `slices` runs of nearly
// equal length, at once on the search threads and the calling thread, and returns when all ran.
void forEachHistorySlice(qsizetype count, qsizetype slices,
                         const std::function<void(qsizetype slice, qsizetype begin, qsizetype end)>& work);

// The same search with the look-up inlined, for callers that search a very large list on every
// keystroke. `keyAt(i)` gives a `const SearchKey&` for 0 <= i < count.
template <typename KeyAt>
HistorySearchResult searchHistoryWith(qsizetype count, const QString& query, KeyAt&& keyAt)
{
    HistorySearchResult result;
    const std::optional<SearchQuery> parsed = SearchQuery::parse(query);
    if (!parsed) {
        result.indexes.reserve(count);
        for (qsizetype i = 0; i < count; ++i)
            result.indexes.append(i);
        return result;
    }

    const qsizetype slices = historySearchSlices(count);
    const auto collect = [&](const SearchQuery& q) {
        const SearchMatcher matcher(q);
        if (slices <= 1) {
            for (qsizetype i = 0; i < count; ++i) {
                if (matcher.matches(keyAt(i)))
                    result.indexes.append(i);
            }
            return;
        }
        std::vector<QList<qsizetype>> found(static_cast<size_t>(slices));
        forEachHistorySlice(count, slices, [&](qsizetype slice, qsizetype begin, qsizetype end) {
            QList<qsizetype>& mine = found[size_t(slice)];
            for (qsizetype i = begin; i < end; ++i) {
                if (matcher.matches(keyAt(i)))
                    mine.append(i);
            }
        });
        qsizetype total = 0;
        for (const QList<qsizetype>& part : found)
            total += part.size();
        result.indexes.reserve(total);
        for (const QList<qsizetype>& part : found)
            result.indexes.append(part);
    };

    collect(*parsed);
    if (!result.indexes.isEmpty())
        return result;

    // Only a query that finds nothing anywhere is read in the other layout: one match means the
    // user typed in the layout they meant.
    const std::optional<SearchQuery> other = SearchQuery::otherLayout(query);
    if (!other)
        return result;
    collect(*other);
    result.usedOtherLayout = !result.indexes.isEmpty();
    return result;
}
