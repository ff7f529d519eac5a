#pragma once

#include "panel/ClipRows.h"
#include "search/SearchQuery.h"
#include "store/ClipItem.h"

#include <QColor>

#include <QAbstractListModel>
#include <QList>
#include <QtQml/qqmlregistration.h>

#include <functional>

// The rows of one result column of the panel: the first `limit` entries of the column's list,
// so a view never builds more rows than the panel renders. It only presents what the
// controller gives it; its rows keep the history list they were found in, so it never refers
// into a history list that has moved on. Main thread only.
class ClipListModel final : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The panel's columns come from the controller.")
    // Every entry of the column, also those past the limit.
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum class Role {
        itemId = Qt::UserRole + 1,
        kind,
        preview,
        detail,
        toolTip,
        hasPlainText,
        pinned,
        symbol,
        thumbnail,
        matchedPreview,
    };

    // now() gives the current time for the ages in the detail line.
    explicit ClipListModel(std::function<double()> now, QObject* parent = nullptr);

    const ClipRows& items() const { return m_items; }
    int count() const { return int(m_items.size()); }
    int limit() const { return m_limit; }

    void setItems(ClipRows items, int limit);
    // The query the rows were found by, whose matches the previews show; none without one. Takes
    // effect with the next setItems().
    void setMatch(std::optional<SearchQuery> query) { m_match = std::move(query); }
    // Lets go of the history list the rows were found in, keeping only the rows a view shows.
    void keepShownRows();
    void setLimit(int limit);
    // The ages in the detail lines are worded afresh (the views rebind the rows they show).
    void refreshAges();

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The texts and pictures a row shows, so they can be checked without a view.
    static QString symbolFor(const ClipItem& item);
    static QString detailFor(const ClipItem& item, double now);
    static QString toolTipFor(const ClipItem& item);
    // The preview as styled text with the query's matches in the colour and in bold, begun a
    // little before a match that lies too far in for the two lines a row shows (with "…");
    // empty when the query matches nothing in the preview.
    static QString matchedPreviewFor(const QString& preview, const SearchQuery& query, const QColor& color);

signals:
    void countChanged();

private:
    int visibleRows() const;

    std::function<double()> m_now;
    ClipRows m_items;
    int m_limit { 0 };
    std::optional<SearchQuery> m_match;
    // The preview last worded, for the entry at that address: a row asks for it twice (as it
    // reads and with the match marked) one right after the other.
    const QString& previewOf(const ClipItem& item) const;
    mutable const ClipItem* m_previewOf { nullptr };
    mutable QString m_preview;
};
