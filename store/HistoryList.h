#pragma once

#include "store/ClipItem.h"
#include "store/SearchIndex.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QUuid>

#include <optional>

// The entries of the history, newest first, and the indexes over them: the search keys
// (SearchIndex) and the texts by their NFC form for the duplicate look-up. Every change of the
// list is made here, so the indexes change in the same call and none can be forgotten; anyone
// else (the keeper, the recorder, the views) only reads the list. It never writes the database
// and never emits: the store does both around each change.
//
// Not copyable: the search index and the keeper hold references to the list. Main thread only.
class HistoryList {
public:
    HistoryList();
    HistoryList(const HistoryList&) = delete;
    HistoryList& operator=(const HistoryList&) = delete;

    const QList<ClipItem>& items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    const ClipItem& at(qsizetype index) const { return m_items.at(index); }
    std::optional<qsizetype> indexOf(const QUuid& id) const;
    SearchIndex& searchIndex() { return m_searchIndex; }

    // Replaces the whole list (the history as read at start).
    void assign(QList<ClipItem> items);
    // Adds what the import of the older history brought and puts the list in date order; on equal
    // dates an entry that was already there stays before an imported one.
    void merge(const QList<ClipItem>& imported);

    // Where an entry that is the same copy as `item` stands: canonically equal text, the same
    // image hash, the same file list.
    std::optional<qsizetype> findCopy(const ClipItem& item);
    // Where the image entry with this hash stands, or with orHash where one is given (the hash an
    // entry recorded under another way of hashing still holds).
    std::optional<qsizetype> findImage(const QString& hash, const QString& orHash = {}) const;
    // Puts `item` at the top unless the same copy is there already; returns where that copy
    // stands, or none when `item` was added.
    std::optional<qsizetype> prependUnlessPresent(const ClipItem& item);

    // The entry at index goes to the top with the date of its use, and the application it came
    // from again when one is known.
    void moveToTop(qsizetype index, double date, const std::optional<QString>& source);
    void setPinned(qsizetype index, bool pinned);
    void setHasRTF(qsizetype index);
    void setImageHash(qsizetype index, const QString& hash);
    void setImageText(qsizetype index, const QString& text);
    // Removes the entries whose ids are in the set; false when none was there.
    bool remove(const QSet<QUuid>& ids);

private:
    // A hit is only a hint: the index is built on first use and confirmed by comparing the texts,
    // so that a capture finds a canonically equal entry without normalising the whole history.
    static size_t textHash(const QString& text);
    std::optional<qsizetype> findText(const QString& text, const QString& normalized, size_t hash);
    void ensureTextIndex();
    void indexText(const ClipItem& item);
    void unindexText(const ClipItem& item);

    QList<ClipItem> m_items;
    SearchIndex m_searchIndex { m_items };
    QMultiHash<size_t, QUuid> m_textIndex;
    bool m_textIndexReady { false };
};
