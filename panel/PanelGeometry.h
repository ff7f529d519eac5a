#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <optional>

// The panel's two placement rules as pure arithmetic on rectangles, so they can be checked with
// any set of screens. Coordinates are Qt's: origin at the top left, y growing downwards. The
// rules were designed for a bottom-left origin; each clamp below is applied in the order that
// keeps the same edge winning (the right edge of a panel wider than the screen, the top edge of
// a panel taller than it).
namespace PanelGeometry {

struct Screen {
    QRect frame;        // the whole screen
    QRect visibleFrame; // without panels, docks and task bars
};

inline constexpr int pointerOffset = 20;
inline constexpr int screenMargin = 8;
inline constexpr int pinnedColumnWidth = 300;
inline constexpr int minimumWidthWithPinned = 640;
inline constexpr int minimumWidthWithoutPinned = 340;

// The screen whose frame holds the pointer, else the fallback (the primary screen), else none.
std::optional<Screen> screenAt(QPoint pointer, const QList<Screen>& screens,
                               const std::optional<Screen>& fallback);

// Where a panel of the given size goes so that the pointer lies just inside its top-left area:
// 20 left of and 20 below the panel's top-left corner, kept 8 inside the visible frame.
QPoint originNearPointer(QPoint pointer, QSize size, const QRect& visibleFrame);

struct PinnedResize {
    QRect frame;
    int minimumWidth { 0 };
};

// The frame after the pinned column was added (shown) or removed: 300 wider or narrower, never
// below the new minimum width, moved left when it would leave the visible frame. Height and
// vertical position stay. Without a screen the left edge stays too.
PinnedResize resizeForPinnedColumn(const QRect& frame, bool shown,
                                   const std::optional<QRect>& visibleFrame);

} // namespace PanelGeometry
