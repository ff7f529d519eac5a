#include "store/ClipboardStore.h"

#include "store/TextRecognizer.h"

// Text recognition of image entries. An entry is pending while its imageText is none; the first
// reading that returns a string (the empty string included) is final and is never redone.

void ClipboardStore::readText(const ClipItem& item)
{
    // No file, or a stored name that is not a plain file name: nothing to read.
    const std::optional<QString> path = imagePath(item);
    if (!path)
        return;

    const QUuid id = item.id;
    // `this` is the context: the completion is dropped once the store is gone.
    TextRecognizer::read(m_platform, *path, this, [this, id](std::optional<QString> text) {
        // A failed reading keeps the entry pending, so the next start tries again.
        if (!text)
            return;
        // The list may have changed while the image was read: find the entry again.
        auto it = std::find_if(m_items.begin(), m_items.end(), [&](const ClipItem& entry) { return entry.id == id; });
        if (it == m_items.end())
            return;
        it->imageText = *text;
        // The indexed key lacks the image's words; the next search builds it again with them.
        m_searchIndex.changed(it - m_items.begin());
        const ClipItem updated = *it;
        emit itemsChanged();
        save(QStringLiteral("image text"), [&](HistoryDatabase& database) { database.update(updated); });
    });
}

void ClipboardStore::readPendingImages()
{
    QList<ClipItem> pending;
    for (const ClipItem& item : std::as_const(m_items))
        if (item.kind == ClipItem::Kind::image && !item.imageText)
            pending.append(item);
    for (const ClipItem& item : std::as_const(pending))
        readText(item);
}
