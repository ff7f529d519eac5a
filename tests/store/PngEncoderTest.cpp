#include "store/PngEncoder.h"

#include <QColorSpace>

#include <gtest/gtest.h>

namespace {

QImage sample(QImage::Format format, int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgba((x * 37) % 256, (y * 53) % 256, (x * y) % 256, format == QImage::Format_RGB32 ? 255 : (x + y) % 256));
    return image.convertToFormat(format);
}

// Whatever the source format, decoding the stored PNG gives back exactly the same pixels, and
// the same pixels always give the same bytes (the hash that finds duplicates depends on it).
TEST(PngEncoderTest, LosslessAndDeterministic)
{
    const QList<std::pair<QImage::Format, QSize>> cases {
        { QImage::Format_RGB32, { 64, 48 } },
        { QImage::Format_ARGB32, { 33, 17 } },
        { QImage::Format_ARGB32_Premultiplied, { 20, 20 } },
        { QImage::Format_RGB888, { 1, 1 } },
        { QImage::Format_Grayscale8, { 40, 3 } },
        { QImage::Format_Indexed8, { 9, 70 } },
        { QImage::Format_RGBA64, { 12, 12 } },
    };
    for (const auto& [format, size] : cases) {
        const QImage image = sample(format, size.width(), size.height());
        const std::optional<QByteArray> png = PngEncoder::encode(image);
        ASSERT_TRUE(png) << format;
        EXPECT_EQ(PngEncoder::encode(image), png) << format;
        const QImage decoded = QImage::fromData(*png, "png");
        ASSERT_FALSE(decoded.isNull()) << format;
        const QImage::Format compare = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32;
        EXPECT_EQ(decoded.convertToFormat(compare), image.convertToFormat(compare)) << format;
    }
    EXPECT_EQ(PngEncoder::encode(QImage()), std::nullopt);
}

} // namespace
