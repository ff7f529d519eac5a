#include "app/StatusIcon.h"

#include "brand/AppInfo.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace StatusIcon {

namespace {

QPixmap render(int side, bool paused, bool trusted, const QColor& tint)
{
    const QImage mark = AppInfo::mark(side, tint);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(paused ? 0.35 : 1.0);
    painter.drawImage(0, 0, mark);
    if (!trusted) {
        // The warning sign, drawn rather than typed: a glyph in a text font turns into a few
        // thin strokes at tray sizes. An orange triangle with the exclamation mark cut out,
        // ringed in the tray's background so it stands apart from the mark beneath.
        painter.setOpacity(1.0);
        const qreal s = side * 0.6;
        const QPointF origin(side - s, side - s);
        QPainterPath triangle;
        triangle.moveTo(origin + QPointF(s / 2, s * 0.05));
        triangle.lineTo(origin + QPointF(s * 0.98, s * 0.92));
        triangle.lineTo(origin + QPointF(s * 0.02, s * 0.92));
        triangle.closeSubpath();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.strokePath(triangle, QPen(Qt::transparent, qMax(1.0, side / 12.0), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.fillPath(triangle, QColor(0xff, 0x95, 0x00));
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        const qreal bar = qMax(1.0, s * 0.12);
        painter.fillRect(QRectF(origin.x() + (s - bar) / 2, origin.y() + s * 0.36, bar, s * 0.3), Qt::transparent);
        painter.fillRect(QRectF(origin.x() + (s - bar) / 2, origin.y() + s * 0.72, bar, bar), Qt::transparent);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    }
    painter.end();
    return QPixmap::fromImage(image);
}

} // namespace

QIcon icon(bool paused, bool trusted, const QColor& tint)
{
    QIcon icon;
    for (int side : { 16, 18, 22, 24, 32, 36, 48, 64 })
        icon.addPixmap(render(side, paused, trusted, tint));
    return icon;
}

QString toolTip(bool trusted)
{
    if (trusted)
        return AppInfo::name();
    return AppInfo::name() + QStringLiteral(" — 손쉬운 사용 권한이 꺼져 있습니다. 눌러서 메뉴에서 켜십시오.");
}

} // namespace StatusIcon
