/*
 * Computes where the panel goes, how large it may be, which outline it is cut to and which border
 * a drag takes hold of. Everything is worked out from the arguments and fixed constants: no
 * function keeps state or touches a window, so callers must apply the results themselves. Sums on
 * far edges use the first pixel outside, so widths and margins subtract without a correction of
 * one. A size from fitToScreen leaves originNearPointer room for both margins, provided the area
 * is larger than its margins.
 */
#include "panel/PanelGeometry.h"

#include <algorithm>
#include <cmath>

namespace PanelGeometry {

namespace {

// QRect::right() and bottom() are the last pixel inside; the rules need the first one outside.
int maxX(const QRect& r) { return r.x() + r.width(); }
int maxY(const QRect& r) { return r.y() + r.height(); }

} // namespace

// The whole frame is tested, so a pointer over a dock still finds its screen. The first match wins
// where frames overlap; the fallback, which may be empty, serves a pointer in no frame.
std::optional<Screen> screenAt(QPoint pointer, const QList<Screen>& screens,
                               const std::optional<Screen>& fallback)
{
    for (const Screen& screen : screens) {
        if (screen.frame.contains(pointer))
            return screen;
    }
    return fallback;
}

QPoint originNearPointer(QPoint pointer, QSize size, const QRect& v)
{
    int x = pointer.x() - pointerOffset;
    int y = pointer.y() - pointerOffset;

    // Here the right edge is applied last and wins: a panel wider than the room sticks out on the
    // left.
    x = std::max(x, v.x() + screenMargin);
    x = std::min(x, maxX(v) - size.width() - screenMargin);

    // The bottom edge is kept inside first, the top edge last, so that the top edge wins.
    y = std::min(y, maxY(v) - size.height() - screenMargin);
    y = std::max(y, v.y() + screenMargin);
    return { x, y };
}

Fit fitToScreen(QSize wanted, QSize minimum, const QRect& visibleFrame)
{
    const QSize room(std::max(1, visibleFrame.width() - 2 * screenMargin),
                     std::max(1, visibleFrame.height() - 2 * screenMargin));
    // The minimum gives way to the screen too. With a margin of 8, a 400 by 290 area leaves 384 by
    // 274, so a minimum of 340 by 300 becomes 340 by 274.
    const QSize least = minimum.boundedTo(room);
    return { wanted.boundedTo(room).expandedTo(least), least };
}

// Strut thickness counts from the edge of the root area spanning all screens, not from this
// screen's edge. For a screen starting at x 1920, a left strut of 60 ends before it and is
// ignored, while one of 1980 takes its first 60 pixels.
QRect withoutStruts(const QRect& screen, QSize rootSize, const QList<Strut>& struts)
{
    int left = screen.x(), top = screen.y(), right = maxX(screen), bottom = maxY(screen);
    // The strut's end is its last pixel, inclusive, while the screen's end is the first one
    // outside; hence the two different comparisons.
    const auto overlaps = [](int start, int end, int from, int to) { return start < to && end >= from; };
    for (const Strut& strut : struts) {
        if (strut.thickness <= 0 || strut.end < strut.start)
            continue;
        switch (strut.edge) {
        case Strut::Edge::left:
            if (overlaps(strut.start, strut.end, screen.y(), maxY(screen)) && strut.thickness > screen.x())
                left = std::max(left, strut.thickness);
            break;
        case Strut::Edge::right:
            if (overlaps(strut.start, strut.end, screen.y(), maxY(screen)) && rootSize.width() - strut.thickness < maxX(screen))
                right = std::min(right, rootSize.width() - strut.thickness);
            break;
        case Strut::Edge::top:
            if (overlaps(strut.start, strut.end, screen.x(), maxX(screen)) && strut.thickness > screen.y())
                top = std::max(top, strut.thickness);
            break;
        case Strut::Edge::bottom:
            if (overlaps(strut.start, strut.end, screen.x(), maxX(screen)) && rootSize.height() - strut.thickness < maxY(screen))
                bottom = std::min(bottom, rootSize.height() - strut.thickness);
            break;
        }
    }
    // A strut that would leave nothing is someone's mistake; the whole screen is better.
    if (right <= left || bottom <= top)
        return screen;
    return QRect(left, top, right - left, bottom - top);
}

QList<QRect> roundedRectRows(QSize size, int radius)
{
    const int w = size.width(), h = size.height();
    if (w <= 0 || h <= 0)
        return {};
    // At most half the shorter side, so the top and bottom bands never overlap.
    const int r = std::clamp(radius, 0, std::min(w, h) / 2);
    QList<QRect> rows;
    // A pixel row belongs to the shape from the first pixel whose centre lies inside the circle.
    const auto inset = [r](int row) {
        const double dy = r - (row + 0.5);
        // With radius 12, row 0 has dy 11.5 and a half chord of about 3.43; 12 - 3.43 - 0.5 rounds
        // up to an inset of 9.
        return int(std::ceil(r - std::sqrt(std::max(0.0, double(r) * r - dy * dy)) - 0.5));
    };
    for (int y = 0; y < r; ++y) {
        const int dx = std::max(inset(y), 0);
        rows.append(QRect(dx, y, w - 2 * dx, 1));
    }
    if (h - 2 * r > 0)
        rows.append(QRect(0, r, w, h - 2 * r));
    for (int y = r - 1; y >= 0; --y) {
        const int dx = std::max(inset(y), 0);
        rows.append(QRect(dx, h - 1 - y, w - 2 * dx, 1));
    }
    return rows;
}

Qt::Edges resizeEdges(QPointF position, QSize size)
{
    const qreal x = position.x(), y = position.y();
    const qreal w = size.width(), h = size.height();
    if (x < 0 || y < 0 || x >= w || y >= h)
        return {};
    const bool nearLeft = x < resizeMargin, nearRight = x >= w - resizeMargin;
    const bool nearTop = y < resizeMargin, nearBottom = y >= h - resizeMargin;
    if (!nearLeft && !nearRight && !nearTop && !nearBottom)
        return {};
    // Corners reach further along the border than the border is deep: a press near the top within
    // the left band yields top and left together, easier to hit than the small square where both
    // margins meet.
    const bool leftBand = x < resizeCornerLength, rightBand = x >= w - resizeCornerLength;
    const bool topBand = y < resizeCornerLength, bottomBand = y >= h - resizeCornerLength;
    Qt::Edges edges;
    if (nearLeft || ((nearTop || nearBottom) && leftBand))
        edges |= Qt::LeftEdge;
    if (nearRight || ((nearTop || nearBottom) && rightBand))
        edges |= Qt::RightEdge;
    if (nearTop || ((nearLeft || nearRight) && topBand))
        edges |= Qt::TopEdge;
    if (nearBottom || ((nearLeft || nearRight) && bottomBand))
        edges |= Qt::BottomEdge;
    return edges;
}

PinnedResize resizeForPinnedColumn(const QRect& frame, bool shown,
                                   const std::optional<QRect>& visibleFrame)
{
    const int delta = shown ? pinnedColumnWidth : -pinnedColumnWidth;
    const int minimumWidth = shown ? minimumWidthWithPinned : minimumWidthWithoutPinned;
    const int width = std::max(frame.width() + delta, minimumWidth);

    int x = frame.x();
    if (visibleFrame) {
        const QRect& v = *visibleFrame;
        // The left margin is applied last and wins when the widened panel does not fit; the width
        // itself is not cut to the screen here.
        x = std::max(std::min(frame.x(), maxX(v) - width - screenMargin), v.x() + screenMargin);
    }
    return { QRect(x, frame.y(), width, frame.height()), minimumWidth };
}

} // namespace PanelGeometry
