#include "store/SearchIndex.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>

#include <memory>
#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace {

// The key as the index holds it, for every entry of the history for the whole run.
SearchKey indexedKey(const ClipItem& item)
{
    SearchKey key = item.searchKey();
    key.compactInitials();
    return key;
}

// Loading the history and building its keys leave freed blocks all through the heap and the
// worker's arena (decoding buffers, keys sized for the worst case); the allocator keeps them
// mapped unless asked, and the program then idles for days with them resident.
void releaseFreeMemory()
{
#ifdef __GLIBC__
    malloc_trim(0);
#endif
}

} // namespace

SearchIndex::SearchIndex(const QList<ClipItem>& items)
    : m_items(items)
{
    reset();
}

HistorySearchResult SearchIndex::search(const QString& query)
{
    // Every change of the list is told in the same call that makes it; a list of another length
    // means a change was missed, and stale keys would find the wrong entries.
    Q_ASSERT(m_slots.size() == m_items.size());
    if (m_slots.size() != m_items.size())
        reset();
    // The pass may run on several threads, each building the keys of its own slots: the slots
    // are reached through the array itself, never through the list's detaching accessors.
    Slot* const keySlots = m_slots.data();
    const ClipItem* const items = m_items.constData();
    return searchHistoryWith(m_items.size(), query, [keySlots, items](qsizetype i) -> const SearchKey& {
        Slot& slot = keySlots[i];
        if (!slot.built) [[unlikely]] {
            slot.key = indexedKey(items[i]);
            slot.built = true;
        }
        return slot.key;
    });
}

const SearchKey& SearchIndex::key(qsizetype i)
{
    Slot& slot = m_slots[i];
    if (!slot.built) {
        slot.key = indexedKey(m_items.at(i));
        slot.built = true;
    }
    return slot.key;
}

qsizetype SearchIndex::builtCount() const
{
    return std::count_if(m_slots.cbegin(), m_slots.cend(), [](const Slot& slot) { return slot.built; });
}

void SearchIndex::reset()
{
    m_slots.clear();
    m_slots.resize(m_items.size());
}

void SearchIndex::inserted(qsizetype index)
{
    if (index == 0)
        m_slots.prepend(Slot {}); // a new copy: the list's usual change, kept cheap
    else
        m_slots.insert(index, Slot {});
}

void SearchIndex::moved(qsizetype from, qsizetype to)
{
    m_slots.move(from, to);
}

void SearchIndex::changed(qsizetype index)
{
    m_slots[index] = Slot {};
}

void SearchIndex::removing(const QSet<QUuid>& ids)
{
    qsizetype kept = 0;
    for (qsizetype i = 0; i < m_slots.size(); ++i) {
        if (ids.contains(m_items.at(i).id))
            continue;
        if (kept != i)
            m_slots[kept] = std::move(m_slots[i]);
        ++kept;
    }
    m_slots.resize(kept);
}

void SearchIndex::prepare(QObject* context)
{
    const QList<ClipItem> snapshot = m_items;
    QPointer<QObject> guard(context);
    QThreadPool::globalInstance()->start([this, snapshot, guard] {
        auto keys = std::make_shared<QList<SearchKey>>();
        keys->reserve(snapshot.size());
        for (const ClipItem& item : snapshot)
            keys->append(indexedKey(item));
        // Handed back through the application object, which outlives every owner; the owner
        // itself is only looked at on the main thread.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, snapshot, keys, guard] {
                if (!guard)
                    return;
                adopt(snapshot, *keys);
                // Queued once more, so it runs after this call has let go of the snapshot and
                // of the worker's list of keys.
                QMetaObject::invokeMethod(QCoreApplication::instance(), releaseFreeMemory, Qt::QueuedConnection);
            },
            Qt::QueuedConnection);
    });
}

void SearchIndex::adopt(const QList<ClipItem>& snapshot, const QList<SearchKey>& keys)
{
    // The list may have changed while the keys were built: each goes to where its entry is now,
    // and only while the entry's text is the one it was built from.
    QHash<QUuid, qsizetype> places;
    places.reserve(m_items.size());
    for (qsizetype i = m_items.size() - 1; i >= 0; --i)
        places.insert(m_items.at(i).id, i);
    for (qsizetype i = 0; i < snapshot.size(); ++i) {
        const ClipItem& item = snapshot.at(i);
        const auto place = places.constFind(item.id);
        if (place == places.constEnd())
            continue;
        Slot& slot = m_slots[*place];
        if (slot.built || m_items.at(*place).imageText != item.imageText)
            continue;
        slot.key = keys.at(i);
        slot.built = true;
    }
}
