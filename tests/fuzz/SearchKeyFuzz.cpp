// Search keys of arbitrary text: UTF-8 with invalid sequences, or raw UTF-16 with lone
// surrogates, chosen by the first byte.

#include "search/SearchKey.h"

#include <cstdint>
#include <cstdlib>

static QString textFrom(const uint8_t* data, size_t size)
{
    if (size == 0)
        return {};
    const char* bytes = reinterpret_cast<const char*>(data + 1);
    const qsizetype rest = qsizetype(size - 1);
    if (data[0] & 1)
        return QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes), rest / 2);
    return QString::fromUtf8(bytes, rest);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const SearchKey key(textFrom(data, size));
    // A syllable never gives more initials than keys, and white space always collapses.
    if (key.initials.size() > key.full.size())
        std::abort();
    if (key.full.contains("  ") || key.initials.contains("  "))
        std::abort();
    return 0;
}
