// Query parsing, the other-layout reading and matching of arbitrary text.

#include "search/SearchKey.h"
#include "search/SearchQuery.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<SearchQuery> query = SearchQuery::parse(text);
    const std::optional<SearchQuery> other = SearchQuery::otherLayout(text);
    if (!query) {
        if (other)
            std::abort(); // no terms, so no other reading either
        return 0;
    }
    if (query->terms.isEmpty())
        std::abort();
    if (other && other->terms.size() != query->terms.size())
        std::abort();
    // A text always finds itself: each piece's key lies inside the key of the whole text.
    if (!query->matches(SearchKey(text)))
        std::abort();
    return 0;
}
