#include "panel/PanelGeometry.h"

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
