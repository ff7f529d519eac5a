/*
 * Holds the history entries in memory, finds an existing entry equal to a new copy, and keeps two
 * helper indexes in step with the list. The search index follows positions, so each insertion,
 * move or removal is reported to it, while a wholesale change resets it. The text index maps a
 * hash of the normalised text to entry ids, is built on the first text look-up, and survives
 * reordering because it stores no positions. Index arguments must be valid, as they are not
 * checked here.
 */
#include "store/HistoryList.h"

#include <algorithm>

HistoryList::HistoryList() = default;

std::optional<qsizetype> HistoryList::indexOf(const QUuid& id) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (m_items[i].id == id)
            return i;
    return std::nullopt;
}

void HistoryList::assign(QList<ClipItem> items)
{
    m_items = std::move(items);
    m_searchIndex.reset();
    m_textIndex.clear();
    // The next text look-up rebuilds the index, so loading a history does not normalise its texts.
    m_textIndexReady = false;
}

void HistoryList::merge(const QList<ClipItem>& imported)
{
    if (imported.isEmpty())
        return;
    for (const ClipItem& item : imported) {
        m_items.append(item);
        indexText(item);
    }
    // Stable, so on equal dates existing entries stay ahead of imported ones: dates 30, 10 merged
    // with 20, 10 give 30, 20, 10 (existing), 10 (imported). Duplicates are not filtered out.
    std::stable_sort(m_items.begin(), m_items.end(),
                     [](const ClipItem& a, const ClipItem& b) { return a.date > b.date; });
    m_searchIndex.reset();
}

std::optional<qsizetype> HistoryList::findCopy(const ClipItem& item)
{
    switch (item.kind) {
    case ClipItem::Kind::text: {
        const QString normalized = item.text.normalized(QString::NormalizationForm_C);
        return findText(item.text, normalized, qHash(normalized));
    }
    case ClipItem::Kind::image:
        // An image without a hash matches nothing, so it counts as new.
        return item.imageHash ? findImage(*item.imageHash) : std::nullopt;
    case ClipItem::Kind::files:
        for (qsizetype i = 0; i < m_items.size(); ++i)
            if (m_items[i].kind == ClipItem::Kind::files
                && ClipItem::sameFileList(m_items[i].filePaths, item.filePaths))
                return i;
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<qsizetype> HistoryList::findImage(const QString& hash, const QString& orHash) const
{
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const ClipItem& existing = m_items[i];
        // An empty orHash means there is no second hash to accept.
        if (existing.kind == ClipItem::Kind::image && existing.imageHash
            && (*existing.imageHash == hash || (!orHash.isEmpty() && *existing.imageHash == orHash)))
            return i;
    }
    return std::nullopt;
}

std::optional<qsizetype> HistoryList::prependUnlessPresent(const ClipItem& item)
{
    // A copied text can be megabytes: it is normalised once, for the look-up and the index.
    std::optional<size_t> hash;
    if (item.kind == ClipItem::Kind::text) {
        const QString normalized = item.text.normalized(QString::NormalizationForm_C);
        hash = qHash(normalized);
        if (std::optional<qsizetype> match = findText(item.text, normalized, *hash))
            return match;
    } else if (std::optional<qsizetype> match = findCopy(item)) {
        return match;
    }
    m_items.prepend(item);
    m_searchIndex.inserted(0);
    // findText() has already made the index ready, before the entry joined the list, so this adds
    // its id exactly once.
    if (hash)
        m_textIndex.insert(*hash, item.id);
    return std::nullopt;
}

std::optional<qsizetype> HistoryList::findText(const QString& text, const QString& normalized, size_t hash)
{
    ensureTextIndex();
    const QList<QUuid> candidates = m_textIndex.values(hash);
    if (candidates.isEmpty())
        return std::nullopt;
    // A shared hash only makes an entry a candidate; the texts decide. Comparing them raw first
    // spares normalising in the common case, while "é" stored as one code point still matches "e"
    // plus a combining accent.
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const ClipItem& existing = m_items[i];
        if (existing.kind == ClipItem::Kind::text && candidates.contains(existing.id)
            && (existing.text == text || existing.text.normalized(QString::NormalizationForm_C) == normalized))
            return i;
    }
    return std::nullopt;
}

void HistoryList::moveToTop(qsizetype index, double date, const std::optional<QString>& source)
{
    // Moving index 3 to 0 shifts entries 0 to 2 down by one. Nothing is sorted here, so the list
    // stays newest first only if date is no older than the others.
    m_items.move(index, 0);
    m_searchIndex.moved(index, 0);
    ClipItem& moved = m_items.first();
    moved.date = date;
    // Without a new source, the earlier one is kept.
    if (source)
        moved.sourceApp = source;
}

void HistoryList::setPinned(qsizetype index, bool pinned)
{
    m_items[index].pinned = pinned;
}

void HistoryList::setHasRTF(qsizetype index)
{
    m_items[index].hasRTF = true;
}

void HistoryList::setImageHash(qsizetype index, const QString& hash)
{
    m_items[index].imageHash = hash;
}

void HistoryList::setImageText(qsizetype index, const QString& text)
{
    m_items[index].imageText = text;
    // The indexed key lacks the image's words; the next search builds it again with them.
    m_searchIndex.changed(index);
}

bool HistoryList::remove(const QSet<QUuid>& ids)
{
    const qsizetype before = m_items.size();
    m_searchIndex.removing(ids);
    m_items.removeIf([&](const ClipItem& item) {
        if (!ids.contains(item.id))
            return false;
        // The hash is computed again from the text, so this must happen while the entry still
        // exists.
        unindexText(item);
        return true;
    });
    return m_items.size() != before;
}

size_t HistoryList::textHash(const QString& text)
{
    return qHash(text.normalized(QString::NormalizationForm_C));
}

void HistoryList::ensureTextIndex()
{
    if (m_textIndexReady)
        return;
    m_textIndex.clear();
    // Set before the loop, because indexText() ignores entries until the index is marked ready.
    m_textIndexReady = true;
    for (const ClipItem& item : std::as_const(m_items))
        indexText(item);
}

void HistoryList::indexText(const ClipItem& item)
{
    if (item.kind == ClipItem::Kind::text && m_textIndexReady)
        m_textIndex.insert(textHash(item.text), item.id);
}

void HistoryList::unindexText(const ClipItem& item)
{
    if (item.kind == ClipItem::Kind::text && m_textIndexReady)
        m_textIndex.remove(textHash(item.text), item.id);
}
