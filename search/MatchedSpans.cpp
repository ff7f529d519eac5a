/*
 * Searches the text's traced key for each term, turns byte hits into character spans through the
 * origin lists, then sorts and merges them.
 */
#include "search/MatchedSpans.h"

#include <algorithm>

QList<TextSpan> matchedSpans(const QString& normalText, const SearchQuery& query)
{
    const SearchKey::Traced key = SearchKey::traced(normalText);
    QList<TextSpan> spans;
    for (const SearchQuery::Term& term : query.terms) {
        const QByteArrayView target = term.initialsOnly ? QByteArrayView(key.initials) : QByteArrayView(key.full);
        const auto& origin = term.initialsOnly ? key.initialsOrigin : key.fullOrigin;
        const qsizetype size = term.bytes.size();
        // An empty term has no last byte to map, and the search step below would not advance.
        if (size == 0)
            continue;
        for (qsizetype at = target.indexOf(term.bytes); at >= 0; at = target.indexOf(term.bytes, at + size))
            spans.append({ origin[at].first, origin[at + size - 1].second });
    }
    std::sort(spans.begin(), spans.end(), [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
    QList<TextSpan> joined;
    for (const TextSpan& span : spans) {
        // Sorted by start, so comparing with the last span suffices: {0,2} and {2,3} give {0,3},
        // while max keeps {0,5} over {1,2}.
        if (!joined.isEmpty() && span.start <= joined.last().end)
            joined.last().end = std::max(joined.last().end, span.end);
        else
            joined.append(span);
    }
    return joined;
}
