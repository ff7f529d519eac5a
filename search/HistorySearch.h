#pragma once

#include "search/SearchKey.h"
#include "search/SearchQuery.h"

#include <QList>
#include <QString>

#include <functional>

// The history search over any list of entries, given the entries' keys by index: the entries
// whose key matches the typed query, in list order, and when nothing at all matches, one more
// pass with the query read in the other keyboard layout. Knows nothing of the store; the key
// look-up may fill the caller's cache, so the caller decides the thread (the store's is the
// main thread).
struct HistorySearchResult {
    QList<qsizetype> indexes;
    bool usedOtherLayout { false }; // the other-layout reading produced these results

    bool operator==(const HistorySearchResult&) const = default;
};

HistorySearchResult searchHistory(qsizetype count, const QString& query,
                                  const std::function<const SearchKey&(qsizetype)>& keyAt);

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

    const auto collect = [&](const SearchQuery& q) {
        const SearchMatcher matcher(q);
        for (qsizetype i = 0; i < count; ++i) {
            if (matcher.matches(keyAt(i)))
                result.indexes.append(i);
        }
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
