// Row previews of arbitrary text: never a line break, never more than 400 characters.

#include "store/ClipItem.h"

#include <QTextBoundaryFinder>

#include <cstdint>
#include <cstdlib>

// The finder starts at position 0, so each further boundary closes one grapheme. An 'e' followed
// by a combining accent counts once, though it is two UTF-16 units.
static qsizetype graphemes(const QString& text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    ClipItem item;
    item.kind = data[0] % 3 == 0 ? ClipItem::Kind::text : data[0] % 3 == 1 ? ClipItem::Kind::image : ClipItem::Kind::files;
    item.text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    // Byte 10, for example, gives an image (10 % 3 is 1) with bit 8 set. Cutting at half the
    // UTF-16 length may split a surrogate pair, so imageText can end in a lone surrogate.
    if (item.kind == ClipItem::Kind::image && (data[0] & 8))
        item.imageText = item.text.left(item.text.size() / 2);
    const QString preview = item.preview();
    for (QChar c : preview) {
        const char16_t u = c.unicode();
        if (u == 0x0A || u == 0x0B || u == 0x0C || u == 0x0D || u == 0x85 || u == 0x2028 || u == 0x2029)
            std::abort();
    }
    if (graphemes(preview) > 400)
        std::abort();
    return 0;
}
