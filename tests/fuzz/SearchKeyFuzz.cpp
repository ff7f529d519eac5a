// Search keys of arbitrary text: UTF-8 with invalid sequences, or raw UTF-16 with lone
// surrogates, chosen by the first byte.

#include "search/Jamo.h"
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
    if (key.initials().size() > key.full().size())
        std::abort();
    if (key.full().contains("  ") || key.initials().contains("  "))
        std::abort();

    // Compacting keeps exactly the runs of consonant keys, in order, one space apart.
    QByteArray runs;
    bool inRun = false;
    for (const char b : key.initials()) {
        const bool kept = Jamo::isConsonant(quint8(b));
        if (kept && !inRun && !runs.isEmpty())
            runs.append(' ');
        if (kept)
            runs.append(b);
        inRun = kept;
    }
    SearchKey compact = key;
    compact.compactInitials();
    if (compact.initials() != runs || compact.full() != key.full())
        std::abort();
    return 0;
}
