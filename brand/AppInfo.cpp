#include "brand/AppInfo.h"

#include "brand/Brand.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QtMath>

#include <cmath>

namespace {

// The design canvas: 18 × 18 with the y axis pointing up.
constexpr qreal canvas = 18.0;
constexpr qreal lineWidth = 1.75;

// Appends the straight segment from the current point towards corner, then the arc of the given
// radius that is tangent both to that segment and to the line from corner to next. When the
// three points are in line (or a segment is empty) no arc exists and only the line is drawn.
void arcToPoint(QPainterPath& path, QPointF corner, QPointF next, qreal radius)
{
    const QPointF start = path.currentPosition();
    const QPointF toStart = start - corner;
    const QPointF toNext = next - corner;
    const qreal lengthStart = std::hypot(toStart.x(), toStart.y());
    const qreal lengthNext = std::hypot(toNext.x(), toNext.y());
    if (lengthStart <= 0 || lengthNext <= 0 || radius <= 0) {
        path.lineTo(corner);
        return;
    }
    const QPointF u1 = toStart / lengthStart;
    const QPointF u2 = toNext / lengthNext;
    const qreal cosine = std::clamp(u1.x() * u2.x() + u1.y() * u2.y(), -1.0, 1.0);
    const qreal angle = std::acos(cosine); // between the two lines, at the corner
    if (angle < 1e-9 || M_PI - angle < 1e-9) {
        path.lineTo(corner);
        return;
    }
    const qreal tangentDistance = radius / std::tan(angle / 2);
    const QPointF tangent1 = corner + u1 * tangentDistance;
    const QPointF tangent2 = corner + u2 * tangentDistance;
    QPointF bisector = u1 + u2;
    bisector /= std::hypot(bisector.x(), bisector.y());
    const QPointF centre = corner + bisector * (radius / std::sin(angle / 2));

    // QPainterPath measures angles counter-clockwise with y growing downwards in its own
    // coordinates, whatever transform is applied later.
    auto degreesOf = [&](QPointF p) {
        return qRadiansToDegrees(std::atan2(-(p.y() - centre.y()), p.x() - centre.x()));
    };
    const qreal startAngle = degreesOf(tangent1);
    qreal sweep = degreesOf(tangent2) - startAngle;
    while (sweep > 180)
        sweep -= 360;
    while (sweep < -180)
        sweep += 360;

    path.lineTo(tangent1);
    path.arcTo(QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius), startAngle, sweep);
}

// The board, open at the top where the clip sits, on the design canvas.
QPainterPath boardPath()
{
    QPainterPath board;
    board.moveTo(5.6, 14.7);
    arcToPoint(board, { 3.8, 14.7 }, { 3.8, 2.4 }, 1.8);
    arcToPoint(board, { 3.8, 2.4 }, { 14.2, 2.4 }, 2.9);
    arcToPoint(board, { 14.2, 2.4 }, { 14.2, 14.7 }, 2.9);
    arcToPoint(board, { 14.2, 14.7 }, { 3.8, 14.7 }, 1.8);
    return board;
}

const QRectF clipRect(7.25, 12.95, 3.5, 3.5);
const QLineF lineOnBoard(QPointF(7.6, 8.3), QPointF(10.4, 8.3));

// Flips the design's upward y axis onto Qt's downward one and scales the canvas to size.
QTransform canvasTransform(qreal size)
{
    return QTransform().translate(0, size).scale(size / canvas, -size / canvas);
}

void drawMark(QPainter& painter, qreal size)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setTransform(canvasTransform(size), true);

    QPen pen(Qt::black, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.strokePath(boardPath(), pen);

    // The clip.
    QPainterPath clip;
    clip.addEllipse(clipRect);
    painter.fillPath(clip, Qt::black);

    // The short line on the board.
    painter.setPen(pen);
    painter.drawLine(lineOnBoard);
}

} // namespace

namespace AppInfo {

QString nameFrom(const char* displayName)
{
    const QString value = displayName ? QString::fromUtf8(displayName) : QString();
    return value.isEmpty() ? QStringLiteral("소르벨") : value;
}

QString name()
{
    return nameFrom(brand::displayName);
}

QImage mark(qreal size, qreal devicePixelRatio)
{
    if (!(size > 0) || !(devicePixelRatio > 0))
        return {};
    const int side = qCeil(size * devicePixelRatio);
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    image.setDevicePixelRatio(devicePixelRatio);
    image.setText(QStringLiteral("Description"), name());
    QPainter painter(&image);
    drawMark(painter, size);
    painter.end();
    return image;
}

QImage mark(qreal size, const QColor& color, qreal devicePixelRatio)
{
    QImage image = mark(size, devicePixelRatio);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    return image;
}

QPainterPath markOutline(qreal size)
{
    QPainterPathStroker stroker;
    stroker.setWidth(lineWidth);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    QPainterPath line;
    line.moveTo(lineOnBoard.p1());
    line.lineTo(lineOnBoard.p2());
    QPainterPath outline = stroker.createStroke(boardPath());
    outline.addEllipse(clipRect);
    outline.addPath(stroker.createStroke(line));
    outline.setFillRule(Qt::WindingFill);
    return canvasTransform(size).map(outline);
}

QIcon markIcon()
{
    QIcon icon;
    for (int size : { 16, 18, 22, 24, 32, 36, 48, 64 })
        icon.addPixmap(QPixmap::fromImage(mark(size)));
    icon.setIsMask(true);
    return icon;
}

} // namespace AppInfo
