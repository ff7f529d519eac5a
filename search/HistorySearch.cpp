#include "search/HistorySearch.h"

HistorySearchResult searchHistory(qsizetype count, const QString& query,
                                  const std::function<const SearchKey&(qsizetype)>& keyAt)
{
    return searchHistoryWith(count, query, keyAt);
}
