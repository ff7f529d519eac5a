#pragma once

#include "store/ClipItem.h"

#include <QList>

#include <algorithm>
#include <iterator>

// The entries of one result column: the history list as it was at the search, shared with the
// store rather than copied, and the places of the column's entries in it. An entry costs the
// column one index instead of a copy of the whole entry, which over a history of 100,000
// entries is under a megabyte instead of more than twenty. The shared list never changes under
// the column: when the store's list moves on, the store's side is the one that is copied.
class ClipRows {
public:
    ClipRows() = default;
    ClipRows(QList<ClipItem> history, QList<qsizetype> places)
        : m_history(std::move(history)), m_places(std::move(places))
    {
    }

    qsizetype size() const { return m_places.size(); }
    bool isEmpty() const { return m_places.isEmpty(); }
    const ClipItem& at(qsizetype row) const { return m_history.at(m_places.at(row)); }
    const ClipItem& operator[](qsizetype row) const { return at(row); }
    const ClipItem& first() const { return at(0); }

    // The first `count` rows on their own: copies of those entries, without the history list.
    ClipRows leading(qsizetype count) const
    {
        count = std::clamp<qsizetype>(count, 0, size());
        QList<ClipItem> entries;
        QList<qsizetype> places;
        entries.reserve(count);
        places.reserve(count);
        for (qsizetype row = 0; row < count; ++row) {
            entries.append(at(row));
            places.append(row);
        }
        return ClipRows(std::move(entries), std::move(places));
    }

    class const_iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = ClipItem;
        using difference_type = qsizetype;
        using pointer = const ClipItem*;
        using reference = const ClipItem&;

        const_iterator() = default;
        const_iterator(const ClipRows* rows, qsizetype row) : m_rows(rows), m_row(row) { }

        reference operator*() const { return m_rows->at(m_row); }
        pointer operator->() const { return &m_rows->at(m_row); }
        const_iterator& operator++()
        {
            ++m_row;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator before = *this;
            ++m_row;
            return before;
        }
        bool operator==(const const_iterator& other) const { return m_row == other.m_row; }
        difference_type operator-(const const_iterator& other) const { return m_row - other.m_row; }

    private:
        const ClipRows* m_rows { nullptr };
        qsizetype m_row { 0 };
    };

    const_iterator begin() const { return const_iterator(this, 0); }
    const_iterator end() const { return const_iterator(this, size()); }

private:
    QList<ClipItem> m_history;
    QList<qsizetype> m_places;
};
