#pragma once

#include "platform/WindowHints.h"

#include <QList>
#include <QPointF>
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

struct Fit {
    QSize size;
    QSize minimum;
};

// The panel's size on a screen: the size the user gave it, but never more than the visible frame
// holds inside the 8-point margins, so that the header and the footer stay on the screen (the
// list between them shows fewer rows). On a screen smaller than the minimum size, the minimum
// gives way too.
Fit fitToScreen(QSize wanted, QSize minimum, const QRect& visibleFrame);

// The space a dock or panel keeps for itself along one edge of the whole screen area, as the
// platform's window hints tell it.
using Strut = platform::ScreenStrut;

// A screen's frame without what the struts keep, for window managers that publish no work
// area (i3): each strut that reaches into the screen and overlaps it along its edge pushes that
// edge of the screen back. rootSize is the size of the whole X screen the struts count from.
QRect withoutStruts(const QRect& screen, QSize rootSize, const QList<Strut>& struts);

// The rows of a rounded rectangle of the given size, top to bottom, as rectangles one pixel
// high where the corners cut into them and one rectangle for the straight middle: the window's
// shape where no compositor draws its transparent corners.
QList<QRect> roundedRectRows(QSize size, int radius);

inline constexpr int resizeMargin = 6;
inline constexpr int resizeCornerLength = 18;

// The edges a press at this point of a window of this size resizes: within 6 of an edge, and
// both edges of a corner within 18 of it along either edge (the corners are rounded, so their
// band reaches farther along the edges). None inside.
Qt::Edges resizeEdges(QPointF position, QSize size);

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
