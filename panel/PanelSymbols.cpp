/*
 * Produces a symbol's picture in two ways. render looks through the theme names of the table and
 * tints the first icon that yields pixels; failing that it hands over to drawn, which paints the
 * symbol with drawOn on a scaled 16-unit grid. Both paths start from a transparent canvas made by
 * blank, so the result has the same size and pixel ratio whichever path was taken. The program's
 * mark skips the table and the theme altogether.
 */
#include "panel/PanelSymbols.h"

#include "brand/AppInfo.h"

#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace PanelSymbols {

namespace {

// Ties a view's symbol name to its theme icons, in order of preference. A name added to the table
// also needs a branch in drawOn, or its fallback picture comes out fully transparent instead of
// null.
struct Mapping {
    const char* symbol;
    QStringList themeNames;
};

// Symbolic icons first: they are single-coloured and so take the tint the views ask for.
const QList<Mapping>& mappings()
{
    // Built on the first call; the language makes that initialisation thread-safe, and the table
    // is constant afterwards, so the main thread and the image loader's thread can share it.
    static const QList<Mapping> table {
        { "magnifyingglass", { "system-search-symbolic", "edit-find-symbolic", "system-search" } },
        { "pause.circle.fill", { "media-playback-pause-symbolic", "media-playback-pause" } },
        { "clock", { "document-open-recent-symbolic", "preferences-system-time-symbolic" } },
        { "pin.fill", { "view-pin-symbolic", "pin-symbolic" } },
        { "text.alignleft", { "format-justify-left-symbolic", "format-justify-left" } },
        { "doc.richtext", { "x-office-document-symbolic", "text-x-generic-symbolic" } },
        { "doc.on.doc", { "edit-copy-symbolic", "edit-copy" } },
        { "photo", { "image-x-generic-symbolic", "image-x-generic" } },
    };
    return table;
}

QImage tinted(QImage image, const QColor& color)
{
    QPainter painter(&image);
    // SourceIn keeps the alpha of what is already there and replaces its colour, so even a
    // many-coloured icon ends up as a silhouette in the one colour.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QImage blank(int size, qreal dpr)
{
    // The canvas is measured in real pixels: size 16 at ratio 1.5 gives 24. The lower bound of 1
    // keeps a tiny ratio from producing a null image.
    const int pixels = std::max(1, int(std::lround(size * dpr)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // From here on painters on this image work in device-independent units, so callers place
    // things by size and not by pixels.
    image.setDevicePixelRatio(dpr);
    return image;
}

// The icon themes ship these designs on a 16 × 16 grid; the drawings below use the same grid.
void drawOn(QPainter& p, const QString& symbol, const QColor& color)
{
    // The width is in grid units and grows with the painter's scale: at size 32 the line is 3
    // units wide.
    QPen pen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);

    if (symbol == u"magnifyingglass") {
        p.drawEllipse(QPointF(6.5, 6.5), 4.5, 4.5);
        p.drawLine(QPointF(10, 10), QPointF(14, 14));
    } else if (symbol == u"pause.circle.fill") {
        QPainterPath circle;
        circle.addEllipse(QPointF(8, 8), 7, 7);
        QPainterPath bars;
        bars.addRoundedRect(QRectF(5, 4.5, 2, 7), 0.6, 0.6);
        bars.addRoundedRect(QRectF(9, 4.5, 2, 7), 0.6, 0.6);
        // The bars are holes in the disc, not a second colour, so whatever lies behind the picture
        // shows through them.
        p.fillPath(circle.subtracted(bars), color);
    } else if (symbol == u"clock") {
        p.drawEllipse(QPointF(8, 8), 6.5, 6.5);
        p.drawLine(QPointF(8, 8), QPointF(8, 4));
        p.drawLine(QPointF(8, 8), QPointF(11, 9.5));
    } else if (symbol == u"pin.fill") {
        QPainterPath head;
        head.moveTo(5, 1.5);
        head.lineTo(11, 1.5);
        head.lineTo(10, 6);
        head.lineTo(12.5, 9.5);
        head.lineTo(3.5, 9.5);
        head.lineTo(6, 6);
        head.closeSubpath();
        p.fillPath(head, color);
        p.drawLine(QPointF(8, 9.5), QPointF(8, 14.5));
    } else if (symbol == u"text.alignleft") {
        p.drawLine(QPointF(2, 3.5), QPointF(14, 3.5));
        p.drawLine(QPointF(2, 6.5), QPointF(10, 6.5));
        p.drawLine(QPointF(2, 9.5), QPointF(14, 9.5));
        p.drawLine(QPointF(2, 12.5), QPointF(9, 12.5));
    } else if (symbol == u"doc.richtext" || symbol == u"doc.on.doc") {
        const bool two = symbol == u"doc.on.doc";
        const QRectF page = two ? QRectF(5, 4, 8.5, 10.5) : QRectF(3, 1.5, 10, 13);
        if (two) {
            p.drawRoundedRect(QRectF(2.5, 1.5, 8.5, 10.5), 1.5, 1.5);
            // The front page hides the back one where they overlap.
            p.save();
            // Clear makes the covered pixels transparent whatever the brush colour; the brush is
            // set just so that the shape gets filled. The area is 1 unit larger than the page on
            // each side, while the page's outline reaches 0.75 outwards, which leaves a thin gap
            // between the two pages.
            p.setCompositionMode(QPainter::CompositionMode_Clear);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.drawRoundedRect(page.adjusted(-1, -1, 1, 1), 2, 2);
            // Brings back the coloured pen and the normal composition mode, without which the
            // front page would erase instead of draw.
            p.restore();
        }
        p.drawRoundedRect(page, 1.5, 1.5);
        p.setBrush(Qt::NoBrush);
        if (!two) {
            p.drawLine(QPointF(5.5, 5.5), QPointF(10.5, 5.5));
            p.drawLine(QPointF(5.5, 8.5), QPointF(10.5, 8.5));
            p.drawLine(QPointF(5.5, 11.5), QPointF(8.5, 11.5));
        }
    } else if (symbol == u"photo") {
        p.drawRoundedRect(QRectF(1.5, 2.5, 13, 11), 2, 2);
        QPainterPath hills;
        hills.moveTo(2.5, 12.5);
        hills.lineTo(6.5, 7.5);
        hills.lineTo(9.5, 10.5);
        hills.lineTo(11, 9);
        hills.lineTo(13.5, 12.5);
        hills.closeSubpath();
        p.fillPath(hills, color);
        // Without a pen the dot keeps its radius of 1.3; an outline would thicken it.
        p.setPen(Qt::NoPen);
        p.setBrush(color);
        p.drawEllipse(QPointF(11, 5.5), 1.3, 1.3);
    }
}

bool isKnown(const QString& symbol)
{
    // The mark has no row in the table, so it has to be accepted separately.
    if (symbol == u"mark")
        return true;
    for (const Mapping& m : mappings()) {
        if (symbol == QLatin1String(m.symbol))
            return true;
    }
    return false;
}

} // namespace

QStringList themeNames(const QString& symbol)
{
    for (const Mapping& m : mappings()) {
        if (symbol == QLatin1String(m.symbol))
            return m.themeNames;
    }
    return {};
}

QImage drawn(const QString& symbol, int size, const QColor& color, qreal dpr)
{
    if (!isKnown(symbol) || size <= 0)
        return {};
    if (symbol == u"mark")
        return AppInfo::mark(size, color, dpr);
    QImage image = blank(size, dpr);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Maps the 16-unit grid to the wanted size, on top of the image's pixel ratio: size 24 gives a
    // factor of 1.5, and at ratio 2 one grid unit covers 3 pixels.
    painter.scale(size / 16.0, size / 16.0);
    drawOn(painter, symbol, color);
    return image;
}

QImage render(const QString& symbol, int size, const QColor& color, qreal dpr)
{
    if (!isKnown(symbol) || size <= 0)
        return {};
    if (symbol == u"mark")
        return drawn(symbol, size, color, dpr);

    for (const QString& name : themeNames(symbol)) {
        const QIcon icon = QIcon::fromTheme(name);
        if (icon.isNull())
            continue;
        // The theme may return a smaller pixmap than the one asked for, which is why it is centred
        // on a full-size canvas below.
        const QPixmap pixmap = icon.pixmap(QSize(size, size), dpr);
        if (pixmap.isNull())
            continue;
        QImage image = blank(size, dpr);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        QImage source = pixmap.toImage();
        // Gives the source the canvas's ratio, so its pixels are copied one to one. A 24-pixel
        // icon for size 16 at ratio 2 measures 12 units and is placed at offset 2.
        source.setDevicePixelRatio(dpr);
        const QSizeF drawn = source.deviceIndependentSize();
        painter.drawImage(QPointF((size - drawn.width()) / 2, (size - drawn.height()) / 2), source);
        // Painting on the canvas is finished before it is passed to tinted, which opens a painter
        // of its own.
        painter.end();
        return tinted(image, color);
    }
    // Reached when no theme name gave a usable pixmap.
    return drawn(symbol, size, color, dpr);
}

} // namespace PanelSymbols
