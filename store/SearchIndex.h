#pragma once

#include "search/HistorySearch.h"
#include "search/SearchKey.h"
#include "store/ClipItem.h"

#include <QList>
#include <QString>

class QObject;

// The search keys of the whole history in history order: slot i holds the key of entry i of the
// store's list, so a keystroke's search walks one array instead of looking every entry up. It is
// the one key cache of the program: the store keeps it in step with its list, in the same call
// that changes the list, and the panel searches it.
//
// A key is built the first time a search needs it, or before that by the background pass that
// the store starts after launch (prepare()). Keys are kept compacted (SearchKey::compactInitials),
// as there is one for every entry for the whole run.
//
// Thread safety: main thread only; a search spreads its pass over the search threads and returns
// when they are done. The background pass builds keys on the global pool from a
// copy of the entries and hands them back to the main thread, where only the slots whose entry is
// still there, with the same text, take them.
class SearchIndex {
public:
    // Indexes `items`, the store's list, which outlives the index; all slots start unbuilt.
    explicit SearchIndex(const QList<ClipItem>& items);

    // The search of the history for a query: the places of the matching entries in the list.
    HistorySearchResult search(const QString& query);
    // The key of entry i, built now if it was not yet.
    const SearchKey& key(qsizetype i);
    bool isBuilt(qsizetype i) const { return m_slots.at(i).built; }
    qsizetype builtCount() const;

    // Starts the background pass over the entries as they are now. `context` is the owner of the
    // index: the keys are dropped if it is gone by the time they are ready.
    void prepare(QObject* context);

    // Keeping in step; each is called right after the list changed in the way it says.
    void reset();                             // replaced or reordered as a whole: every key goes
    void inserted(qsizetype index);           // a new entry at index
    void moved(qsizetype from, qsizetype to); // as QList::move
    void changed(qsizetype index);            // its searchable text changed (the image's text)
    // Called right before the entries whose ids are in the set leave the list, in one go.
    void removing(const QSet<QUuid>& ids);

private:
    struct Slot {
        SearchKey key;
        bool built { false };
    };

    // Takes the keys of the background pass: snapshot[i] had keys[i] built from it.
    void adopt(const QList<ClipItem>& snapshot, const QList<SearchKey>& keys);

    const QList<ClipItem>& m_items;
    QList<Slot> m_slots;
};
