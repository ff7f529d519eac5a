#include "panel/PanelGeometry.h"

#include <algorithm>

namespace PanelGeometry {

namespace {

// QRect::right() and bottom() are the last pixel inside; the rules need the first one outside.
int maxX(const QRect& r) { return r.x() + r.width(); }
int maxY(const QRect& r) { return r.y() + r.height(); }

} // namespace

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

    x = std::max(x, v.x() + screenMargin);
    x = std::min(x, maxX(v) - size.width() - screenMargin);

    // The bottom edge is kept inside first, the top edge last, so that the top edge wins.
    y = std::min(y, maxY(v) - size.height() - screenMargin);
    y = std::max(y, v.y() + screenMargin);
    return { x, y };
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
        x = std::max(std::min(frame.x(), maxX(v) - width - screenMargin), v.x() + screenMargin);
    }
    return { QRect(x, frame.y(), width, frame.height()), minimumWidth };
}

} // namespace PanelGeometry
