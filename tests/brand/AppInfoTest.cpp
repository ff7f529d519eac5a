#include "brand/AppInfo.h"

#include "system/InkDifference.h"

#include <QColor>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// The alpha of the pixel under a design point (18 × 18 canvas, y up) of a mark of side size.
int alphaAt(const QImage& image, qreal size, qreal x, qreal y)
{
    const qreal scale = size / 18.0 * image.devicePixelRatio();
    return qAlpha(image.pixel(int(x * scale), int((18.0 - y) * scale)));
}

} // namespace

TEST(AppInfoTest, NameFallsBackWhenTheInformationKeyIsMissingOrEmpty)
{
    EXPECT_EQ(AppInfo::nameFrom(nullptr), QStringLiteral("소르벨"));
    EXPECT_EQ(AppInfo::nameFrom(""), QStringLiteral("소르벨"));
    EXPECT_EQ(AppInfo::nameFrom("Sorvel Beta"), QStringLiteral("Sorvel Beta"));
    EXPECT_FALSE(AppInfo::name().isEmpty());
}

TEST(AppInfoTest, MarkIsATransparentSquareAtTheRequestedScale)
{
    const QImage one = AppInfo::mark(18);
    ASSERT_EQ(one.size(), QSize(18, 18));
    EXPECT_TRUE(one.hasAlphaChannel());
    EXPECT_EQ(one.text(QStringLiteral("Description")), AppInfo::name());

    const QImage retina = AppInfo::mark(18, 2.0);
    EXPECT_EQ(retina.size(), QSize(36, 36));
    EXPECT_EQ(retina.deviceIndependentSize(), QSizeF(18, 18));

    EXPECT_TRUE(AppInfo::mark(0).isNull());
    EXPECT_FALSE(AppInfo::markIcon().isNull());
}

// Guards the geometry: a flipped y axis, a corner drawn square instead of as a tangent arc, a
// closed top edge or a colour other than black each change one of these pixels.
TEST(AppInfoTest, MarkGeometryAtLargeScale)
{
    const qreal size = 180;
    const QImage image = AppInfo::mark(size);
    struct Probe {
        const char* what;
        qreal x, y;
        bool inked;
    };
    const Probe probes[] = {
        { "left edge of the board", 3.8, 8.0, true },
        { "right edge of the board", 14.2, 8.0, true },
        { "bottom edge of the board", 9.0, 2.4, true },
        { "short line", 9.0, 8.3, true },
        { "clip centre", 9.0, 14.7, true },
        { "inside the board", 9.0, 5.0, false },
        { "above the short line", 9.0, 10.5, false },
        { "bottom-left corner point is rounded off", 3.8, 2.4, false },
        { "bottom-right corner point is rounded off", 14.2, 2.4, false },
        { "gap in the top edge left of the clip", 6.85, 14.7, false },
        { "above the clip", 9.0, 17.5, false },
        { "below the board", 9.0, 0.5, false },
    };
    for (const Probe& probe : probes) {
        const int alpha = alphaAt(image, size, probe.x, probe.y);
        if (probe.inked)
            EXPECT_EQ(alpha, 255) << probe.what;
        else
            EXPECT_EQ(alpha, 0) << probe.what;
    }
    // Ink is black only: whatever shows the mark tints it.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) > 0) {
                ASSERT_EQ(qRed(pixel) | qGreen(pixel) | qBlue(pixel), 0) << x << "," << y;
            }
        }
}

// Guards against line widths or positions that do not scale with the size: the mark at 36
// scaled down must look like the mark at 18.
TEST(AppInfoTest, MarkAt36ScaledDownMatchesMarkAt18)
{
    const QImage small = AppInfo::mark(18).convertToFormat(QImage::Format_ARGB32);
    const QImage large = AppInfo::mark(36)
                             .scaled(18, 18, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                             .convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(large.size(), small.size());
    const auto [ink, difference] = inkDifference(small, large);
    ASSERT_GT(ink, 0);
    EXPECT_LT(double(difference) / double(ink), 0.15);
}
