/*
 * Paints a square icon in layers: a transparent canvas, a light rounded tile, then the tinted mark
 * centred on it. Measures derive from the requested size, so proportions hold across sizes.
 */
#include "settings/AppIcon.h"

#include "system/AppInfo.h"

#include <QPainter>
#include <QPainterPath>

QImage appIcon(int size)
{
    if (size <= 0)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal inset = size * 0.04;
    const QRectF tile(inset, inset, size - 2 * inset, size - 2 * inset);
    const qreal radius = size * 0.22;
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, QColor(0xfd, 0xfd, 0xfe));
    fill.setColorAt(1, QColor(0xe6, 0xe8, 0xee));
    // Below 64 pixels the outline stays one pixel wide instead of thinning out.
    painter.setPen(QPen(QColor(0, 0, 0, 40), qMax(1.0, size / 64.0)));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, radius, radius);

    // The mark, tinted a dark slate, filling most of the tile.
    const int markSide = qRound(size * 0.78);
    const QImage mark = AppInfo::mark(markSide, QColor(0x2c, 0x3e, 0x50));
    // Real division keeps an odd margin centred: size 32 gives a mark of 25 and an offset of 3.5.
    painter.drawImage(QPointF((size - markSide) / 2.0, (size - markSide) / 2.0), mark);
    return image;
}
