#include "brand/AppIcon.h"

#include <QImage>

#include <gtest/gtest.h>

// The icon theme gets the icon twice, as pixels and as an SVG document; a desktop picks either,
// so the two must show the same picture.
TEST(AppIconTest, ScalableIconDrawsTheSamePictureAsThePixelOne)
{
    QImage vector;
    ASSERT_TRUE(vector.loadFromData(appIconSvg(), "SVG")) << "the SVG image plugin (libqt6svg6) reads the document";
    vector = vector.scaled(128, 128, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                 .convertToFormat(QImage::Format_ARGB32);
    const QImage pixels = appIcon(128).convertToFormat(QImage::Format_ARGB32);
    ASSERT_EQ(vector.size(), pixels.size());

    int different = 0;
    for (int y = 0; y < pixels.height(); ++y) {
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor a = vector.pixelColor(x, y);
            const QColor b = pixels.pixelColor(x, y);
            const int distance = qMax(qMax(qAbs(a.red() - b.red()), qAbs(a.green() - b.green())),
                                      qMax(qAbs(a.blue() - b.blue()), qAbs(a.alpha() - b.alpha())));
            if (distance > 64)
                ++different;
        }
    }
    // Edges anti-alias a little differently; the shapes themselves must coincide.
    EXPECT_LT(different, pixels.width() * pixels.height() / 100);
}
