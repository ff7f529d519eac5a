/*
 * Draws one icon design twice, as SVG text and as a raster image. Both functions multiply the same
 * shares by their side length and use the same three colours, so a change to a constant moves
 * both. They differ in the mark: the SVG writes out its outline as path data, while the raster
 * paints a tinted image of it. Neither keeps state between calls.
 */
#include "brand/AppIcon.h"

#include "brand/AppInfo.h"

#include <QPainter>
#include <QPainterPath>

namespace {

// Shares of the icon's side, and the colours, that the pixel and the vector icon both use.
constexpr qreal insetShare = 0.04;
constexpr qreal radiusShare = 0.22;
constexpr qreal markShare = 0.78;
const QColor tileTop(0xfd, 0xfd, 0xfe);
const QColor tileBottom(0xe6, 0xe8, 0xee);
const QColor markColor(0x2c, 0x3e, 0x50);

// Fixed notation with three decimals and a point whatever the locale, as SVG needs: 28.16 becomes
// "28.160".
QByteArray number(qreal value)
{
    return QByteArray::number(value, 'f', 3);
}

// A QPainterPath as SVG path data; curves are the cubic Béziers QPainterPath keeps.
QByteArray pathData(const QPainterPath& path)
{
    QByteArray data;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        const QByteArray point = number(e.x) + ' ' + number(e.y);
        switch (e.type) {
        case QPainterPath::MoveToElement:
            data += 'M' + point;
            break;
        case QPainterPath::LineToElement:
            data += 'L' + point;
            break;
        // A cubic arrives as three elements: this one holds the first control point, and the two
        // data elements after it add the second control point and the end point, giving "C x y x y
        // x y".
        case QPainterPath::CurveToElement:
            data += 'C' + point;
            break;
        case QPainterPath::CurveToDataElement:
            data += ' ' + point;
            break;
        }
    }
    return data;
}

} // namespace

QByteArray appIconSvg()
{
    constexpr qreal size = 256;
    const qreal inset = size * insetShare;
    const qreal markSide = size * markShare;
    // Centres the mark: 256 * 0.78 = 199.68, which leaves 28.16 on each side.
    const qreal markOffset = (size - markSide) / 2;
    const QPainterPath mark = AppInfo::markOutline(markSide).translated(markOffset, markOffset);
    QByteArray svg;
    svg += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    svg += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n";
    svg += "  <defs><linearGradient id=\"tile\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">"
           "<stop offset=\"0\" stop-color=\""
        + tileTop.name().toLatin1()
        + "\"/>"
          "<stop offset=\"1\" stop-color=\""
        + tileBottom.name().toLatin1() + "\"/></linearGradient></defs>\n";
    svg += "  <rect x=\"" + number(inset) + "\" y=\"" + number(inset) + "\" width=\"" + number(size - 2 * inset)
        + "\" height=\"" + number(size - 2 * inset) + "\" rx=\"" + number(size * radiusShare)
        + "\" fill=\"url(#tile)\" stroke=\"#000000\" stroke-opacity=\"" + number(40 / 255.0) + "\" stroke-width=\""
        + number(size / 64) + "\"/>\n";
    // The nonzero rule matches the outline's winding fill; with even-odd, overlapping strokes
    // would cut holes in the mark.
    svg += "  <path fill=\"" + markColor.name().toLatin1() + "\" fill-rule=\"nonzero\" d=\"" + pathData(mark)
        + "\"/>\n";
    svg += "</svg>\n";
    return svg;
}

QImage appIcon(int size)
{
    if (size <= 0)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, and the corners outside the tile are never painted.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);

    const qreal inset = size * insetShare;
    const QRectF tile(inset, inset, size - 2 * inset, size - 2 * inset);
    const qreal radius = size * radiusShare;
    QLinearGradient fill(tile.topLeft(), tile.bottomLeft());
    fill.setColorAt(0, tileTop);
    fill.setColorAt(1, tileBottom);
    // Below 64 pixels the proportional border would be thinner than one pixel, so it stays at 1:
    // size 32 would give 0.5.
    painter.setPen(QPen(QColor(0, 0, 0, 40), qMax(1.0, size / 64.0)));
    painter.setBrush(fill);
    painter.drawRoundedRect(tile, radius, radius);

    // The mark, tinted a dark slate, filling most of the tile.
    const int markSide = qRound(size * markShare);
    // Whole pixels here, unlike the SVG: size 48 gives 37.44, rounded to 37, drawn at offset 5.5.
    const QImage mark = AppInfo::mark(markSide, markColor);
    painter.drawImage(QPointF((size - markSide) / 2.0, (size - markSide) / 2.0), mark);
    return image;
}
