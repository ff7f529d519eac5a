#include "panel/ClipListModel.h"

#include "brand/Appearance.h"
#include "panel/PanelImageProviders.h"
#include "panel/RelativeDate.h"
#include "search/MatchedSpans.h"

#include <algorithm>

namespace {

constexpr qsizetype toolTipLength = 1500;
constexpr qsizetype farMatch = 44;
constexpr qsizetype matchContext = 14;

int shownRows(qsizetype count, int limit)
{
    return int(std::min<qsizetype>(count, std::max(limit, 0)));
}

} // namespace

ClipListModel::ClipListModel(std::function<double()> now, QObject* parent)
    : QAbstractListModel(parent), m_now(std::move(now))
{
    // The matches are drawn in the scheme's accent colour.
    connect(&Appearance::shared(), &Appearance::changed, this, [this] {
        if (const int rows = visibleRows(); rows > 0 && m_match)
            emit dataChanged(index(0), index(rows - 1), { int(Role::matchedPreview) });
    });
}

int ClipListModel::visibleRows() const
{
    return shownRows(count(), m_limit);
}

void ClipListModel::setItems(ClipRows items, int limit)
{
    // Rows that exist before and after are changed in place rather than the model reset: a
    // view then keeps its row items and only rebinds them, which is most of a keystroke's cost
    // when every row would otherwise be destroyed and built again.
    const int oldCount = count();
    const int before = visibleRows();
    const int after = shownRows(items.size(), limit);

    if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_items = std::move(items);
        m_limit = limit;
        endRemoveRows();
    } else if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_items = std::move(items);
        m_limit = limit;
        endInsertRows();
    } else {
        m_items = std::move(items);
        m_limit = limit;
    }
    m_previewOf = nullptr; // the rows may now lie where others lay
    const int kept = std::min(before, after);
    if (kept > 0)
        emit dataChanged(index(0), index(kept - 1));
    if (oldCount != count())
        emit countChanged();
}

void ClipListModel::keepShownRows()
{
    const int oldCount = count();
    // The shown rows stay the same entries, so a view keeps them as they are.
    m_items = m_items.leading(visibleRows());
    m_previewOf = nullptr;
    if (oldCount != count())
        emit countChanged();
}

void ClipListModel::setLimit(int limit)
{
    if (limit == m_limit)
        return;
    const int before = visibleRows();
    const int after = shownRows(count(), limit);
    if (after > before) {
        beginInsertRows(QModelIndex(), before, after - 1);
        m_limit = limit;
        endInsertRows();
    } else if (after < before) {
        beginRemoveRows(QModelIndex(), after, before - 1);
        m_limit = limit;
        endRemoveRows();
    } else {
        m_limit = limit;
    }
}

void ClipListModel::refreshAges()
{
    const int rows = visibleRows();
    if (rows > 0)
        emit dataChanged(index(0), index(rows - 1), { int(Role::detail) });
}

int ClipListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : visibleRows();
}

QString ClipListModel::symbolFor(const ClipItem& item)
{
    switch (item.kind) {
    case ClipItem::Kind::text:
        return item.hasRTF ? QStringLiteral("doc.richtext") : QStringLiteral("text.alignleft");
    case ClipItem::Kind::image:
        return QStringLiteral("photo");
    case ClipItem::Kind::files:
        return QStringLiteral("doc.on.doc");
    }
    return {};
}

QString ClipListModel::detailFor(const ClipItem& item, double now)
{
    QStringList parts;
    // The preview of an image with recognised text shows that text, so the detail line says
    // what the entry is.
    if (item.kind == ClipItem::Kind::image && item.plainText())
        parts << item.text;
    if (item.sourceApp)
        parts << *item.sourceApp;
    parts << RelativeDate::format(item.date, now);
    return parts.join(QStringLiteral(" · "));
}

QString ClipListModel::toolTipFor(const ClipItem& item)
{
    return item.plainText().value_or(item.text).left(toolTipLength);
}

QString ClipListModel::matchedPreviewFor(const QString& preview, const SearchQuery& query, const QColor& color)
{
    const QString text = preview.normalized(QString::NormalizationForm_C);
    const QList<TextSpan> spans = matchedSpans(text, query);
    if (spans.isEmpty())
        return {};
    // Two lines of a row hold about this many characters of Korean (more of Latin text): a
    // match that ends later is brought forward, with a few characters before it for context.
    qsizetype start = 0;
    if (spans.first().end > farMatch) {
        start = std::max<qsizetype>(0, spans.first().start - matchContext);
        // From the start of a word where one begins in that stretch.
        const qsizetype space = text.indexOf(u' ', start);
        if (space >= 0 && space + 1 < spans.first().start)
            start = space + 1;
        if (start > 0 && text.at(start).isLowSurrogate())
            ++start;
    }
    const auto escaped = [&](qsizetype from, qsizetype to) { return text.mid(from, to - from).toHtmlEscaped(); };
    const QString open = QStringLiteral("<font color=\"%1\"><b>").arg(color.name());
    QString out = start > 0 ? QStringLiteral("\u2026") : QString();
    qsizetype at = start;
    for (const TextSpan& span : spans) {
        if (span.end <= start)
            continue;
        const qsizetype from = std::max(span.start, start);
        out += escaped(at, from) + open + escaped(from, span.end) + QStringLiteral("</b></font>");
        at = span.end;
    }
    return out + escaped(at, text.size());
}

const QString& ClipListModel::previewOf(const ClipItem& item) const
{
    if (m_previewOf != &item) {
        m_preview = item.preview();
        m_previewOf = &item;
    }
    return m_preview;
}

QVariant ClipListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ClipItem& item = m_items.at(index.row());
    switch (Role(role)) {
    case Role::itemId:
        return item.id.toString(QUuid::WithoutBraces);
    case Role::kind:
        return ClipItem::rawValue(item.kind);
    case Role::preview:
        return previewOf(item);
    case Role::detail:
        return detailFor(item, m_now ? m_now() : 0.0);
    case Role::toolTip:
        return toolTipFor(item);
    case Role::hasPlainText:
        return item.plainText().has_value();
    case Role::pinned:
        return item.pinned;
    case Role::symbol:
        return symbolFor(item);
    case Role::matchedPreview:
        return m_match ? matchedPreviewFor(previewOf(item), *m_match, Appearance::shared().accent()) : QString();
    case Role::thumbnail:
        return item.kind == ClipItem::Kind::image && item.imageFile
            ? ThumbnailImageProvider::sourceFor(*item.imageFile)
            : QString();
    }
    return {};
}

QHash<int, QByteArray> ClipListModel::roleNames() const
{
    // clang-format off
    static const QHash<int, QByteArray> names {
        { int(Role::itemId), "itemId" },
        { int(Role::kind), "kind" },
        { int(Role::preview), "preview" },
        { int(Role::detail), "detail" },
        { int(Role::toolTip), "toolTip" },
        { int(Role::hasPlainText), "hasPlainText" },
        { int(Role::pinned), "pinned" },
        { int(Role::symbol), "symbol" },
        { int(Role::thumbnail), "thumbnail" },
        { int(Role::matchedPreview), "matchedPreview" },
    };
    // clang-format on
    return names;
}
