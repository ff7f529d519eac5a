#include "panel/PanelGeometry.h"

#include <algorithm>

#include <gtest/gtest.h>

using PanelGeometry::Screen;

namespace {

// A 1920 × 1080 screen with a 32-pixel top bar and a 40-pixel task bar at the bottom.
const Screen laptop { QRect(0, 0, 1920, 1080), QRect(0, 32, 1920, 1008) };
// A second screen to the right, 1280 × 1024, nothing reserved.
const Screen side { QRect(1920, 0, 1280, 1024), QRect(1920, 0, 1280, 1024) };

struct PlacementCase {
    const char* name;
    QPoint pointer;
    QSize size;
    QPoint origin;
};

class PlacementTest : public ::testing::TestWithParam<PlacementCase> { };

} // namespace

// Guards against a panel that opens off the screen, under a task bar, or on the wrong screen,
// and against the clamps being applied in the wrong order (which lets the wrong edge win).
TEST_P(PlacementTest, PanelLandsInsideScreenUnderPointer)
{
    const PlacementCase& c = GetParam();
    const auto screen = PanelGeometry::screenAt(c.pointer, { laptop, side }, laptop);
    ASSERT_TRUE(screen);
    EXPECT_EQ(PanelGeometry::originNearPointer(c.pointer, c.size, screen->visibleFrame), c.origin);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Placement, PlacementTest, ::testing::Values(
    // The pointer lies 20 inside the panel's top-left corner.
    PlacementCase { "Middle", { 500, 400 }, { 460, 540 }, { 480, 380 } },
    // Right edge 8 inside the visible right edge, bottom edge 8 above the task bar.
    PlacementCase { "BottomRightCorner", { 1910, 1070 }, { 460, 540 }, { 1920 - 460 - 8, 1040 - 540 - 8 } },
    // Under the top bar: the top edge is 8 below it.
    PlacementCase { "TopLeftCorner", { 3, 3 }, { 460, 540 }, { 8, 40 } },
    PlacementCase { "SecondScreen", { 2000, 100 }, { 460, 540 }, { 1980, 80 } },
    PlacementCase { "SecondScreenRightEdge", { 3190, 1000 }, { 460, 540 }, { 3200 - 460 - 8, 1024 - 540 - 8 } },
    // Taller than the visible frame: the top edge stays 8 inside, the rest hangs below.
    PlacementCase { "TallerThanScreen", { 900, 900 }, { 460, 1200 }, { 880, 40 } },
    // Wider than the visible frame: the right edge stays 8 inside.
    PlacementCase { "WiderThanScreen", { 900, 300 }, { 2000, 540 }, { 1920 - 2000 - 8, 280 } }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

TEST(PanelScreenTest, PointerOutsideEveryScreenUsesFallback)
{
    const auto chosen = PanelGeometry::screenAt({ 5000, 5000 }, { laptop, side }, side);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->frame, side.frame);
    EXPECT_FALSE(PanelGeometry::screenAt({ 5000, 5000 }, {}, std::nullopt));
    // The first screen holding the pointer wins, not the fallback.
    EXPECT_EQ(PanelGeometry::screenAt({ 10, 10 }, { laptop, side }, side)->frame, laptop.frame);
}

namespace {

struct ResizeCase {
    const char* name;
    QRect frame;
    bool shown;
    std::optional<QRect> visible;
    QRect expected;
    int minimumWidth;
};

class PinnedResizeTest : public ::testing::TestWithParam<ResizeCase> { };

} // namespace

// Guards the ±300 rule: the panel must grow by exactly the pinned column, shrink back to what
// the user had (not to the minimum), and never be pushed off the screen when it grows.
TEST_P(PinnedResizeTest, PanelMakesRoomForPinnedColumn)
{
    const ResizeCase& c = GetParam();
    const auto result = PanelGeometry::resizeForPinnedColumn(c.frame, c.shown, c.visible);
    EXPECT_EQ(result.frame, c.expected);
    EXPECT_EQ(result.minimumWidth, c.minimumWidth);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Resize, PinnedResizeTest, ::testing::Values(
    ResizeCase { "FirstPinNearRightEdgeMovesLeft", { 1360, 200, 460, 540 }, true, laptop.visibleFrame,
                 { 1920 - 760 - 8, 200, 760, 540 }, 640 },
    ResizeCase { "FirstPinWithRoomStays", { 100, 200, 460, 540 }, true, laptop.visibleFrame, { 100, 200, 760, 540 }, 640 },
    ResizeCase { "NarrowPanelGrowsToMinimum", { 100, 200, 340, 540 }, true, laptop.visibleFrame, { 100, 200, 640, 540 }, 640 },
    ResizeCase { "LastUnpinOfWidePanel", { 100, 200, 900, 540 }, false, laptop.visibleFrame, { 100, 200, 600, 540 }, 340 },
    ResizeCase { "LastUnpinAt650", { 100, 200, 650, 540 }, false, laptop.visibleFrame, { 100, 200, 350, 540 }, 340 },
    ResizeCase { "LastUnpinAt640", { 100, 200, 640, 540 }, false, laptop.visibleFrame, { 100, 200, 340, 540 }, 340 },
    ResizeCase { "LeftEdgeOffScreenComesBack", { -50, 200, 460, 540 }, false, laptop.visibleFrame, { 8, 200, 340, 540 }, 340 },
    ResizeCase { "WiderThanScreenKeepsLeftEdge", { 0, 0, 1800, 540 }, true, laptop.visibleFrame, { 8, 0, 2100, 540 }, 640 },
    ResizeCase { "WithoutScreenKeepsPosition", { 1360, 200, 460, 540 }, true, std::nullopt, { 1360, 200, 760, 540 }, 640 }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

namespace {

using Edge = PanelGeometry::Strut::Edge;

struct StrutCase {
    const char* name;
    QRect screen;
    QList<PanelGeometry::Strut> struts;
    QRect expected;
};

class StrutTest : public ::testing::TestWithParam<StrutCase> { };

// Two screens side by side on one 3200 × 1080 X screen: the laptop on the left, a 1280 × 1024
// one on the right, top-aligned.
const QSize twoScreens { 3200, 1080 };

} // namespace

// Guards the usable area where the window manager publishes none (i3): a panel placed by the
// whole screen lands on the bar. Each strut counts from the X screen's edge and applies only
// to the screens it reaches.
TEST_P(StrutTest, DocksAreLeftOutOfTheScreen)
{
    const StrutCase& c = GetParam();
    EXPECT_EQ(PanelGeometry::withoutStruts(c.screen, twoScreens, c.struts), c.expected);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Struts, StrutTest, ::testing::Values(
    StrutCase { "None", laptop.frame, {}, laptop.frame },
    // i3bar at the bottom of the laptop; a bottom strut counts from the X screen's bottom.
    StrutCase { "BottomBar", laptop.frame, { { Edge::bottom, 20, 0, 1919 } }, QRect(0, 0, 1920, 1060) },
    StrutCase { "TopAndLeftDocks", laptop.frame, { { Edge::top, 28, 1500, 1919 }, { Edge::left, 48, 0, 1079 } },
                QRect(48, 28, 1872, 1052) },
    // The right screen is 56 shorter than the X screen: its bar at y 1004 is 76 from the bottom.
    StrutCase { "BarOnTheShorterScreen", side.frame, { { Edge::bottom, 76, 1920, 3199 } }, QRect(1920, 0, 1280, 1004) },
    StrutCase { "BarOfTheOtherScreen", side.frame, { { Edge::bottom, 20, 0, 1919 } }, side.frame },
    StrutCase { "RightDockOfTheRightScreen", side.frame, { { Edge::right, 64, 0, 1023 } }, QRect(1920, 0, 1216, 1024) },
    StrutCase { "RightDockMissesTheLeftScreen", laptop.frame, { { Edge::right, 64, 0, 1023 } }, laptop.frame },
    // A thicker strut wins; one that would leave nothing is ignored.
    StrutCase { "ThickerOfTwo", laptop.frame, { { Edge::top, 20, 0, 1919 }, { Edge::top, 30, 0, 99 } }, QRect(0, 30, 1920, 1050) },
    StrutCase { "CoversEverything", laptop.frame, { { Edge::top, 2000, 0, 1919 } }, laptop.frame }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Guards the window's shape without a compositor: the corners are cut (no black squares), the
// edges between them are whole, and the rows cover the window without gaps or overlaps.
TEST(RoundedShapeTest, RowsCoverTheRoundedRectangle)
{
    const QSize size(460, 540);
    const QList<QRect> rows = PanelGeometry::roundedRectRows(size, 12);
    QList<int> covered(size.height(), 0);
    for (const QRect& row : rows)
        for (int y = row.top(); y <= row.bottom(); ++y)
            ++covered[y];
    EXPECT_EQ(covered, QList<int>(size.height(), 1));

    const auto contains = [&](QPoint p) {
        return std::any_of(rows.begin(), rows.end(), [p](const QRect& r) { return r.contains(p); });
    };
    for (QPoint corner : { QPoint(0, 0), QPoint(459, 0), QPoint(0, 539), QPoint(459, 539), QPoint(2, 2) })
        EXPECT_FALSE(contains(corner)) << corner.x() << "," << corner.y();
    for (QPoint inside : { QPoint(12, 0), QPoint(447, 0), QPoint(0, 12), QPoint(459, 270), QPoint(230, 539), QPoint(5, 5) })
        EXPECT_TRUE(contains(inside)) << inside.x() << "," << inside.y();
    // Symmetric: the bottom row mirrors the top one.
    EXPECT_EQ(rows.first().x(), rows.last().x());
    EXPECT_EQ(rows.first().width(), rows.last().width());
    EXPECT_TRUE(PanelGeometry::roundedRectRows(QSize(0, 10), 12).isEmpty());
}

namespace {

struct EdgeCase {
    const char* name;
    QPointF position;
    Qt::Edges edges;
};

class ResizeEdgesTest : public ::testing::TestWithParam<EdgeCase> { };

} // namespace

// Guards against a band that swallows clicks meant for the views, or corners that resize only
// one way.
TEST_P(ResizeEdgesTest, PressNearTheBorderPicksItsEdges)
{
    EXPECT_EQ(PanelGeometry::resizeEdges(GetParam().position, QSize(460, 540)), GetParam().edges);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Points, ResizeEdgesTest, ::testing::Values(
    EdgeCase { "Inside", QPointF(230, 270), {} },
    EdgeCase { "JustInsideTheBand", QPointF(6, 270), {} },
    EdgeCase { "Left", QPointF(2, 270), Qt::LeftEdge },
    EdgeCase { "Right", QPointF(458, 270), Qt::RightEdge },
    EdgeCase { "Top", QPointF(230, 1), Qt::TopEdge },
    EdgeCase { "Bottom", QPointF(230, 539), Qt::BottomEdge },
    EdgeCase { "TopLeftCorner", QPointF(3, 3), Qt::TopEdge | Qt::LeftEdge },
    EdgeCase { "BottomRightAlongTheBottom", QPointF(450, 537), Qt::BottomEdge | Qt::RightEdge },
    EdgeCase { "BottomRightAlongTheRight", QPointF(457, 525), Qt::BottomEdge | Qt::RightEdge },
    EdgeCase { "TopRightAlongTheTop", QPointF(445, 2), Qt::TopEdge | Qt::RightEdge },
    EdgeCase { "Outside", QPointF(-1, 270), {} }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on

namespace {

struct FitCase {
    const char* name;
    QSize wanted;
    QSize minimum;
    QRect visibleFrame;
    QSize size;
    QSize fittedMinimum;
};

class FitTest : public ::testing::TestWithParam<FitCase> { };

} // namespace

// A panel taller or wider than the screen it opens on (a scaled or small monitor) is made to fit
// inside the margins, the minimum giving way only where the screen is smaller than it; a panel
// that fits keeps the user's size.
TEST_P(FitTest, PanelNeverExceedsTheVisibleFrame)
{
    const FitCase& c = GetParam();
    const PanelGeometry::Fit fit = PanelGeometry::fitToScreen(c.wanted, c.minimum, c.visibleFrame);
    EXPECT_EQ(fit.size, c.size);
    EXPECT_EQ(fit.minimum, c.fittedMinimum);
    const QPoint origin = PanelGeometry::originNearPointer(c.visibleFrame.bottomRight(), fit.size, c.visibleFrame);
    EXPECT_TRUE(c.visibleFrame.contains(QRect(origin, fit.size))) << c.name;
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(Fit, FitTest, ::testing::Values(
    FitCase { "Fits", { 460, 540 }, { 340, 300 }, laptop.visibleFrame, { 460, 540 }, { 340, 300 } },
    // 1280 × 800 at 2×: 640 × 400 logical, a 16-point bar on top.
    FitCase { "DoubleScale", { 460, 540 }, { 340, 300 }, QRect(0, 16, 640, 384), { 460, 368 }, { 340, 300 } },
    FitCase { "TinyScreen", { 760, 540 }, { 640, 300 }, QRect(0, 0, 512, 288), { 496, 272 }, { 496, 272 } },
    FitCase { "SecondScreenShort", { 460, 900 }, { 340, 300 }, QRect(1920, 0, 1280, 600), { 460, 584 }, { 340, 300 } }
), [](const auto& info) { return std::string(info.param.name); });
// clang-format on
